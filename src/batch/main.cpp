// zorvane-convert: the Show files and Convert commands of the window, run
// over one directory from a script or a terminal.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "conversion_error.h"
#include "conversion_run.h"
#include "quote_listing.h"

namespace {

constexpr const char* kProgram = "zorvane-convert";

enum ExitStatus { kAllConverted = 0, kSomeFaulty = 1, kStopped = 2 };

void PrintUsage(std::ostream& out) {
    out << "Usage: " << kProgram << " [DIRECTORY]\n"
        << "Convert every .aqh quote file in DIRECTORY (default: the current directory)\n"
        << "into a TICKER.txt file beside it.\n"
        << "\n"
        << "  --help     display this help and exit\n"
        << "  --version  output version information and exit\n"
        << "\n"
        << "Exit status: 0 if every file was converted, 1 if some files were faulty\n"
        << "and the rest converted, 2 if the run stopped on an error or found no\n"
        << "quote files.\n";
}

// Prints what the window would show in its views, one line per event.
class PrintingViews final : public zorvane::ListingViews, public zorvane::ConversionViews {
public:
    const std::vector<zorvane::QuoteEntry>& entries() const { return entries_; }
    int faultyFiles() const { return faultyFiles_; }

    void setEntries(const std::vector<zorvane::QuoteEntry>& entries) override {
        entries_ = entries;
    }
    void setFileCount(const std::string& text) override { std::cout << text << '\n'; }
    void enableConvert() override {}

    void clearForRun() override { faultyFiles_ = 0; }
    void appendErrorFile(const std::string& entryName) override {
        ++faultyFiles_;
        std::cout << "faulty: " << entryName << '\n';
    }
    void setStatus(const std::string& text) override { status_ = text; }
    void showResults(const std::string&, const zorvane::OutputLineIndex&) override {}
    void appendOutputFile(const std::string& outputName) override {
        std::cout << outputName << '\n';
    }
    void setProgress(const std::string&) override {}
    bool pause(std::chrono::milliseconds) override { return true; }

    void printStatus() const { std::cout << status_ << '\n'; }

private:
    std::vector<zorvane::QuoteEntry> entries_;
    int faultyFiles_ = 0;
    std::string status_;
};

std::string AbsoluteDirectory(const std::string& directory) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, ignored);
    std::string text = absolute.lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

int Convert(const std::string& directory) {
    PrintingViews views;
    try {
        zorvane::ShowFiles(directory, views);
        zorvane::RunConversion(directory, views.entries(), views);
    } catch (const zorvane::ConversionError& error) {
        std::cout.flush();
        std::cerr << kProgram << ": " << (error.entry().empty() ? "" : error.entry() + ": ")
                  << zorvane::WithClosingPeriod(error.what()) << '\n';
        return kStopped;
    }
    views.printStatus();
    return views.faultyFiles() > 0 ? kSomeFaulty : kAllConverted;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = ".";
    bool directoryGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--help") {
            PrintUsage(std::cout);
            return kAllConverted;
        }
        if (!optionsEnded && argument == "--version") {
            std::cout << kProgram << " " << ZORVANE_VERSION << '\n';
            return kAllConverted;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            std::cerr << kProgram << ": unrecognized option '" << argument << "'\n"
                      << "Try '" << kProgram << " --help' for more information.\n";
            return kStopped;
        }
        if (directoryGiven) {
            std::cerr << kProgram << ": extra operand '" << argument << "'\n"
                      << "Try '" << kProgram << " --help' for more information.\n";
            return kStopped;
        }
        directory = argument;
        directoryGiven = true;
    }
    return Convert(AbsoluteDirectory(directory));
}
