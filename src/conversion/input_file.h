#pragma once

#include <sys/stat.h>

#include <string>

#include "byte_stream.h"

namespace zorvane {

// Whether a file was written since a look that found these times. The
// change time as well: a program that writes a file over may put its
// modification time back, but cannot do the same to its change time.
bool WrittenSince(const timespec& modified, const timespec& changed, const struct stat& now);

// A quote file opened for reading. Anything but a regular file, or a link
// to one, fails with "File access denied" before a byte is read: a FIFO
// would block the program and a device such as /dev/zero never ends.
//
// A file that another program rewrites while it is read (an editor saving
// in place truncates it, then writes it anew) would otherwise convert into
// a cut-off mix of its old and new lines. Both the read that finds the end
// before the size the file had when it was opened and checkUnchanged()
// throw IoError(kFileChangedText) instead.
class InputFile final : public ByteSource {
public:
    InputFile(int directoryFd, const std::string& name);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    size_t readAt(uint64_t offset, char* buffer, size_t capacity) override;
    // The size the file had when it was opened.
    uint64_t size() const { return size_; }

    // Once the conversion is done: throws unless the file is still what was
    // read. A file that grew was appended to, and its new lines were read
    // with the rest; one that shrank, or kept its size but not its times,
    // was written over. Costs one fstat.
    void checkUnchanged() const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    timespec modified_{};
    timespec changed_{};
};

}  // namespace zorvane
