#include "quote_listing.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "conversion_error.h"
#include "posix_error.h"

namespace zorvane {

namespace {

constexpr std::string_view kQuoteExtension = ".AQH";

bool HasQuoteExtension(std::string_view upperName) {
    return upperName.size() >= kQuoteExtension.size() &&
           upperName.substr(upperName.size() - kQuoteExtension.size()) == kQuoteExtension;
}

}  // namespace

std::string UpperCaseAscii(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return name;
}

std::vector<QuoteEntry> ListMatchingFiles(const std::string& directory) {
    const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(directory.c_str()), ::closedir);
    if (!handle) {
        ThrowIoError();
    }
    std::vector<QuoteEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(handle.get());
        if (found == nullptr) {
            if (errno != 0) {
                ThrowIoError();
            }
            break;
        }
        std::string upper = UpperCaseAscii(found->d_name);
        if (HasQuoteExtension(upper)) {
            entries.push_back({std::move(upper), found->d_name});
        }
    }
    // Upper-cased names compare without regard to case; the name on disk
    // only keeps the order of files that differ in case alone stable.
    std::sort(entries.begin(), entries.end(), [](const QuoteEntry& a, const QuoteEntry& b) {
        return a.name != b.name ? a.name < b.name : a.fileName < b.fileName;
    });
    if (entries.empty()) {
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
    } catch (const ConversionError&) {
        views.setEntries({QuoteEntry{}});
        throw;
    }
    views.setEntries(entries);
    if (entries.front().name.empty()) {
        throw ConversionError(NoQuoteFilesMessage(directory));
    }
    views.setFileCount(FileCountText(entries.size()));
    views.enableConvert();
}

}  // namespace zorvane
