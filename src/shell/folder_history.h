// The folders the user has worked on in the window, newest first, and the
// output folder chosen for each: what the window offers as recent folders,
// reopens when started from the desktop's menu, and writes into when a
// folder is opened again. Paths are the bytes the system names them by.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zorvane {

struct FolderRecord {
    std::string folder;
    std::string outputFolder;  // empty: beside the quotes

    bool operator==(const FolderRecord&) const = default;
};

class FolderHistory {
public:
    // Enough for an output folder to outlive a while of work elsewhere;
    // only the newest few are offered.
    static constexpr size_t kRemembered = 32;
    static constexpr size_t kOffered = 8;

    FolderHistory() = default;
    // Newest first; repeats after the first, relative and empty paths are
    // dropped, and the list is cut to kRemembered.
    explicit FolderHistory(const std::vector<FolderRecord>& records);

    const std::vector<FolderRecord>& records() const { return records_; }

    // `folder` becomes the newest, keeping its output folder.
    void visit(const std::string& folder);
    // `folder` becomes the newest, writing into `outputFolder` from now on.
    void setOutputFolder(const std::string& folder, const std::string& outputFolder);
    std::string outputFolderFor(const std::string& folder) const;

    // The newest folder; empty when there is none.
    std::string lastFolder() const;
    // The newest kOffered folders for which `exists` holds, leaving out
    // `current`: a folder on a disk not plugged in now comes back once it is.
    std::vector<std::string> offered(const std::string& current,
                                     const std::function<bool(const std::string&)>& exists) const;

private:
    FolderRecord& toFront(const std::string& folder);

    std::vector<FolderRecord> records_;
};

}  // namespace zorvane
