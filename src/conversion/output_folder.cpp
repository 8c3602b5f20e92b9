/*
 * Asks the folder's descriptor two questions at construction and keeps the answers.
 */
#include "output_folder.h"

#include <linux/fs.h>

#include "file_system.h"
#include "security_attributes.h"

namespace zorvane {

OutputFolder::OutputFolder(int directoryFd)
    : fd_(directoryFd), givesAccessControlList_(HasDefaultAccessControlList(directoryFd)) {
    int flags = 0;
    // A failed call short-circuits, so flags that cannot be read count as unset.
    keepsNames_ = CurrentFileSystem().inodeFlags(directoryFd, &flags) == 0 &&
                  (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

}  // namespace zorvane
