/*
 * Keeps a list of paths in step with the lines of a text view, so that a line number is enough to
 * find a file. Mouse and key events pass through eventFilter() before the view gets them; they
 * either ask for a chart directly or note that the user has placed the cursor, which chosen()
 * consults later.
 */
#include "output_file_paths.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "visible_name.h"

namespace zorvane {

OutputFilePaths::OutputFilePaths(QPlainTextEdit& view) : QObject(&view), view_(view) {
    view.installEventFilter(this);
    // Mouse events arrive at the viewport and key events at the view itself, so both are watched.
    view.viewport()->installEventFilter(this);
}

void OutputFilePaths::append(const std::string& path, const std::string& name) {
    view_.appendPlainText(VisibleFileName(name));
    paths_.push_back(path);
    // Only the first path after an empty list changes the state; it is stored before the signal,
    // so a listener can already find it.
    if (paths_.size() == 1) {
        emit emptied(false);
    }
}

void OutputFilePaths::clear() {
    view_.clear();
    paths_.clear();
    cursorPut_ = false;
    emit emptied(true);
}

std::optional<std::string> OutputFilePaths::atLine(int line) const {
    // An empty view still has its cursor in block 0, which has no path.
    if (line < 0 || size_t(line) >= paths_.size()) {
        return std::nullopt;
    }
    return paths_[size_t(line)];
}

std::optional<std::string> OutputFilePaths::chosen() const {
    if (cursorPut_ && view_.isVisible()) {
        if (auto path = atLine(view_.textCursor().blockNumber())) {
            return path;
        }
    }
    if (paths_.empty()) {
        return std::nullopt;
    }
    return paths_.back();
}

bool OutputFilePaths::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            cursorPut_ = true;
            break;
        case QEvent::MouseButtonDblClick:
            if (watched == view_.viewport()) {
                const auto* click = static_cast<QMouseEvent*>(event);
                // The line comes from the click position, since the view has not handled this
                // event yet and its cursor may be elsewhere.
                const int line = view_.cursorForPosition(click->position().toPoint()).blockNumber();
                if (auto path = atLine(line)) {
                    cursorPut_ = true;
                    emit chartAsked(*path);
                }
            }
            break;
        case QEvent::KeyPress:
            if (watched == &view_) {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    if (auto path = atLine(view_.textCursor().blockNumber())) {
                        emit chartAsked(*path);
                    }
                    // Enter stops here even on a line without a path, so the view never receives
                    // it.
                    return true;
                }
                switch (key->key()) {
                    case Qt::Key_Up:
                    case Qt::Key_Down:
                    case Qt::Key_PageUp:
                    case Qt::Key_PageDown:
                    case Qt::Key_Home:
                    case Qt::Key_End:
                        cursorPut_ = true;
                        break;
                    default:
                        break;
                }
            }
            break;
        default:
            break;
    }
    // The base class returns false, which lets the view go on to move its cursor.
    return QObject::eventFilter(watched, event);
}

}  // namespace zorvane
