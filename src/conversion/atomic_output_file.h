// An output file that replaces its predecessor only when it is complete.
// Until commit() the bytes go to an unnamed file in the same directory, so
// an error, a kill or a crash of the program part-way leaves the earlier
// file as it was and no stray file behind.
#pragma once

#include <string>

#include "byte_stream.h"

namespace zorvane {

class AtomicOutputFile final : public ByteSink {
public:
    AtomicOutputFile(int directoryFd, std::string name);
    ~AtomicOutputFile() override;
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    void write(const char* data, size_t size) override;
    void truncate(uint64_t size) override;

    // Puts the file in place under its name. An existing file of that name
    // is replaced and lends the new one its permissions, unless none of its
    // write bits is set: then it stays, and "File access denied" is thrown,
    // whoever runs the program.
    void commit();

private:
    void open();
    void openNamedTemporary();
    void linkUnderTemporaryName();
    void discard() noexcept;
    void startWriteback();

    int directoryFd_;
    std::string name_;
    int fd_ = -1;
    bool anonymous_ = false;     // opened without a name; linked only at commit
    std::string temporaryName_;  // the name it has in the directory, if any
    uint64_t written_ = 0;
    uint64_t writebackStarted_ = 0;
};

}  // namespace zorvane
