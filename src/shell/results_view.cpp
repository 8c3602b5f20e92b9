#include "results_view.h"

#include <algorithm>
#include <vector>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace zorvane {

ResultsView::ResultsView(QWidget* parent) : QListView(parent), lines_(this) {
    setModel(&lines_);
    // Every row is one text line of the same height; without this the view
    // would measure each of millions of rows before showing the first.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
}

void ResultsView::showFile(const std::string& path) {
    lines_.load(path);
}

void ResultsView::clear() {
    lines_.clear();
}

int ResultsView::lineCount() const {
    return lines_.rowCount();
}

QByteArray ResultsView::line(int row) const {
    return lines_.lineBytes(row);
}

QByteArray ResultsView::selectedLines() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    QByteArray text;
    for (const int row : rows) {
        text += lines_.lineBytes(row);
        text += '\n';
    }
    return text;
}

void ResultsView::copySelection() {
    const QByteArray text = selectedLines();
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    }
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    // The stock view copies the current row only, and cut to the shown width.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &ResultsView::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel()->hasSelection());
    QAction* selectAllLines = menu.addAction(tr("Select &All"), this, &ResultsView::selectAll);
    selectAllLines->setShortcut(QKeySequence::SelectAll);
    selectAllLines->setEnabled(lineCount() > 0);
    menu.exec(event->globalPos());
}

}  // namespace zorvane
