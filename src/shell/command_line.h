// zorvane [FOLDER]: what the command line asks of the program.
#pragma once

#include <optional>
#include <string>

namespace zorvane {

struct CommandLine {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, Fail };
    Action action = Action::OpenWindow;
    std::optional<std::string> folder;  // for OpenWindow; the bytes as given
    std::string error;                  // for Fail: "unrecognized option '-x'"
};

// Reads the arguments after the program's name. --help and --version win
// wherever they stand before "--", so they can be answered before Qt has
// taken its own options (-platform, -style, ...) out of the list.
CommandLine ReadCommandLine(int argc, const char* const* argv);

std::string UsageText();

}  // namespace zorvane
