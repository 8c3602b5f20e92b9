/*
 * Repeats pread until the request is met, the file ends or an error stops it.
 */
#include "full_read.h"

#include <unistd.h>

#include <cerrno>

namespace zorvane {

size_t ReadFullyAt(int fd, char* into, size_t size, uint64_t offset) {
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(fd, into + filled, size - filled, off_t(offset + filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                // A successful pread leaves errno alone, so an earlier EINTR could still stand
                // there.
                errno = 0;
            }
            break;
        }
        filled += size_t(got);
    }
    return filled;
}

}  // namespace zorvane
