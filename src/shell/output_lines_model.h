// The lines of an output file, as the results view shows them. The file's
// bytes are held once, with the offset of every 64th line; the view asks
// only for the rows it draws, and finds each from the nearest offset, so a
// file of millions of lines costs little more than its own size and shows
// at once.
#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QByteArray>

namespace zorvane {

class OutputLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    // A row shows at most this many bytes of its line: the view is a few
    // dozen characters wide, and laying out a line of megabytes (a file
    // whose lines end in LF alone is one line) would stall the window.
    static constexpr qsizetype kShownBytesPerLine = 1024;

    using QAbstractListModel::QAbstractListModel;

    // Shows the file's lines, split at CR LF as they were written. Throws
    // ConversionError with the I/O error text when it cannot be read; the
    // model is empty then.
    void load(const std::string& path);
    void clear();

    // The whole line, bytes unchanged.
    QByteArray lineBytes(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static constexpr size_t kIndexStride = 64;

    QByteArray bytes_;
    std::vector<qsizetype> index_;  // where lines 0, 64, 128, ... start
    size_t lineCount_ = 0;
};

}  // namespace zorvane
