// The results view: the converted lines of the run's last file, read from
// the output file just written. A list of one-line rows that draws only the
// rows in sight and keeps its selection as ranges of rows, so a file of
// tens of millions of lines shows at once and costs no memory per line.
// Lines can be selected and copied, and a screen reader reads the rows
// (results_view_accessible.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QAbstractScrollArea>

#include "conversion_control.h"
#include "output_lines.h"
#include "row_ranges.h"

class QMimeData;
class QPainter;

namespace zorvane {

// Asked before a copy that would put `bytes` on the clipboard; true to go
// on. The program asks the user; tests answer themselves.
using LargeCopyQuestion = std::function<bool(QWidget* parent, uint64_t bytes)>;
LargeCopyQuestion ReplaceLargeCopyQuestion(LargeCopyQuestion question);

class ResultsView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A row shows at most this many bytes of its line: the view is a few
    // dozen characters wide, and laying out a line of megabytes (a file
    // whose lines end in LF alone is one line) would stall the window.
    static constexpr qsizetype kShownBytesPerLine = 1024;
    // Copies larger than this are asked about first.
    static constexpr uint64_t kLargeCopyBytes = 256ull * 1024 * 1024;

    explicit ResultsView(QWidget* parent = nullptr);

    // Shows the lines of the file at `path`, starting where `index` says.
    // A file that cannot be read leaves the view empty: what is shown is
    // the view's own matter and never fails a command.
    void showFile(const std::string& path, OutputLineIndex index);
    // The same for a file that comes without an index.
    void showFile(const std::string& path);
    void clear();
    // The line index of the file shown, for a chart of the file at `path`
    // to share; null when `path` is not the file shown (see OutputLines).
    SharedLineIndex sharedIndex(const std::string& path) const { return lines_->sharedIndex(path); }

    int lineCount() const;
    // Reading may find the file cut short by another program, and the view
    // then drops the rows that are gone: reading rows is no const matter.
    // The whole line, bytes unchanged, as a copy of its own.
    QByteArray line(int row);
    QString shownText(int row);
    // The selected lines in file order, each followed by a line end.
    QByteArray selectedLines();
    bool isSelected(int row) const;
    const RowRanges& selectedRanges() const { return selection_; }
    int selectedRowCount() const { return int(RowsIn(selection_)); }
    // Adds a row to the selection or takes it out, as a Ctrl-click does,
    // without moving the current row.
    void setRowSelected(int row, bool selected);
    void clearSelection();
    // The row the keyboard is at, or -1.
    int currentRow() const { return current_; }
    // Where the row is drawn, in the viewport's coordinates.
    QRect rowRect(int row) const;
    // The row drawn at the viewport's height `y`, or -1.
    int rowAt(int y) const;
    int topRow() const;
    // What the primary selection is given for the selected lines.
    std::unique_ptr<QMimeData> selectionData() const;

    void setLargeCopyBytes(uint64_t bytes) { largeCopyBytes_ = bytes; }

public slots:
    void copySelection();
    void selectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int rowHeight() const;
    int rowsInSight() const;
    void reset();
    // The lines to open another file into or close: those shown so far may
    // still be read for the primary selection.
    OutputLines& linesToReplace();
    void updateScrollRange();
    void moveCurrentTo(int row, Qt::KeyboardModifiers modifiers);
    void selectOnly(int first, int last);
    void toggle(int row);
    void setSelection(RowRanges selection);
    void setCurrent(int row);
    void offerSelection();
    void drawFocusMark(QPainter& painter, const QRect& rect, bool selected) const;
    void ensureVisible(int row);
    void fitToFileLater();

    std::shared_ptr<OutputLines> lines_;
    RowRanges selection_;
    int current_ = -1;
    int anchor_ = -1;
    // A drag offers its selection once, when the button is released.
    bool dragging_ = false;
    bool offerWhenReleased_ = false;
    uint64_t largeCopyBytes_ = kLargeCopyBytes;
    bool fitPending_ = false;
};

}  // namespace zorvane
