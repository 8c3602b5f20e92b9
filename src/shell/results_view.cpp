/*
 * Draws, scrolls and selects the rows of an output file, reading a row's text when it is painted
 * or asked for. Keys and the mouse pick a row, and moveCurrentTo or toggle brings the choice to
 * setSelection, which repaints, announces the change and offers the selection, at once or when a
 * drag ends. Opening or closing a file goes through linesToReplace and then reset, as the
 * clipboard may still hold the old lines. A read that finds the file cut short queues one later
 * pass that drops the lost rows.
 */
#include "results_view.h"

#include <algorithm>
#include <climits>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include "replaceable.h"
#include "results_clipboard.h"
#include "results_view_accessible.h"

namespace zorvane {

namespace {

constexpr int kTextMargin = 3;

bool AskAboutLargeCopy(QWidget* parent, uint64_t bytes) {
    const QString size = QLocale().formattedDataSize(qint64(bytes));
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(),
                                 ResultsView::tr("Copy %1 of lines to the clipboard?").arg(size)) ==
           QMessageBox::Yes;
}

// The static is made on first use, so the question is ready whichever of asking and replacing
// comes first.
Replaceable<LargeCopyQuestion>& CurrentLargeCopyQuestion() {
    static Replaceable<LargeCopyQuestion> question(AskAboutLargeCopy);
    return question;
}

}  // namespace

LargeCopyQuestion ReplaceLargeCopyQuestion(LargeCopyQuestion question) {
    return CurrentLargeCopyQuestion().replace(std::move(question));
}

ResultsView::ResultsView(QWidget* parent)
    : QAbstractScrollArea(parent), lines_(std::make_shared<OutputLines>()) {
    InstallResultsViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    updateScrollRange();
}

void ResultsView::showFile(const std::string& path, OutputLineIndex index) {
    // The new lines must be in place before reset, which takes the scroll range from their count.
    linesToReplace().open(path, std::move(index));
    reset();
}

void ResultsView::showFile(const std::string& path) {
    linesToReplace().open(path);
    reset();
}

void ResultsView::clear() {
    linesToReplace().close();
    reset();
}

int ResultsView::lineCount() const {
    // Rows are counted in int, as the scroll bar counts them: a file of more
    // than INT_MAX lines shows, selects and copies its first INT_MAX.
    return int(std::min<uint64_t>(lines_->lineCount(), INT_MAX));
}

QByteArray ResultsView::line(int row) {
    if (row < 0) {
        return {};
    }
    QByteArray bytes = lines_->line(uint64_t(row));
    // Called after the read, since it is the read that may find the file cut short.
    fitToFileLater();
    return bytes;
}

QString ResultsView::shownText(int row) {
    if (row < 0) {
        return {};
    }
    // The file's bytes are Latin-1 text to the eye; any byte shows as one character.
    const QByteArray bytes = lines_->line(uint64_t(row), kShownBytesPerLine);
    fitToFileLater();
    return QString::fromLatin1(bytes);
}

QByteArray ResultsView::selectedLines() {
    QByteArray text = LinesOf(*lines_, selection_);
    fitToFileLater();
    return text;
}

bool ResultsView::isSelected(int row) const {
    return Holds(selection_, row);
}

void ResultsView::setRowSelected(int row, bool selected) {
    // The range check keeps rows the file does not have out of the selection; the comparison makes
    // a repeated call do nothing, where a bare toggle would undo the first.
    if (row >= 0 && row < lineCount() && isSelected(row) != selected) {
        toggle(row);
    }
}

void ResultsView::clearSelection() {
    setSelection({});
}

QRect ResultsView::rowRect(int row) const {
    // A row above the top one gets a negative y, outside the viewport. With the top row at 10 and
    // rows 18 pixels high, row 12 starts at y 36.
    return {0, (row - topRow()) * rowHeight(), viewport()->width(), rowHeight()};
}

int ResultsView::topRow() const {
    return verticalScrollBar()->value();
}

std::unique_ptr<QMimeData> ResultsView::selectionData() const {
    // The data shares lines_, and that second owner is what makes linesToReplace leave these lines
    // alone later.
    return std::make_unique<SelectedLinesData>(lines_, selection_);
}

void ResultsView::copySelection() {
    if (selection_.empty()) {
        return;
    }
    uint64_t bytes = 0;
    for (const auto& [first, last] : selection_) {
        bytes += lines_->spanBytes(uint64_t(first), uint64_t(last));
    }
    // The size is summed before any text is gathered, so a refused copy costs no memory for it. A
    // selection of exactly the limit is copied without asking.
    if (bytes > largeCopyBytes_ && !CurrentLargeCopyQuestion()(this, bytes)) {
        return;
    }
    // No text object per line, no wide copy: the bytes go over in one array.
    QGuiApplication::clipboard()->setMimeData(NewLinesData(selectedLines()));
}

void ResultsView::selectAll() {
    if (lineCount() > 0) {
        selectOnly(0, lineCount() - 1);
    }
}

void ResultsView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int rows = lineCount();
    const int top = topRow();
    // The extra row is the one the bottom edge cuts through: 100 pixels hold five whole rows of
    // 18, and a sixth shows in part.
    const int end = std::min(rows, top + rowsInSight() + 1);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    for (int row = top; row < end; ++row) {
        const QRect rect = rowRect(row);
        const bool selected = isSelected(row);
        if (selected) {
            painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
        }
        painter.setPen(
            palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText(row));
        if (row == current_ && hasFocus()) {
            drawFocusMark(painter, rect, selected);
        }
    }
    if (current_ < 0 && hasFocus()) {
        // Nothing is current until a key or a click picks a row; the first
        // row, where a key starts, shows where the focus is, or the whole
        // view when that row is out of sight or there are no rows.
        const bool firstInSight = rows > 0 && top == 0;
        drawFocusMark(painter, firstInSight ? rowRect(0) : viewport()->rect(),
                      firstInSight && isSelected(0));
    }
}

void ResultsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const int rows = lineCount();
    // One row less than is in sight, so that a row of the old page stays visible as a guide; at
    // least 1, or the page keys would not move in a very low view.
    const int page = std::max(1, rowsInSight() - 1);
    int target = -1;
    switch (event->key()) {
        case Qt::Key_Up:
            // With no current row this gives -2, which the clamp below turns into row 0; Key_Down
            // gives 0 by itself, so either key starts at the first row.
            target = current_ - 1;
            break;
        case Qt::Key_Down:
            target = current_ + 1;
            break;
        case Qt::Key_PageUp:
            target = current_ - page;
            break;
        case Qt::Key_PageDown:
            target = current_ + page;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = rows - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // An empty view has no row to go to, and std::clamp needs an upper bound that is not below the
    // lower one.
    if (rows > 0) {
        moveCurrentTo(std::clamp(target, 0, rows - 1), event->modifiers());
    }
}

void ResultsView::mousePressEvent(QMouseEvent* event) {
    // Set before the selection changes below, so that setSelection puts off the offer until the
    // button is released.
    dragging_ = event->button() == Qt::LeftButton;
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0) {
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() == Qt::RightButton) {
        // A right click inside the selection keeps it, so the context menu acts on all the
        // selected rows; elsewhere it selects the row clicked first.
        if (!isSelected(row)) {
            moveCurrentTo(row, Qt::NoModifier);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        toggle(row);
        // The anchor moves here even when the click took the row out of the selection, so a
        // following Shift-click extends from this row.
        anchor_ = row;
        setCurrent(row);
    } else {
        moveCurrentTo(row, modifiers & Qt::ShiftModifier);
    }
}

void ResultsView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || lineCount() == 0 || anchor_ < 0) {
        return;
    }
    const int y = event->position().toPoint().y();
    // Division rounds toward zero, so a y just above the viewport would still give the top row;
    // the extra 1 makes it the row above. With rows of 18 pixels, y -5 gives one row up and y -20
    // two, and moveCurrentTo then scrolls there.
    const int row = std::clamp(topRow() + y / rowHeight() - (y < 0 ? 1 : 0), 0, lineCount() - 1);
    moveCurrentTo(row, Qt::ShiftModifier);
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event) {
    // The press and the drag chose the rows; they go to the primary selection now.
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        // The flag is set only if the selection changed during the press or drag, so a click that
        // changes nothing makes no new offer.
        if (std::exchange(offerWhenReleased_, false)) {
            offerSelection();
        }
    }
    event->accept();
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &ResultsView::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selection_.empty());
    QAction* selectAllLines = menu.addAction(tr("Select &All"), this, &ResultsView::selectAll);
    selectAllLines->setShortcut(QKeySequence::SelectAll);
    selectAllLines->setEnabled(lineCount() > 0);
    menu.exec(event->globalPos());
}

void ResultsView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row height follows the font, so the number of rows in sight changes with it.
        updateScrollRange();
    }
}

int ResultsView::rowHeight() const {
    return fontMetrics().height() + 2;
}

int ResultsView::rowsInSight() const {
    return std::max(1, viewport()->height() / rowHeight());
}

int ResultsView::rowAt(int y) const {
    if (y < 0) {
        return -1;
    }
    const int row = topRow() + y / rowHeight();
    // The space below the last row belongs to no row, so a click there leaves the selection as it
    // is.
    return row < lineCount() ? row : -1;
}

void ResultsView::reset() {
    // Cleared directly, not through setSelection: the old row numbers mean nothing in the new
    // file, and AnnounceRowsReset tells of the whole change at once.
    selection_.clear();
    current_ = anchor_ = -1;
    offerWhenReleased_ = false;
    verticalScrollBar()->setValue(0);
    updateScrollRange();
    viewport()->update();
    AnnounceRowsReset(*this);
}

OutputLines& ResultsView::linesToReplace() {
    // A count above one means that selection data still reads these lines. They are left to it,
    // and the view goes on with a fresh object.
    if (lines_.use_count() > 1) {
        lines_ = std::make_shared<OutputLines>();
    }
    return *lines_;
}

void ResultsView::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    // The highest value puts the last row at the bottom: 100 lines with 20 in sight scroll from 0
    // to 80. A file that fits gives the range 0 to 0.
    bar->setRange(0, std::max(0, lineCount() - rowsInSight()));
    bar->setPageStep(rowsInSight());
}

void ResultsView::moveCurrentTo(int row, Qt::KeyboardModifiers modifiers) {
    // The anchor stays put while Shift extends: from anchor 5, going to row 9 selects 5 to 9, and
    // then going to row 3 selects 3 to 5. Without an anchor, Shift acts as a plain move.
    if ((modifiers & Qt::ShiftModifier) && anchor_ >= 0) {
        selectOnly(anchor_, row);
    } else {
        selectOnly(row, row);
        anchor_ = row;
    }
    setCurrent(row);
    ensureVisible(row);
}

void ResultsView::selectOnly(int first, int last) {
    setSelection({{std::min(first, last), std::max(first, last)}});
}

void ResultsView::toggle(int row) {
    setSelection(Toggled(selection_, row));
}

void ResultsView::setSelection(RowRanges selection) {
    if (selection == selection_) {
        return;
    }
    // The old ranges are kept for the announcement, which works out the rows added and removed
    // from both.
    const RowRanges before = std::exchange(selection_, std::move(selection));
    viewport()->update();
    AnnounceSelectionChange(*this, before, selection_);
    if (dragging_) {
        offerWhenReleased_ = true;
    } else {
        offerSelection();
    }
}

void ResultsView::setCurrent(int row) {
    if (row == current_) {
        return;
    }
    current_ = row;
    viewport()->update();
    // Without the keyboard focus the row still becomes current, but announcing it would tell a
    // screen reader that the focus had moved here.
    if (row >= 0 && hasFocus()) {
        AnnounceCurrentRow(*this, row);
    }
}

void ResultsView::offerSelection() {
    // Selected text is offered to a middle click, as text views on X do.
    // An empty selection leaves the last offer standing, as theirs does.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!selection_.empty() && clipboard->supportsSelection()) {
        // The clipboard takes ownership of the data, hence the release.
        clipboard->setMimeData(selectionData().release(), QClipboard::Selection);
    }
}

void ResultsView::drawFocusMark(QPainter& painter, const QRect& rect, bool selected) const {
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect;
    option.backgroundColor =
        palette().color(group, selected ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void ResultsView::ensureVisible(int row) {
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) {
        bar->setValue(row);
    } else if (row >= bar->value() + rowsInSight()) {
        // Scrolls only as far as needed: with 20 rows in sight, row 30 becomes the last one when
        // the top is 11.
        bar->setValue(row - rowsInSight() + 1);
    }
}

void ResultsView::fitToFileLater() {
    // Painting reads many rows in a row; the pending flag lets them queue a single pass between
    // them.
    if (!lines_->cutShort() || fitPending_) {
        return;
    }
    fitPending_ = true;
    // Rows cannot go while they are being painted or read; once that is
    // over, the rows the file no longer holds are dropped.
    QMetaObject::invokeMethod(
        this,
        [self = this] {
            // Cleared before the work, so a later read that finds the file shorter still can queue
            // another pass.
            self->fitPending_ = false;
            if (!self->lines_->fitToFile()) {
                return;
            }
            const int rows = self->lineCount();
            self->selection_ = CutTo(self->selection_, rows);
            // When no rows are left the limit is -1, which is also the mark for no row; a value
            // that was already -1 stays so.
            self->current_ = std::min(self->current_, rows - 1);
            self->anchor_ = std::min(self->anchor_, rows - 1);
            self->updateScrollRange();
            self->viewport()->update();
            AnnounceRowsReset(*self);
        },
        Qt::QueuedConnection);
}

}  // namespace zorvane
