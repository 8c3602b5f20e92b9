#include "output_lines_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <utility>

#include "posix_error.h"

namespace zorvane {

namespace {

constexpr qsizetype kLineEndSize = 2;

QByteArray ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowIoError();
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ThrowIoError();
    }
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since it was measured.
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIoError();
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

// Where the line that starts at `from` ends: at its CR LF, or at the end of
// the bytes. A CR or LF on its own is part of the line.
qsizetype LineEnd(const QByteArray& bytes, qsizetype from) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    for (const char* at = begin + from; at < end;) {
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', size_t(end - at)));
        if (cr == nullptr) {
            break;
        }
        if (cr + 1 < end && cr[1] == '\n') {
            return cr - begin;
        }
        at = cr + 1;
    }
    return bytes.size();
}

qsizetype NextLineStart(const QByteArray& bytes, qsizetype from) {
    const qsizetype end = LineEnd(bytes, from);
    return end == bytes.size() ? end : end + kLineEndSize;
}

}  // namespace

void OutputLinesModel::load(const std::string& path) {
    // The old file goes first, so two large files are never held at once.
    clear();
    QByteArray bytes = ReadWholeFile(path);
    std::vector<qsizetype> index;
    size_t lines = 0;
    for (qsizetype at = 0; at < bytes.size(); at = NextLineStart(bytes, at), ++lines) {
        if (lines % kIndexStride == 0) {
            index.push_back(at);
        }
    }
    index.shrink_to_fit();
    beginResetModel();
    bytes_ = std::move(bytes);
    index_ = std::move(index);
    lineCount_ = lines;
    endResetModel();
}

void OutputLinesModel::clear() {
    beginResetModel();
    bytes_ = QByteArray();
    std::vector<qsizetype>().swap(index_);
    lineCount_ = 0;
    endResetModel();
}

QByteArray OutputLinesModel::lineBytes(int row) const {
    if (row < 0 || size_t(row) >= lineCount_) {
        return {};
    }
    qsizetype start = index_[size_t(row) / kIndexStride];
    for (size_t skip = size_t(row) % kIndexStride; skip > 0; --skip) {
        start = NextLineStart(bytes_, start);
    }
    return QByteArray::fromRawData(bytes_.constData() + start, LineEnd(bytes_, start) - start);
}

int OutputLinesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return lineCount_ > size_t(INT_MAX) ? INT_MAX : int(lineCount_);
}

QVariant OutputLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const QByteArray line = lineBytes(index.row());
    // The file's bytes are Latin-1 text to the eye; any byte shows as one character.
    return QString::fromLatin1(line.constData(), std::min(line.size(), kShownBytesPerLine));
}

}  // namespace zorvane
