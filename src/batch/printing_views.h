// What the window would show in its views, printed one line per event, and
// the progress of a long file on the terminal; for a watch, one line per
// file converted, faulty or failed.
#pragma once

#include <string>
#include <vector>

#include "conversion_run.h"
#include "folder_watch.h"
#include "quote_listing.h"
#include "terminal_progress.h"

namespace zorvane {

class PrintingViews final : public ListingViews, public WatchViews {
public:
    PrintingViews();

    const std::vector<QuoteEntry>& entries() const { return entries_; }
    int faultyFiles() const { return faultyFiles_; }
    void printStatus();
    // Wipes the progress line before an error is printed.
    void clearProgress() { progress_.clear(); }

    void setEntries(const std::vector<QuoteEntry>& entries) override;
    void setFileCount(const std::string& text) override;
    void enableConvert() override {}

    void clearForRun() override;
    void appendErrorFile(const std::string& entryName) override;
    void sameOutputFile(const QuoteEntry& skipped, const QuoteEntry& converted) override;
    void setStatus(const std::string& text) override { status_ = text; }
    void showResults(const std::string&, OutputLineIndex) override {}
    bool showsResults() const override { return false; }
    void appendOutputFile(const std::string& outputName) override;
    void setProgress(const std::string&) override {}
    void fileProgress(size_t number, size_t count, uint64_t bytesRead, uint64_t fileSize) override;
    bool pause(std::chrono::milliseconds) override { return true; }

    void startRun(const std::vector<QuoteEntry>& entries) override { entries_ = entries; }
    void reportError(const IoError& error) override;
    void flush() override;

private:
    std::vector<QuoteEntry> entries_;
    int faultyFiles_ = 0;
    std::string status_;
    TerminalProgress progress_;
};

}  // namespace zorvane
