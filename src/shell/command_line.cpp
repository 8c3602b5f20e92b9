/*
 * Turns the arguments into one CommandLine and holds the usage text. The loop only records what it
 * meets, and the action is settled after it, so a mistake early in the list does not hide a --help
 * further on.
 */
#include "command_line.h"

namespace zorvane {

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--help") {
            help = true;
        } else if (!optionsEnded && argument == "--version") {
            version = true;
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // Only the first error is kept: "-x -y" reports '-x'.
            if (line.error.empty()) {
                line.error = "unrecognized option '" + argument + "'";
            }
        } else if (line.folder) {
            if (line.error.empty()) {
                line.error = "extra operand '" + argument + "'";
            }
        } else {
            // A lone "-" comes here too, as does anything first met after "--": "-- -x" gives the
            // folder "-x".
            line.folder = argument;
        }
    }
    // Help goes before version, and both before an error: "-x --help" shows the help, though
    // line.error is filled.
    if (help) {
        line.action = CommandLine::Action::ShowHelp;
    } else if (version) {
        line.action = CommandLine::Action::ShowVersion;
    } else if (!line.error.empty()) {
        line.action = CommandLine::Action::Fail;
    }
    return line;
}

std::string UsageText() {
    return "Usage: zorvane [FOLDER]\n"
           "Open the Zorvane window on FOLDER (default: the current directory): Show files\n"
           "lists its .aqh quote files, Convert writes a TICKER.txt file beside each.\n"
           "A quote file given as FOLDER stands for the folder it lies in.\n"
           "\n"
           "  --help     display this help and exit\n"
           "  --version  output version information and exit\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 after its Exit button,\n"
           "2 for a command line it cannot read.\n";
}

}  // namespace zorvane
