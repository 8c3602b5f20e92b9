// What the results view hands to other programs, by the clipboard or the
// primary selection. The view shows a file's bytes as Latin-1 characters;
// other programs read text/plain as UTF-8, so the same characters go over
// in it.
#pragma once

#include <memory>

#include <QByteArray>
#include <QMimeData>

#include "output_lines.h"
#include "row_ranges.h"

namespace zorvane {

QByteArray Latin1ToUtf8(QByteArray latin1);

// The lines of `rows` in file order, each followed by LF, bytes unchanged.
QByteArray LinesOf(OutputLines& lines, const RowRanges& rows);

// Text made at once from lines as the file holds them, for a copy.
QMimeData* NewLinesData(QByteArray latin1Lines);

// Selected lines as the primary selection offers them: read from the file
// only when a program asks, as the selection may span gigabytes and changes
// with every key. The lines are shared with the view, and stay open when
// the view shows another file, so the text is what was selected.
class SelectedLinesData : public QMimeData {
public:
    SelectedLinesData(std::shared_ptr<OutputLines> lines, RowRanges rows);

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<OutputLines> lines_;
    RowRanges rows_;
};

}  // namespace zorvane
