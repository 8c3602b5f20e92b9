/*
 * Opens a regular file for reading at given offsets and notices when it changes meanwhile. The
 * constructor records the size and both times from the open descriptor. readAt checks an early end
 * against that size, and checkUnchanged, meant for after the last read, compares size and times.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"
#include "io_error.h"

namespace zorvane {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool WrittenSince(const timespec& modified, const timespec& changed, const struct stat& now) {
    return !SameTime(now.st_mtim, modified) || !SameTime(now.st_ctim, changed);
}

InputFile::InputFile(int directoryFd, const std::string& name) {
    FileSystem& fileSystem = CurrentFileSystem();
    // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
    fd_ = fileSystem.openAt(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                            0);
    if (fd_ < 0) {
        ThrowIoError();
    }
    struct stat status;
    // Each later step runs only while `failure` is 0, so the first error is the one thrown.
    int failure = fileSystem.status(fd_, &status) != 0 ? errno : 0;
    if (failure == 0 && !S_ISREG(status.st_mode)) {
        failure = EACCES;
    }
    if (failure == 0 && ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        // The destructor does not run for a constructor that throws, so the descriptor is closed
        // here.
        fileSystem.close(fd_);
        ThrowIoError(failure);
    }
    size_ = uint64_t(status.st_size);
    modified_ = status.st_mtim;
    changed_ = status.st_ctim;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
    CurrentFileSystem().close(fd_);
}

size_t InputFile::readAt(uint64_t offset, char* buffer, size_t capacity) {
    for (;;) {
        const ssize_t got = CurrentFileSystem().readAt(fd_, buffer, capacity, off_t(offset));
        if (got >= 0) {
            // With a recorded size of 100, an empty read at offset 80 throws, while one at 100 is
            // the plain end and returns 0.
            if (got == 0 && capacity > 0 && offset < size_) {
                // The end, before the bytes the file had: it was cut short.
                throw IoError(kFileChangedText);
            }
            return size_t(got);
        }
        if (errno != EINTR) {
            ThrowIoError();
        }
    }
}

void InputFile::checkUnchanged() const {
    struct stat now;
    if (CurrentFileSystem().status(fd_, &now) != 0) {
        ThrowIoError();
    }
    const uint64_t size = uint64_t(now.st_size);
    if (size < size_ || (size == size_ && WrittenSince(modified_, changed_, now))) {
        throw IoError(kFileChangedText);
    }
}

}  // namespace zorvane
