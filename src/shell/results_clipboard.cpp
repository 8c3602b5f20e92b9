/*
 * Builds text/plain data from ranges of rows: the bytes are gathered range by range, then turned
 * from Latin-1 into UTF-8. A copy converts bytes its caller has already gathered, while
 * SelectedLinesData holds the shared lines and the ranges and does both steps inside a request.
 */
#include "results_clipboard.h"

#include <algorithm>

namespace zorvane {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

QByteArray Latin1ToUtf8(QByteArray latin1) {
    const auto high = std::count_if(latin1.cbegin(), latin1.cend(),
                                    [](char byte) { return uchar(byte) >= 0x80; });
    if (high == 0) {
        return latin1;  // ASCII is UTF-8 as it is: no second copy of a large selection
    }
    // A byte from 0x80 up takes two bytes in UTF-8, so this size is exact and the loop fills the
    // whole buffer: 0xe9 becomes 0xc3 0xa9.
    QByteArray utf8(latin1.size() + high, Qt::Uninitialized);
    char* out = utf8.data();
    for (const char byte : std::as_const(latin1)) {
        const auto code = uchar(byte);
        if (code < 0x80) {
            *out++ = byte;
        } else {
            *out++ = char(0xc0 | (code >> 6));
            *out++ = char(0x80 | (code & 0x3f));
        }
    }
    return utf8;
}

QByteArray LinesOf(OutputLines& lines, const RowRanges& rows) {
    QByteArray text;
    for (const auto& [first, last] : rows) {
        lines.appendLines(uint64_t(first), uint64_t(last), text);
    }
    return text;
}

// The caller owns the object until it passes it on, as to QClipboard::setMimeData.
QMimeData* NewLinesData(QByteArray latin1Lines) {
    auto* data = new QMimeData;
    data->setData(kPlainText, Latin1ToUtf8(std::move(latin1Lines)));
    return data;
}

SelectedLinesData::SelectedLinesData(std::shared_ptr<OutputLines> lines, RowRanges rows)
    : lines_(std::move(lines)), rows_(std::move(rows)) {}

QStringList SelectedLinesData::formats() const {
    return {kPlainText};
}

QVariant SelectedLinesData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType != kPlainText) {
        return {};
    }
    // Made anew for each request rather than kept: it may be gigabytes.
    return Latin1ToUtf8(LinesOf(*lines_, rows_));
}

}  // namespace zorvane
