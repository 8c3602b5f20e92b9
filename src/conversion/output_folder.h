// What a folder itself decides about the outputs written into it, read once
// for all the outputs of a run: read for each file, it cost a folder of
// small files two more system calls a file.
#pragma once

namespace zorvane {

class OutputFolder {
public:
    explicit OutputFolder(int directoryFd);

    int fd() const { return fd_; }
    // Append-only or immutable (chattr +a, +i): a name made there stays for
    // good, and no file there can be replaced. False where the file system
    // has no such flags.
    bool keepsNames() const { return keepsNames_; }
    // Every new file there takes an access control list from the folder's
    // default one; true, to be safe, where that cannot be told.
    bool givesAccessControlList() const { return givesAccessControlList_; }

private:
    int fd_;
    bool keepsNames_ = false;
    bool givesAccessControlList_ = false;
};

}  // namespace zorvane
