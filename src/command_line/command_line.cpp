#include "command_line.h"

#include <getopt.h>

#include <string_view>
#include <utility>
#include <vector>

#include "terminal_text.h"

namespace zorvane {

namespace {

// Past every byte, so that getopt tells a long option given a value it
// takes none of (optopt is the option's value) from an unknown short one
// (optopt is the letter).
enum OptionId { kHelp = 256, kVersion, kLastFolder };

constexpr option kConverterOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

constexpr option kWindowOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"last-folder", no_argument, nullptr, kLastFolder},
    {nullptr, 0, nullptr, 0},
};

// Why getopt turned down the option it just read, in coreutils' words, the
// option printable on a terminal whatever bytes it holds.
std::string Refusal(const char* lastArgument) {
    if (optopt == 0) {  // an unknown or ambiguous long option
        return "unrecognized option '" + TerminalText(lastArgument) + "'";
    }
    if (optopt >= kHelp) {
        const std::string_view option(lastArgument);
        return "option '" + TerminalText(option.substr(0, option.find('='))) +
               "' doesn't allow an argument";
    }
    return "unrecognized option '-" + TerminalText(std::string(1, char(optopt))) + "'";
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, Program program) {
    // getopt_long reorders what it reads: it reads a copy, so that the
    // window's toolkit still finds its own options where they stood.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> arguments;
    for (std::string& copy : copies) {
        arguments.push_back(copy.data());
    }
    arguments.push_back(nullptr);

    const option* options = program == Program::Window ? kWindowOptions : kConverterOptions;
    bool help = false;
    bool version = false;
    bool lastFolder = false;
    std::string error;
    opterr = 0;  // its own messages would print arguments as given, escapes and all
    optind = 0;  // and it starts afresh on every call
    for (int found; (found = getopt_long(argc, arguments.data(), "", options, nullptr)) != -1;) {
        if (found == kHelp) {
            help = true;
        } else if (found == kVersion) {
            version = true;
        } else if (found == kLastFolder) {
            lastFolder = true;
        } else if (error.empty()) {
            error = Refusal(arguments[optind - 1]);
        }
    }

    CommandLine line;
    line.lastFolder = lastFolder;
    if (optind < argc) {
        line.operand = arguments[optind];
    }
    if (optind + 1 < argc && error.empty()) {
        error = "extra operand '" + TerminalText(arguments[optind + 1]) + "'";
    }
    if (help) {
        line.action = CommandLine::Action::ShowHelp;
    } else if (version) {
        line.action = CommandLine::Action::ShowVersion;
    } else if (!error.empty()) {
        line.action = CommandLine::Action::Fail;
        line.error = std::move(error);
    }
    return line;
}

}  // namespace zorvane
