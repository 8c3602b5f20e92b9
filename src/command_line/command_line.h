// What the command line asks of either program, read the one way both read
// it: GNU's conventions through the C library's getopt_long, so that
// options may follow the operand, "--" ends them, and a long option may be
// abbreviated as long as no other begins the same.
#pragma once

#include <optional>
#include <string>

namespace zorvane {

// The options a program takes beyond --help and --version; any other is
// refused as unknown, and abbreviations are read among those taken alone.
struct AcceptedOptions {
    bool watch = false;         // --watch
    bool outputFolder = false;  // --output DIR, -o DIR
    bool lastFolder = false;    // --last-folder
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    // The one operand (a folder), its bytes as given.
    std::optional<std::string> operand;
    bool watch = false;
    // The last --output or -o given, its bytes as given.
    std::optional<std::string> outputFolder;
    // The window's --last-folder: started from the desktop's menu, so that
    // without an operand it goes back to the folder the user worked on last.
    bool lastFolder = false;
    // For Fail, printable on a terminal: "unrecognized option '--bogus'".
    std::string error;
};

// Reads the arguments after the program's name. --help and then --version
// win over any error, wherever they stand before "--", so they can be
// answered before the window's toolkit has taken its own options (-platform,
// -style, ...) out of the list. `argv` is left as it was.
CommandLine ReadCommandLine(int argc, const char* const* argv, AcceptedOptions accepted = {});

}  // namespace zorvane
