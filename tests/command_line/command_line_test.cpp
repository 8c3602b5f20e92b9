// Both programs' command lines, read by the one parser they share.
#include "command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zorvane::CommandLine;
using zorvane::ReadCommandLine;
using Action = CommandLine::Action;

CommandLine Read(std::vector<std::string> arguments,
                 zorvane::Program program = zorvane::Program::Converter) {
    arguments.insert(arguments.begin(), "program");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    return ReadCommandLine(int(arguments.size()), argv.data(), program);
}

struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::optional<std::string> operand;
    std::string error;
};

TEST(CommandLine, ReadsAsGnuProgramsDo) {
    const Case cases[] = {
        {{}, Action::Run, std::nullopt, ""},
        {{"quotes"}, Action::Run, "quotes", ""},
        {{"-"}, Action::Run, "-", ""},
        // The bytes of the operand pass through unchanged.
        {{"caf\xe9\n"}, Action::Run, "caf\xe9\n", ""},
        {{"--", "--help"}, Action::Run, "--help", ""},
        {{"--", "-x"}, Action::Run, "-x", ""},
        {{"--help"}, Action::ShowHelp, std::nullopt, ""},
        {{"--version"}, Action::ShowVersion, std::nullopt, ""},
        {{"--he"}, Action::ShowHelp, std::nullopt, ""},
        {{"--v"}, Action::ShowVersion, std::nullopt, ""},
        // Options may follow the operand; help wins over everything.
        {{"quotes", "--help"}, Action::ShowHelp, "quotes", ""},
        {{"--bogus", "--version", "--help"}, Action::ShowHelp, std::nullopt, ""},
        {{"a", "b", "--version"}, Action::ShowVersion, "a", ""},
        {{"--bogus"}, Action::Fail, std::nullopt, "unrecognized option '--bogus'"},
        {{"--bogus=1", "x"}, Action::Fail, "x", "unrecognized option '--bogus=1'"},
        {{"-x"}, Action::Fail, std::nullopt, "unrecognized option '-x'"},
        {{"-h"}, Action::Fail, std::nullopt, "unrecognized option '-h'"},
        {{"--help=me"}, Action::Fail, std::nullopt, "option '--help' doesn't allow an argument"},
        {{"a", "b"}, Action::Fail, "a", "extra operand 'b'"},
        // An escape sequence in an argument never reaches the terminal.
        {{"-\x1b]0;pwned\a"}, Action::Fail, std::nullopt, "unrecognized option '-?'"},
        {{"--\x1b]0;pwned\a"}, Action::Fail, std::nullopt, "unrecognized option '--?]0;pwned?'"},
        {{"a", "\x1b[2J"}, Action::Fail, "a", "extra operand '?[2J'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += " [" + argument + "]";
        }
        const CommandLine line = Read(c.arguments);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.operand, c.operand) << shown;
        EXPECT_EQ(line.error, c.error) << shown;
    }
}

// --last-folder is the window's: the converter knows no such option.
TEST(CommandLine, OnlyTheWindowTakesLastFolder) {
    struct LastFolderCase {
        std::vector<std::string> arguments;
        zorvane::Program program;
        Action action;
        bool lastFolder;
        std::optional<std::string> operand;
    };
    using zorvane::Program;
    const LastFolderCase cases[] = {
        {{"--last-folder"}, Program::Window, Action::Run, true, std::nullopt},
        {{"--last"}, Program::Window, Action::Run, true, std::nullopt},
        // As the desktop entry passes a file it was asked to open.
        {{"--last-folder", "/q/acme.aqh"}, Program::Window, Action::Run, true, "/q/acme.aqh"},
        {{"quotes"}, Program::Window, Action::Run, false, "quotes"},
        {{"--last-folder", "--help"}, Program::Window, Action::ShowHelp, true, std::nullopt},
        {{"--last-folder"}, Program::Converter, Action::Fail, false, std::nullopt},
        {{"--last-folder=x"}, Program::Window, Action::Fail, false, std::nullopt},
    };
    for (const LastFolderCase& c : cases) {
        const std::string shown = c.arguments.front();
        const CommandLine line = Read(c.arguments, c.program);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.lastFolder, c.lastFolder) << shown;
        EXPECT_EQ(line.operand, c.operand) << shown;
    }
    EXPECT_EQ(Read({"--last-folder"}).error, "unrecognized option '--last-folder'");
    EXPECT_EQ(Read({"--last-folder=x"}, zorvane::Program::Window).error,
              "option '--last-folder' doesn't allow an argument");
}

// The window reads its command line twice, before and after its toolkit
// has taken its own options: the first reading leaves the list as it was.
TEST(CommandLine, LeavesTheArgumentsInTheirOrder) {
    const char* argv[] = {"program", "quotes", "-platform", "offscreen", "--help", nullptr};
    EXPECT_EQ(ReadCommandLine(5, argv).action, Action::ShowHelp);
    EXPECT_STREQ(argv[1], "quotes");
    EXPECT_STREQ(argv[2], "-platform");
    EXPECT_STREQ(argv[4], "--help");
    EXPECT_EQ(Read({"a"}).operand, "a");  // and a second reading starts afresh
}

}  // namespace
