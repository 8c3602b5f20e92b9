// The Show files command: the quote files of a directory, as the list the
// Convert command works through.
#pragma once

#include <string>
#include <vector>

#include "quote_entry.h"

namespace zorvane {

// Every directory entry whose name ends in ".aqh" in any case, directories
// and hidden files included, upper-cased in a-z only and sorted without
// regard to case. When nothing matches the list holds one empty entry, as
// the listing has always left it. Throws IoError when the directory
// cannot be read.
std::vector<QuoteEntry> ListMatchingFiles(const std::string& directory);

// The order of the listing, and so of a run: of two files whose names
// differ in case alone, which share an output file, the first is converted.
bool ListedBefore(const QuoteEntry& a, const QuoteEntry& b);

std::string UpperCaseAscii(std::string name);
// Whether the name ends in ".aqh", in any case.
bool IsQuoteFileName(std::string_view name);
std::string FileCountText(size_t count);  // "3 \".aqh\" files"
std::string NoQuoteFilesMessage(const std::string& directory);

class ListingViews {
public:
    virtual ~ListingViews() = default;
    virtual void setEntries(const std::vector<QuoteEntry>& entries) = 0;
    virtual void setFileCount(const std::string& text) = 0;
    virtual void enableConvert() = 0;
};

// Lists `directory` into the views. With no quote file the list keeps its
// one empty entry, the count and the Convert button keep their state, and
// IoError(NoQuoteFilesMessage) is thrown.
void ShowFiles(const std::string& directory, ListingViews& views);

}  // namespace zorvane
