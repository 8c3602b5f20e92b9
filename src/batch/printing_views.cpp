/*
 * Turns the events of a conversion into printed lines: names and results on standard output,
 * errors on standard error. Per-file lines, errors and the status wipe the progress line first, so
 * they don't run into it. The stored entries give that line its file names, and the faulty count
 * becomes the exit status of a single run.
 */
#include "printing_views.h"

#include <cstdio>

#include "standard_streams.h"
#include "terminal_text.h"

namespace zorvane {

PrintingViews::PrintingViews() : progress_(stderr) {}

void PrintingViews::setEntries(const std::vector<QuoteEntry>& entries) {
    entries_ = entries;
}

void PrintingViews::setFileCount(const std::string& text) {
    PrintLine(text);
}

void PrintingViews::clearForRun() {
    faultyFiles_ = 0;
}

void PrintingViews::appendErrorFile(const std::string& entryName) {
    progress_.clear();
    ++faultyFiles_;
    PrintLine("faulty: " + TerminalName(entryName));
}

void PrintingViews::sameOutputFile(const QuoteEntry& skipped, const QuoteEntry& converted) {
    progress_.clear();
    // A skipped file counts as faulty too, so Convert ends with 1.
    ++faultyFiles_;
    PrintError(TerminalName(skipped.nameOnDisk) + ": same output file as " +
               TerminalName(converted.nameOnDisk) + "; not converted");
}

void PrintingViews::appendOutputFile(const std::string& outputName) {
    progress_.clear();
    PrintLine(TerminalName(outputName));
}

void PrintingViews::fileProgress(size_t number, size_t count, uint64_t bytesRead,
                                 uint64_t fileSize) {
    // `number` starts at 1; a 0 wraps to a huge index and gets the empty name, like a number past
    // the list.
    const std::string& name = number - 1 < entries_.size() ? entries_[number - 1].listedName : "";
    progress_.update(name, number, count, bytesRead, fileSize);
}

void PrintingViews::reportError(const IoError& error) {
    progress_.clear();
    PrintError(ErrorLine(error.file(), error.what()));
}

void PrintingViews::flush() {
    FlushStandardOutput();
}

void PrintingViews::printStatus() {
    progress_.clear();
    PrintLine(status_);
}

}  // namespace zorvane
