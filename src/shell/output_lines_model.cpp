#include "output_lines_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "conversion_error.h"

namespace zorvane {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr qsizetype kLineEndSize = 2;

[[noreturn]] void ThrowReadError(int errorNumber) {
    throw ConversionError(IoErrorText(errorNumber));
}

QByteArray ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowReadError(errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ThrowReadError(errno);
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
            ThrowReadError(errno);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

// Where each line starts. Lines end in CR LF; a CR or LF on its own is part
// of the line. The CR LF after the last line opens no further line.
std::vector<qsizetype> LineStarts(const QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    auto forEachLineEnd = [&](auto&& onLineEnd) {
        const char* at = begin;
        while (at < end) {
            const void* cr = std::memchr(at, '\r', size_t(end - at));
            if (cr == nullptr) {
                break;
            }
            const char* found = static_cast<const char*>(cr);
            if (found + 1 < end && found[1] == '\n') {
                onLineEnd(found + kLineEndSize);
                at = found + kLineEndSize;
            } else {
                at = found + 1;
            }
        }
    };

    // Counted first, so the offsets take exactly the memory they need.
    size_t terminated = 0;
    forEachLineEnd([&](const char*) { ++terminated; });
    std::vector<qsizetype> starts;
    starts.reserve(terminated + 1);
    if (bytes.isEmpty()) {
        return starts;
    }
    starts.push_back(0);
    forEachLineEnd([&](const char* next) {
        if (next < end) {
            starts.push_back(next - begin);
        }
    });
    return starts;
}

}  // namespace

void OutputLinesModel::load(const std::string& path) {
    // The old file goes first, so two large files are never held at once.
    clear();
    QByteArray bytes = ReadWholeFile(path);
    std::vector<qsizetype> starts = LineStarts(bytes);
    beginResetModel();
    bytes_ = std::move(bytes);
    lineStarts_ = std::move(starts);
    endResetModel();
}

void OutputLinesModel::clear() {
    beginResetModel();
    bytes_ = QByteArray();
    std::vector<qsizetype>().swap(lineStarts_);
    endResetModel();
}

QByteArray OutputLinesModel::lineBytes(int row) const {
    if (row < 0 || size_t(row) >= lineStarts_.size()) {
        return {};
    }
    const qsizetype start = lineStarts_[size_t(row)];
    qsizetype end =
        size_t(row) + 1 < lineStarts_.size() ? lineStarts_[size_t(row) + 1] : bytes_.size();
    if (end - start >= kLineEndSize && bytes_.at(end - 2) == kLineEnd[0] &&
        bytes_.at(end - 1) == kLineEnd[1]) {
        end -= kLineEndSize;
    }
    return QByteArray::fromRawData(bytes_.constData() + start, end - start);
}

int OutputLinesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return lineStarts_.size() > size_t(INT_MAX) ? INT_MAX : int(lineStarts_.size());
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
