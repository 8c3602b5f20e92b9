#include "inotify_folder_events.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io_error.h"
#include "quote_listing.h"

namespace zorvane {

namespace {

// Closed after writing, or moved in: the moments a file is whole. A
// creation, or a write before the close, would convert half a file.
constexpr uint32_t kWhole = IN_CLOSE_WRITE | IN_MOVED_TO;
// Names made and taken away, so the watch knows which files share an
// output name without listing the folder for every event.
constexpr uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t kSelf = IN_DELETE_SELF | IN_MOVE_SELF;

// Enough for a thousand events of short names; a read that finds more
// leaves them for the next.
constexpr size_t kBufferSize = 64 * 1024;

int AddWatch(int fd, const std::string& folder, uint32_t mask) {
    const int watch = ::inotify_add_watch(fd, folder.c_str(), mask | IN_ONLYDIR);
    if (watch < 0) {
        if (errno == ENOSPC) {
            // Not a full disk: the user's limit of watches is reached.
            throw IoError("Too many folders watched (fs.inotify.max_user_watches)", folder);
        }
        ThrowIoErrorAbout(folder);
    }
    return watch;
}

const char* GoneReason(uint32_t mask) {
    if ((mask & IN_DELETE_SELF) != 0) {
        return "The folder was deleted";
    }
    if ((mask & IN_MOVE_SELF) != 0) {
        return "The folder was moved away";
    }
    if ((mask & IN_UNMOUNT) != 0) {
        return "The folder's file system was unmounted";
    }
    return "The folder can no longer be watched";
}

}  // namespace

InotifyFolderEvents::InotifyFolderEvents(const std::string& folder, const std::string& outputFolder,
                                         int wakeFd)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wakeFd_(wakeFd), buffer_(kBufferSize) {
    if (fd_ < 0) {
        if (errno == EMFILE) {
            throw IoError("Too many folders watched (fs.inotify.max_user_instances)", folder);
        }
        ThrowIoErrorAbout(folder);
    }
    try {
        folderWatch_ = AddWatch(fd_, folder, kWhole | kNames | kSelf);
        if (!outputFolder.empty()) {
            // Added to, not in place of, the folder's own mask should the two
            // be one folder, which the kernel watches once.
            outputWatch_ = AddWatch(fd_, outputFolder, kSelf | IN_MASK_ADD);
        }
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

InotifyFolderEvents::~InotifyFolderEvents() {
    ::close(fd_);
}

void InotifyFolderEvents::wait() {
    pollfd ready[] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // A signal's EINTR returns too: the caller looks at its stop flag.
    ::poll(ready, wakeFd_ >= 0 ? 2 : 1, -1);
}

void InotifyFolderEvents::read(std::vector<FolderEvent>& events) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return;  // EAGAIN: nothing more for now
        }
        for (size_t at = 0; at < size_t(got);) {
            inotify_event event;
            std::memcpy(&event, buffer_.data() + at, sizeof event);
            const char* name = buffer_.data() + at + sizeof event;
            add(events, event.wd, event.mask, event.len > 0 ? name : "");
            at += sizeof event + event.len;
        }
    }
}

void InotifyFolderEvents::add(std::vector<FolderEvent>& events, int watch, uint32_t mask,
                              const char* name) const {
    if ((mask & IN_Q_OVERFLOW) != 0) {
        events.push_back({FolderEvent::Kind::Overflow, {}});
        return;
    }
    if ((mask & (kSelf | IN_UNMOUNT | IN_IGNORED)) != 0) {
        const bool outputFolder = watch == outputWatch_ && watch != folderWatch_;
        events.push_back({FolderEvent::Kind::Gone, GoneReason(mask), outputFolder});
        return;
    }
    if (watch != folderWatch_ || !IsQuoteFileName(name)) {
        return;
    }
    if ((mask & kWhole) != 0) {
        events.push_back({FolderEvent::Kind::Written, name});
    } else if ((mask & IN_CREATE) != 0) {
        events.push_back({FolderEvent::Kind::Appeared, name});
    } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        events.push_back({FolderEvent::Kind::Removed, name});
    }
}

}  // namespace zorvane
