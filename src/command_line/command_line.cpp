#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal_text.h"

namespace zorvane {

namespace {

// Past every byte, so that getopt tells a long option given a value it
// takes none of (optopt is the option's value) from an unknown short one
// (optopt is the letter).
enum OptionId { kHelp = 256, kVersion, kWatch, kOutput, kLastFolder };

constexpr option kHelpOption = {"help", no_argument, nullptr, kHelp};
constexpr option kVersionOption = {"version", no_argument, nullptr, kVersion};
constexpr option kWatchOption = {"watch", no_argument, nullptr, kWatch};
constexpr option kOutputOption = {"output", required_argument, nullptr, kOutput};
constexpr option kLastFolderOption = {"last-folder", no_argument, nullptr, kLastFolder};
constexpr option kEndOfOptions = {nullptr, 0, nullptr, 0};

// Why getopt turned down the option it just read, one of `options`, in
// coreutils' words, the option printable on a terminal whatever bytes it
// holds.
std::string Refusal(int found, const char* lastArgument, const std::vector<option>& options) {
    if (found == ':') {  // an option that takes a value was given none
        if (optopt >= kHelp) {
            const auto given = std::find_if(options.begin(), options.end(),
                                            [](const option& o) { return o.val == optopt; });
            return std::string("option '--") + given->name + "' requires an argument";
        }
        return "option requires an argument -- '" + TerminalText(std::string(1, char(optopt))) +
               "'";
    }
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

CommandLine ReadCommandLine(int argc, const char* const* argv, AcceptedOptions accepted) {
    std::vector<option> options{kHelpOption, kVersionOption};
    if (accepted.watch) {
        options.push_back(kWatchOption);
    }
    if (accepted.outputFolder) {
        options.push_back(kOutputOption);
    }
    if (accepted.lastFolder) {
        options.push_back(kLastFolderOption);
    }
    options.push_back(kEndOfOptions);
    // The leading colon has a missing value reported apart from an unknown
    // option.
    const char* const shortOptions = accepted.outputFolder ? ":o:" : ":";

    // getopt_long reorders what it reads: it reads a copy, so that the
    // window's toolkit still finds its own options where they stood.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> arguments;
    for (std::string& copy : copies) {
        arguments.push_back(copy.data());
    }
    arguments.push_back(nullptr);

    CommandLine line;
    bool help = false;
    bool version = false;
    std::string error;
    opterr = 0;  // its own messages would print arguments as given, escapes and all
    optind = 0;  // and it starts afresh on every call
    for (int found; (found = getopt_long(argc, arguments.data(), shortOptions, options.data(),
                                         nullptr)) != -1;) {
        if (found == kHelp) {
            help = true;
        } else if (found == kVersion) {
            version = true;
        } else if (found == kWatch) {
            line.watch = true;
        } else if (found == kOutput || found == 'o') {
            line.outputFolder = optarg;
        } else if (found == kLastFolder) {
            line.lastFolder = true;
        } else if (error.empty()) {
            error = Refusal(found, arguments[optind - 1], options);
        }
    }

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
