// What the command line asks of either program, read the one way both read
// it: GNU's conventions through the C library's getopt_long, so that
// options may follow the operand, "--" ends them, and a long option may be
// abbreviated as long as no other begins the same.
#pragma once

#include <optional>
#include <string>

namespace zorvane {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    // The one operand (a folder), its bytes as given.
    std::optional<std::string> operand;
    // The window's --last-folder: started from the desktop's menu, so that
    // without an operand it goes back to the folder the user worked on last.
    bool lastFolder = false;
    // For Fail, printable on a terminal: "unrecognized option '--bogus'".
    std::string error;
};

// Which program reads its command line: only the window takes --last-folder.
enum class Program { Converter, Window };

// Reads the arguments after the program's name. --help and then --version
// win over any error, wherever they stand before "--", so they can be
// answered before the window's toolkit has taken its own options (-platform,
// -style, ...) out of the list. `argv` is left as it was.
CommandLine ReadCommandLine(int argc, const char* const* argv,
                            Program program = Program::Converter);

}  // namespace zorvane
