#include "atomic_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "posix_error.h"

namespace zorvane {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr uint64_t kWritebackStep = 8 << 20;

// Short enough to stay a valid name next to the longest output name.
std::string TemporaryName() {
    static std::mt19937_64 generator{std::random_device{}() ^ uint64_t(::getpid())};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".zorvane-";
    for (int i = 0; i < 10; ++i) {
        name.push_back(kDigits[generator() % (sizeof kDigits - 1)]);
    }
    return name;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(int directoryFd, std::string name)
    : directoryFd_(directoryFd), name_(std::move(name)) {}

AtomicOutputFile::~AtomicOutputFile() {
    discard();
}

void AtomicOutputFile::open() {
    fd_ = ::openat(directoryFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        anonymous_ = true;
        return;
    }
    // File systems and kernels without unnamed files say so in these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        ThrowIoError();
    }
    openNamedTemporary();
}

void AtomicOutputFile::openNamedTemporary() {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryName();
        fd_ = ::openat(directoryFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporaryName_ = std::move(name);
            return;
        }
        if (errno != EEXIST) {
            ThrowIoError();
        }
    }
    ThrowIoError(EEXIST);
}

void AtomicOutputFile::linkUnderTemporaryName() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryName();
        int linked =
            ::linkat(AT_FDCWD, self.c_str(), directoryFd_, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {  // no /proc: the direct way needs privilege
            linked = ::linkat(fd_, "", directoryFd_, name.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            temporaryName_ = std::move(name);
            return;
        }
        if (errno != EEXIST) {
            ThrowIoError();
        }
    }
    ThrowIoError(EEXIST);
}

void AtomicOutputFile::write(const char* data, size_t size) {
    if (fd_ < 0) {
        open();
    }
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIoError();
        }
        data += written;
        size -= size_t(written);
        written_ += uint64_t(written);
    }
    startWriteback();
}

// The file system writes a replacing file out when it is renamed into
// place, and the rename waits for that. Starting the writeback as the bytes
// come spreads that work over the conversion instead.
void AtomicOutputFile::startWriteback() {
    if (written_ - writebackStarted_ >= kWritebackStep) {
        ::sync_file_range(fd_, off_t(writebackStarted_), off_t(written_ - writebackStarted_),
                          SYNC_FILE_RANGE_WRITE);
        writebackStarted_ = written_;
    }
}

void AtomicOutputFile::truncate(uint64_t size) {
    if (fd_ < 0) {
        open();
    }
    if (::ftruncate(fd_, off_t(size)) != 0 || ::lseek(fd_, off_t(size), SEEK_SET) < 0) {
        ThrowIoError();
    }
    written_ = size;
    writebackStarted_ = std::min(writebackStarted_, size);
}

void AtomicOutputFile::commit() {
    if (fd_ < 0) {
        open();
    }
    struct stat existing;
    if (::fstatat(directoryFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            ThrowIoError(EISDIR);
        }
        if (S_ISREG(existing.st_mode)) {
            if ((existing.st_mode & 0222) == 0) {
                ThrowIoError(EACCES);
            }
            if (::fchmod(fd_, existing.st_mode & 0777) != 0) {
                ThrowIoError();
            }
        }
    } else if (errno != ENOENT) {
        ThrowIoError();
    }
    if (anonymous_) {
        linkUnderTemporaryName();
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        ThrowIoError();
    }
    if (::renameat(directoryFd_, temporaryName_.c_str(), directoryFd_, name_.c_str()) != 0) {
        ThrowIoError();
    }
    temporaryName_.clear();
}

void AtomicOutputFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.empty()) {
        ::unlinkat(directoryFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
}

}  // namespace zorvane
