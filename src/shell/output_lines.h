// The lines of an output file, as the results view shows them, read from
// the file when they are asked for. Only where every 64th line starts is
// kept, as the converter handed it over, and the few blocks of 64 lines
// last read; so a file of any size costs a fixed, small amount of memory
// and shows at once. The file stays open while it is shown: a new file of
// the same name does not change what is shown, and a file cut short by
// another program shows the lines that remain.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>

#include "conversion_control.h"

namespace zorvane {

class OutputLines {
public:
    OutputLines() = default;
    ~OutputLines();
    OutputLines(const OutputLines&) = delete;
    OutputLines& operator=(const OutputLines&) = delete;

    // Shows the file's lines, split at CR LF as they were written, starting
    // where `index` says. Returns false, with no lines, when the file
    // cannot be opened.
    bool open(const std::string& path, OutputLineIndex index);
    // The same for a file that comes without an index: it is read once to
    // make one.
    bool open(const std::string& path);
    void close();

    uint64_t lineCount() const { return lineCount_; }

    // The index of the file shown, for another reader of the file at
    // `path` to share; null unless `path` names the very file shown, as
    // long as it was when indexed.
    SharedLineIndex sharedIndex(const std::string& path) const;

    // The line's bytes, unchanged, at most `maxBytes` of them. Empty for a
    // row past the end, or one the file no longer holds.
    QByteArray line(uint64_t row, uint64_t maxBytes = UINT64_MAX);

    // How many bytes the rows `first` to `last` span in the file: about the
    // size of their copy.
    uint64_t spanBytes(uint64_t first, uint64_t last);
    // Appends the rows `first` to `last`, each followed by LF, read in large
    // pieces and with no copy per line.
    void appendLines(uint64_t first, uint64_t last, QByteArray& text);

    // Whether a read found the file shorter than its index says; then
    // fitToFile() drops the rows that are gone.
    bool cutShort() const { return cutShort_; }
    // Returns true when rows were dropped.
    bool fitToFile();

private:
    struct LineSpan {
        uint64_t start;
        uint64_t end;  // before its CR LF
    };
    struct Block {
        uint64_t number = UINT64_MAX;
        std::vector<LineSpan> lines;
        QByteArray bytes;  // from the first line's start, if small enough to keep
        uint64_t lastUse = 0;
    };

    // Takes `index` as the open file's, as the file is now.
    void adopt(OutputLineIndex index);
    const Block& block(uint64_t number);
    // Calls onLine(start, end) for each line from `from` on, up to `to` or
    // `maxLines` lines; returns where the bytes ended, short of `to` when
    // the file is. When the range fits one piece, its bytes are left in
    // scanBuffer_.
    template <typename OnLine>
    uint64_t scanLines(uint64_t from, uint64_t to, uint64_t maxLines, OnLine onLine);
    LineSpan span(uint64_t row);
    uint64_t linesIn(uint64_t blockNumber, uint64_t size);
    // Reads up to `size` bytes at `offset`; fewer only at the file's end.
    uint64_t readAt(char* into, uint64_t size, uint64_t offset);

    int fd_ = -1;
    SharedLineIndex index_;
    // What of the index the file still holds: fewer blocks and lines when
    // another program has cut it short.
    uint64_t blocks_ = 0;
    uint64_t lineCount_ = 0;
    struct stat opened_ {};  // the file as it was when opened
    uint64_t size_ = 0;
    std::vector<Block> cache_;
    uint64_t uses_ = 0;
    bool cutShort_ = false;
    std::vector<char> scanBuffer_;
};

}  // namespace zorvane
