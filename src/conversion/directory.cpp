#include "directory.h"

#include <fcntl.h>
#include <unistd.h>

#include "posix_error.h"

namespace zorvane {

Directory::Directory(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        ThrowIoError();
    }
}

Directory::~Directory() {
    ::close(fd_);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

}  // namespace zorvane
