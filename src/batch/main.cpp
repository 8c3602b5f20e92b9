// zorvane-convert: the Show files and Convert commands of the window, run
// over one directory from a script or a terminal, once or, with --watch, on
// every file as it comes.

#include <signal.h>
#include <sys/eventfd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "conversion_run.h"
#include "directory.h"
#include "folder_watch.h"
#include "inotify_folder_events.h"
#include "interruption.h"
#include "io_error.h"
#include "printing_views.h"
#include "quote_listing.h"
#include "standard_streams.h"
#include "temporary_cleanup.h"

namespace {

using zorvane::kProgramName;

enum ExitStatus { kAllConverted = 0, kSomeFaulty = 1, kStopped = 2 };

void PrintUsage() {
    zorvane::PrintLine(
        std::string("Usage: ") + kProgramName + " [OPTION]... [DIRECTORY]\n" +
        "Convert every .aqh quote file in DIRECTORY (default: the current directory)\n"
        "into a TICKER.txt file beside it.\n"
        "\n"
        "  -o, --output=DIR  write the TICKER.txt files into DIR instead\n"
        "      --watch       after converting, stay and convert each quote file\n"
        "                      again when it has been written and closed, or moved\n"
        "                      into DIRECTORY, until stopped by Ctrl-C or SIGTERM\n"
        "      --help        display this help and exit\n"
        "      --version     output version information and exit\n"
        "\n"
        "Exit status: 0 if every file was converted, 1 if some files were faulty\n"
        "or had the same output file as another, 2 if the run stopped on an error\n"
        "or found no quote files. Ctrl-C stops the run; the file being converted\n"
        "keeps its old output.\n"
        "With --watch: 0 when stopped by Ctrl-C or SIGTERM, 2 when DIRECTORY or\n"
        "the output folder was deleted, moved or unmounted, or could not be\n"
        "watched; a file's error is reported and the watch goes on.");
}

void PrintUsageError(const std::string& problem) {
    zorvane::PrintError(problem);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
}

// Prints the error being handled; one not of the program's own, naming
// `folder` when it names nothing.
void PrintCurrentError(zorvane::PrintingViews& views, const std::string& folder) {
    try {
        throw;
    } catch (const zorvane::IoError& error) {
        views.reportError(error);
    } catch (...) {
        // Whatever else went wrong, in the program's own words, about the folder.
        const zorvane::IoError error = zorvane::CurrentExceptionAsIoError();
        views.reportError(
            zorvane::IoError(error.what(), error.file().empty() ? folder : error.file()));
    }
}

// The output folder as given, resolved, and refused before any work when it
// cannot take the outputs; empty for outputs beside the quotes.
std::string OutputFolder(const std::optional<std::string>& given) {
    if (!given) {
        return {};
    }
    const std::string folder = zorvane::ResolveDirectory(*given);
    zorvane::CheckOutputFolder(folder);
    return folder;
}

int Convert(const std::string& directoryArgument, const std::optional<std::string>& outputArgument,
            const zorvane::StopFlag& stop) {
    zorvane::PrintingViews views;
    std::string directory = directoryArgument;
    try {
        directory = zorvane::ResolveDirectory(directoryArgument);
        const std::string outputFolder = OutputFolder(outputArgument);
        zorvane::ShowFiles(directory, views);
        zorvane::RunConversion(directory, views.entries(), views, &stop, outputFolder);
    } catch (...) {
        PrintCurrentError(views, directory);
        return kStopped;
    }
    views.clearProgress();
    if (stop.requested()) {
        return kStopped;
    }
    views.printStatus();
    return views.faultyFiles() > 0 ? kSomeFaulty : kAllConverted;
}

// The first run, as Convert makes it but going on past a file's error and
// past a folder without quote files, and then the watch. Ends with 0 when
// stopped, 2 when a folder goes or cannot be watched.
int Watch(const std::string& directoryArgument, const std::optional<std::string>& outputArgument,
          zorvane::StopFlag& stop) {
    ::signal(SIGPIPE, SIG_IGN);  // a journal gone away is no reason to stop converting
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    zorvane::StopOnInterruptOrTerminate(stop, wake);
    zorvane::PrintingViews views;
    std::string directory = directoryArgument;
    try {
        directory = zorvane::ResolveDirectory(directoryArgument);
        const std::string outputFolder = OutputFolder(outputArgument);
        // Watched before it is listed: a file written meanwhile is not missed.
        zorvane::InotifyFolderEvents events(directory, outputFolder, wake);
        zorvane::FolderWatch watch(directory, outputFolder, events, views, stop);
        const std::vector<zorvane::QuoteEntry> listing = zorvane::ListMatchingFiles(directory);
        if (listing.front().listedName.empty()) {
            // Files may come yet.
            views.reportError(zorvane::IoError(zorvane::NoQuoteFilesMessage(directory)));
        } else {
            views.setFileCount(zorvane::FileCountText(listing.size()));
            if (const std::optional<int> errorFiles = watch.convertListing(listing)) {
                views.setStatus(*errorFiles > 0 ? zorvane::ErrorCountText(*errorFiles)
                                                : zorvane::kNoErrorsText);
                views.printStatus();
            }
        }
        views.flush();
        if (const std::optional<zorvane::IoError> gone = watch.watch()) {
            views.reportError(*gone);
            return kStopped;
        }
    } catch (...) {
        PrintCurrentError(views, directory);
        return kStopped;
    }
    views.clearProgress();
    return kAllConverted;
}

}  // namespace

int main(int argc, char** argv) {
    zorvane::OccupyClosedStandardStreams();
    zorvane::RemoveTemporariesOnDeadlySignals();
    zorvane::StopFlag stop;
    zorvane::StopOnInterrupt(stop);

    const zorvane::CommandLine line =
        zorvane::ReadCommandLine(argc, argv, {.watch = true, .outputFolder = true});
    switch (line.action) {
        case zorvane::CommandLine::Action::ShowHelp:
            PrintUsage();
            return zorvane::FinishStandardOutput(kAllConverted);
        case zorvane::CommandLine::Action::ShowVersion:
            zorvane::PrintLine(std::string(kProgramName) + " " + ZORVANE_VERSION);
            return zorvane::FinishStandardOutput(kAllConverted);
        case zorvane::CommandLine::Action::Fail:
            PrintUsageError(line.error);
            return kStopped;
        case zorvane::CommandLine::Action::Run:
            break;
    }
    const std::string directory = line.operand.value_or(".");
    if (line.watch) {
        return zorvane::FinishStandardOutput(Watch(directory, line.outputFolder, stop));
    }
    const int status = Convert(directory, line.outputFolder, stop);
    if (stop.requested()) {
        // Nothing that reads like an outcome: the run did not finish.
        zorvane::FinishStandardOutput(status);
        zorvane::EndAsInterrupted();
    }
    return zorvane::FinishStandardOutput(status);
}
