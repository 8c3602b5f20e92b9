// zorvane-convert: the Show files and Convert commands of the window, run
// over one directory from a script or a terminal.

#include <cstdio>
#include <string>

#include "command_line.h"
#include "conversion_run.h"
#include "directory.h"
#include "interruption.h"
#include "io_error.h"
#include "printing_views.h"
#include "quote_listing.h"
#include "standard_streams.h"
#include "temporary_cleanup.h"
#include "terminal_text.h"

namespace {

using zorvane::kProgramName;

enum ExitStatus { kAllConverted = 0, kSomeFaulty = 1, kStopped = 2 };

void PrintUsage() {
    zorvane::PrintLine(
        std::string("Usage: ") + kProgramName + " [DIRECTORY]\n" +
        "Convert every .aqh quote file in DIRECTORY (default: the current directory)\n"
        "into a TICKER.txt file beside it.\n"
        "\n"
        "  --help     display this help and exit\n"
        "  --version  output version information and exit\n"
        "\n"
        "Exit status: 0 if every file was converted, 1 if some files were faulty\n"
        "or had the same output file as another, 2 if the run stopped on an error\n"
        "or found no quote files. Ctrl-C stops the run; the file being converted\n"
        "keeps its old output.");
}

void PrintUsageError(const std::string& problem) {
    zorvane::PrintError(problem);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
}

// `subject: message.` with the subject quoted as a name and the message
// shown without raw control characters.
std::string ErrorLine(const std::string& subject, const std::string& message) {
    const std::string shown = zorvane::TerminalText(zorvane::WithClosingPeriod(message));
    return subject.empty() ? shown : zorvane::TerminalName(subject) + ": " + shown;
}

int Convert(const std::string& directoryArgument, const zorvane::StopFlag& stop) {
    zorvane::PrintingViews views;
    std::string directory = directoryArgument;
    try {
        directory = zorvane::ResolveDirectory(directoryArgument);
        zorvane::ShowFiles(directory, views);
        zorvane::RunConversion(directory, views.entries(), views, &stop);
    } catch (const zorvane::IoError& error) {
        views.clearProgress();
        zorvane::PrintError(ErrorLine(error.file(), error.what()));
        return kStopped;
    } catch (...) {
        // Whatever else went wrong, in the program's own words, about the folder.
        const zorvane::IoError error = zorvane::CurrentExceptionAsIoError();
        views.clearProgress();
        zorvane::PrintError(
            ErrorLine(error.file().empty() ? directory : error.file(), error.what()));
        return kStopped;
    }
    views.clearProgress();
    if (stop.requested()) {
        return kStopped;
    }
    views.printStatus();
    return views.faultyFiles() > 0 ? kSomeFaulty : kAllConverted;
}

}  // namespace

int main(int argc, char** argv) {
    zorvane::OccupyClosedStandardStreams();
    zorvane::RemoveTemporariesOnDeadlySignals();
    zorvane::StopFlag stop;
    zorvane::StopOnInterrupt(stop);

    const zorvane::CommandLine line = zorvane::ReadCommandLine(argc, argv);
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
    const int status = Convert(directory, stop);
    if (stop.requested()) {
        // Nothing that reads like an outcome: the run did not finish.
        zorvane::FinishStandardOutput(status);
        zorvane::EndAsInterrupted();
    }
    return zorvane::FinishStandardOutput(status);
}
