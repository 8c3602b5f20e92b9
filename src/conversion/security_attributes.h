// The extended attributes that decide who may do what with a file: its
// access control list and the labels of security modules such as SELinux
// and SMACK. A file that replaces another takes them over, as it takes
// over the other's mode.
#pragma once

namespace zorvane {

// Gives the open file `fd` the access control list and the security labels
// of `name` in `directoryFd`, the file it is to replace; and, where the
// folder gives new files a list, no list where that one has none. A file
// system without extended attributes has nothing to carry over. Throws
// IoError where they cannot be carried over: the caller then drops `fd` and
// leaves the earlier file in place.
void TakeOverSecurityAttributes(int directoryFd, const char* name, int fd,
                                bool folderGivesAccessControlList);

// Whether the folder has a default access control list, which new files in
// it take; true where that cannot be told.
bool HasDefaultAccessControlList(int directoryFd);

}  // namespace zorvane
