// The events of a folder as the kernel reports them (inotify), and a stop
// request through a descriptor a signal handler can write to.
#pragma once

#include <string>
#include <vector>

#include "folder_events.h"

namespace zorvane {

class InotifyFolderEvents final : public FolderEvents {
public:
    // Watches `folder`'s quote files from now on, and `outputFolder`, unless
    // empty, for its going away. wait() also returns once `wakeFd` becomes
    // readable. Throws IoError naming the folder that cannot be watched.
    InotifyFolderEvents(const std::string& folder, const std::string& outputFolder, int wakeFd);
    ~InotifyFolderEvents() override;
    InotifyFolderEvents(const InotifyFolderEvents&) = delete;
    InotifyFolderEvents& operator=(const InotifyFolderEvents&) = delete;

    void wait() override;
    void read(std::vector<FolderEvent>& events) override;

private:
    void add(std::vector<FolderEvent>& events, int watch, uint32_t mask, const char* name) const;

    int fd_ = -1;
    int wakeFd_;
    int folderWatch_ = -1;
    int outputWatch_ = -1;
    std::vector<char> buffer_;
};

}  // namespace zorvane
