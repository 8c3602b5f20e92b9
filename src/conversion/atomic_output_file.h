// An output file that replaces its predecessor only when it is complete.
// Until commit() the bytes go to an unnamed file in the same directory, or,
// where the file system has none, to a ".zorvane-" file that is removed
// again when the output is dropped or the program is stopped by Ctrl-C,
// SIGTERM or SIGHUP. An error or a stop part-way thus leaves the earlier
// file as it was and no stray file behind; only a SIGKILL or a power cut
// can leave a named temporary.
#pragma once

#include <sys/stat.h>

#include <string>

#include "byte_stream.h"
#include "output_folder.h"
#include "temporary_cleanup.h"

namespace zorvane {

class AtomicOutputFile final : public ByteSink {
public:
    // `expectedSize`, where known, is about as many bytes as the output will
    // hold: a large output reserves its blocks in advance.
    AtomicOutputFile(const OutputFolder& folder, std::string name, uint64_t expectedSize = 0);
    ~AtomicOutputFile() override;
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    void write(const char* data, size_t size) override;
    void truncate(uint64_t size) override;

    // Puts the file in place under its name. An existing file of that name
    // is replaced and lends the new one its permissions, access control
    // list and security labels, and its owner and group where the process
    // may give them. It stays, and "File access denied" is thrown, when
    // this process may not write it, or when none of its write bits is
    // set, which holds for root too. In an append-only or immutable folder
    // no output is written at all.
    void commit();

private:
    void open();
    void openNamedTemporary();
    void refuseFolderThatKeepsNames() const;
    void linkUnderTemporaryName();
    void takeOverFrom(const struct stat& existing);
    void discard() noexcept;
    void startWriteback();
    void prepareForLargeOutput();
    uint64_t openFileToReplace();
    void reserveBlocks(uint64_t size);
    void dropCachedPagesOfTheFileToReplace(uint64_t from, uint64_t upTo);
    void closeFileToReplace() noexcept;

    const OutputFolder folder_;
    std::string name_;
    const uint64_t expectedSize_;
    int fd_ = -1;
    bool anonymous_ = false;     // opened without a name; linked only at commit
    std::string temporaryName_;  // the name it has in the directory, if any
    TemporaryOnSignal removedOnSignal_;
    uint64_t written_ = 0;
    uint64_t writebackStarted_ = 0;
    uint64_t reserved_ = 0;  // bytes' worth of blocks taken in advance
    int replacedFd_ = -1;    // the file this one replaces, while its cached pages are dropped
};

}  // namespace zorvane
