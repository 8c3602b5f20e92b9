/*
 * Keeps folder records in order of last use, each folder once and at most kRemembered of them. The
 * constructor imposes these rules on records from outside; visit() and setOutputFolder() keep them
 * by going through toFront().
 */
#include "folder_history.h"

#include <algorithm>

namespace zorvane {

FolderHistory::FolderHistory(const std::vector<FolderRecord>& records) {
    for (const FolderRecord& record : records) {
        // Counts the records kept, so dropped ones do not use up the limit.
        if (records_.size() == kRemembered) {
            break;
        }
        const bool absolute = record.folder.starts_with('/');
        const bool repeated =
            std::any_of(records_.begin(), records_.end(),
                        [&](const FolderRecord& kept) { return kept.folder == record.folder; });
        if (absolute && !repeated) {
            // A relative output folder is replaced by the empty one, and the record itself stays.
            records_.push_back(
                {record.folder, record.outputFolder.starts_with('/') ? record.outputFolder : ""});
        }
    }
}

FolderRecord& FolderHistory::toFront(const std::string& folder) {
    auto found = std::find_if(records_.begin(), records_.end(),
                              [&](const FolderRecord& record) { return record.folder == folder; });
    if (found == records_.end()) {
        if (records_.size() == kRemembered) {
            // With 32 held, the oldest goes to make room for the new one.
            records_.pop_back();
        }
        records_.insert(records_.begin(), {folder, {}});
    } else {
        // Of A, B, C with C found this makes C, A, B: the others keep their order.
        std::rotate(records_.begin(), found, found + 1);
    }
    return records_.front();
}

void FolderHistory::visit(const std::string& folder) {
    toFront(folder);
}

void FolderHistory::setOutputFolder(const std::string& folder, const std::string& outputFolder) {
    toFront(folder).outputFolder = outputFolder;
}

std::string FolderHistory::outputFolderFor(const std::string& folder) const {
    for (const FolderRecord& record : records_) {
        if (record.folder == folder) {
            return record.outputFolder;
        }
    }
    return {};
}

std::string FolderHistory::lastFolder() const {
    return records_.empty() ? std::string() : records_.front().folder;
}

std::vector<std::string> FolderHistory::offered(
    const std::string& current, const std::function<bool(const std::string&)>& exists) const {
    std::vector<std::string> folders;
    for (const FolderRecord& record : records_) {
        if (folders.size() == kOffered) {
            break;
        }
        // The disk is asked last, and no more once 8 folders are found.
        if (record.folder != current && exists(record.folder)) {
            folders.push_back(record.folder);
        }
    }
    return folders;
}

}  // namespace zorvane
