// Preloaded into the batch converter by tests (LD_PRELOAD) to give it the
// conditions of other machines, chosen by environment variables:
//   ZORVANE_SHIM_NO_TMPFILE    O_TMPFILE fails with EOPNOTSUPP, as on FUSE
//                              and some network file systems
//   ZORVANE_SHIM_SLOW_READ_MS  every large read (a quote file's buffer)
//                              first waits this long, so a run lasts
//   ZORVANE_SHIM_NO_THREADS    no thread can be started (EAGAIN)
//   ZORVANE_SHIM_NO_MEMORY     no large aligned block can be allocated
//                              (the converter's buffers)
//   ZORVANE_SHIM_APPEND_ONLY   every folder reads as append-only (chattr +a),
//                              which tmpfs and overlay cannot make it
//   ZORVANE_SHIM_NO_LISTXATTRAT  listxattrat(2) fails with ENOSYS, as on
//                              kernels before 6.13
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr size_t kLargeRead = 64 * 1024;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool Refused(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("ZORVANE_SHIM_NO_TMPFILE") != nullptr;
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

// Each interposed name looks up its own next definition: openat and
// openat64 (pread and pread64) are one function on some systems and two on
// others.
using OpenAtFunction = int (*)(int, const char*, int, ...);
int OpenAt(OpenAtFunction next, int directoryFd, const char* path, int flags, mode_t mode) {
    if (Refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next(directoryFd, path, flags, mode);
}

using ReadAtFunction = ssize_t (*)(int, void*, size_t, off_t);
ssize_t ReadAt(ReadAtFunction next, int fd, void* buffer, size_t size, off_t offset) {
    if (size >= kLargeRead) {
        if (const char* wait = std::getenv("ZORVANE_SHIM_SLOW_READ_MS")) {
            ::usleep(useconds_t(std::atoi(wait)) * 1000);
        }
    }
    return next(fd, buffer, size, offset);
}

}  // namespace

extern "C" {

int openat(int directoryFd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenAtFunction>("openat");
    return OpenAt(next, directoryFd, path, flags, mode);
}

int openat64(int directoryFd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenAtFunction>("openat64");
    return OpenAt(next, directoryFd, path, flags, mode);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto next = Next<ReadAtFunction>("pread");
    return ReadAt(next, fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    static const auto next = Next<ReadAtFunction>("pread64");
    return ReadAt(next, fd, buffer, size, offset);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    if (std::getenv("ZORVANE_SHIM_NO_THREADS") != nullptr) {
        return EAGAIN;
    }
    using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = Next<CreateFunction>("pthread_create");
    return next(thread, attributes, start, argument);
}

// Only the large blocks fail, so that the program still has the memory to
// report it, as on a machine whose memory is nearly all taken.
void* aligned_alloc(size_t alignment, size_t size) {
    if (size >= kLargeRead && std::getenv("ZORVANE_SHIM_NO_MEMORY") != nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    using AllocateFunction = void* (*)(size_t, size_t);
    static const auto next = Next<AllocateFunction>("aligned_alloc");
    return next(alignment, size);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == FS_IOC_GETFLAGS && std::getenv("ZORVANE_SHIM_APPEND_ONLY") != nullptr) {
        *static_cast<int*>(argument) = FS_APPEND_FL;
        return 0;
    }
    using IoctlFunction = int (*)(int, unsigned long, ...);
    static const auto next = Next<IoctlFunction>("ioctl");
    return next(fd, request, argument);
}

long syscall(long number, ...) {
    va_list arguments;
    va_start(arguments, number);
    long argument[6];
    for (long& each : argument) {
        each = va_arg(arguments, long);
    }
    va_end(arguments);
#if defined(__x86_64__) || defined(__aarch64__)
    if (number == 465 && std::getenv("ZORVANE_SHIM_NO_LISTXATTRAT") != nullptr) {
        errno = ENOSYS;
        return -1;
    }
#endif
    using SyscallFunction = long (*)(long, ...);
    static const auto next = Next<SyscallFunction>("syscall");
    return next(number, argument[0], argument[1], argument[2], argument[3], argument[4],
                argument[5]);
}

}  // extern "C"
