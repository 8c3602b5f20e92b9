/*
 * Builds the sorted list of quote files and shows it. ListMatchingFiles reads the folder's names,
 * keeps those with the quote extension and sorts them; ShowFiles passes that list to the views,
 * and sets the count and enables converting only when it holds a real entry. The two are tied by
 * the placeholder: an empty result is one entry with an empty name.
 */
#include "quote_listing.h"

#include <algorithm>

#include "directory.h"
#include "file_system.h"
#include "io_error.h"

namespace zorvane {

namespace {

constexpr std::string_view kQuoteExtension = ".AQH";

}  // namespace

bool IsQuoteFileName(std::string_view name) {
    // The size is checked first because the subtraction would wrap for a shorter name. For
    // "abc.aqh", 7 - 4 = 3, so ".aqh" is compared in upper case.
    return name.size() >= kQuoteExtension.size() &&
           UpperCaseAscii(std::string(name.substr(name.size() - kQuoteExtension.size()))) ==
               kQuoteExtension;
}

std::string UpperCaseAscii(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return name;
}

// Upper-cased names compare without regard to case; the name on disk only
// keeps the order of files that differ in case alone stable.
bool ListedBefore(const QuoteEntry& a, const QuoteEntry& b) {
    return a.listedName != b.listedName ? a.listedName < b.listedName : a.nameOnDisk < b.nameOnDisk;
}

std::vector<QuoteEntry> ListMatchingFiles(const std::string& directory) {
    const Directory folder(directory);
    std::vector<std::string> names;
    if (CurrentFileSystem().listNames(folder.fd(), names) != 0) {
        ThrowIoErrorAbout(directory);
    }
    std::vector<QuoteEntry> entries;
    for (std::string& name : names) {
        // Works on a copy, so that `name` still holds the spelling on disk when it is moved into
        // the entry.
        std::string upper = UpperCaseAscii(name);
        if (IsQuoteFileName(upper)) {
            entries.push_back({std::move(upper), std::move(name)});
        }
    }
    std::sort(entries.begin(), entries.end(), ListedBefore);
    if (entries.empty()) {
        // ShowFiles calls front() on the result, which needs this entry.
        entries.emplace_back();
    }
    return entries;
}

std::string FileCountText(size_t count) {
    return std::to_string(count) + " \".aqh\" files";
}

std::string NoQuoteFilesMessage(const std::string& directory) {
    return "In Zorvane`s directory \"" + directory + "\" there are no \".aqh\" files";
}

void ShowFiles(const std::string& directory, ListingViews& views) {
    std::vector<QuoteEntry> entries;
    try {
        entries = ListMatchingFiles(directory);
    } catch (const IoError&) {
        // The views get the empty entry before the error goes on, so no earlier folder's files
        // stay listed.
        views.setEntries({QuoteEntry{}});
        throw;
    }
    views.setEntries(entries);
    // A matching name has at least four bytes, so an empty one can only be the placeholder.
    if (entries.front().listedName.empty()) {
        throw IoError(NoQuoteFilesMessage(directory));
    }
    views.setFileCount(FileCountText(entries.size()));
    views.enableConvert();
}

}  // namespace zorvane
