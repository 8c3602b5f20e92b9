#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_error.h"

namespace zorvane {

InputFile::InputFile(int directoryFd, const std::string& name) {
    fd_ = ::openat(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        ThrowIoError();
    }
    struct stat status;
    int failure = ::fstat(fd_, &status) != 0 ? errno : 0;
    if (failure == 0 && S_ISDIR(status.st_mode)) {
        failure = EISDIR;
    }
    if (failure == 0 && ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::close(fd_);
        ThrowIoError(failure);
    }
    size_ = uint64_t(status.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
    ::close(fd_);
}

size_t InputFile::read(char* buffer, size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, capacity);
        if (got >= 0) {
            return size_t(got);
        }
        if (errno != EINTR) {
            ThrowIoError();
        }
    }
}

}  // namespace zorvane
