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

// What each program takes beyond --help and --version.
constexpr zorvane::AcceptedOptions kConverter{.watch = true, .outputFolder = true};
// Fields left out of the braces keep their defaults, so kWindow names just the option it adds to a
// default AcceptedOptions.
constexpr zorvane::AcceptedOptions kWindow{.lastFolder = true};

// Runs the parser on a list as main() would receive it. The list is taken by value because the
// program name goes in front. argv points into strings that die when this function returns, so
// nothing in the result may still refer to them. Without `accepted` an option such as
// --last-folder is unknown.
CommandLine Read(std::vector<std::string> arguments, zorvane::AcceptedOptions accepted = {}) {
    // The name has to go in before the pointers are collected: inserting afterwards would move the
    // strings and leave the pointers from c_str() dangling.
    arguments.insert(arguments.begin(), "program");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    // argv[argc] is null in a real program too. The count passed on comes from `arguments`, not
    // `argv`, so this entry isn't counted: {"a"} gives a count of 2 and three pointers.
    argv.push_back(nullptr);
    return ReadCommandLine(int(arguments.size()), argv.data(), accepted);
}

// One command line and what must come of it. An operand of nullopt means that none was given,
// which differs from an empty one; the error is compared word for word and is empty unless the
// action is Fail.
struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::optional<std::string> operand;
    std::string error;
};

TEST(CommandLine, ReadsAsGnuProgramsDo) {
    // A wrong argument doesn't end the reading: "--bogus=1 x" still yields the operand x, and a
    // later --help or --version replaces the failure and leaves no error. Of two operands the
    // first is kept and the second is reported. A bad short option is named by its one letter, a
    // bad long one by the whole argument, with each control character shown as '?'.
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
        // Brackets keep the arguments apart in a failure message, so [a b] and [a] [b] look
        // different.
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
    // Each row carries its own accepted options, since the same argument must succeed for one
    // program and fail for the other.
    struct LastFolderCase {
        std::vector<std::string> arguments;
        zorvane::AcceptedOptions accepted;
        Action action;
        bool lastFolder;
        std::optional<std::string> operand;
    };
    // The flag is set even when --help decides the action, but stays false when the option is
    // refused, be it unknown or given a value.
    const LastFolderCase cases[] = {
        {{"--last-folder"}, kWindow, Action::Run, true, std::nullopt},
        {{"--last"}, kWindow, Action::Run, true, std::nullopt},
        // As the desktop entry passes a file it was asked to open.
        {{"--last-folder", "/q/acme.aqh"}, kWindow, Action::Run, true, "/q/acme.aqh"},
        {{"quotes"}, kWindow, Action::Run, false, "quotes"},
        {{"--last-folder", "--help"}, kWindow, Action::ShowHelp, true, std::nullopt},
        {{"--last-folder"}, kConverter, Action::Fail, false, std::nullopt},
        {{"--last-folder=x"}, kWindow, Action::Fail, false, std::nullopt},
    };
    for (const LastFolderCase& c : cases) {
        // front() needs at least one argument in each row.
        const std::string shown = c.arguments.front();
        const CommandLine line = Read(c.arguments, c.accepted);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.lastFolder, c.lastFolder) << shown;
        EXPECT_EQ(line.operand, c.operand) << shown;
    }
    // The rows above hold no error text, so the two messages are checked here: one for an option
    // that isn't accepted, one for an accepted option given a value.
    EXPECT_EQ(Read({"--last-folder"}).error, "unrecognized option '--last-folder'");
    EXPECT_EQ(Read({"--last-folder=x"}, kWindow).error,
              "option '--last-folder' doesn't allow an argument");
}

// The converter's own options; the window, which takes none of them, refuses
// them as unknown.
TEST(CommandLine, WatchAndOutputFolderAreTheConvertersOnly) {
    struct Options {
        std::vector<std::string> arguments;
        Action action;
        std::optional<std::string> operand;
        bool watch;
        std::optional<std::string> outputFolder;
        std::string error;
    };
    // -o takes its value from the same argument or the next one, even if that looks like an
    // option, as "-x" does; the last value given wins. A shortened name is reported in full, so
    // "--out" without a value complains about '--output'. What was read before a failure stays:
    // "--watch -o" fails with watch set.
    const Options converter[] = {
        {{"--watch", "quotes"}, Action::Run, "quotes", true, std::nullopt, ""},
        {{"quotes", "--wa"}, Action::Run, "quotes", true, std::nullopt, ""},
        {{"-o", "out", "quotes"}, Action::Run, "quotes", false, "out", ""},
        {{"-oout"}, Action::Run, std::nullopt, false, "out", ""},
        {{"--output=out", "--watch"}, Action::Run, std::nullopt, true, "out", ""},
        {{"--output", "-x"}, Action::Run, std::nullopt, false, "-x", ""},
        {{"-o", "a", "--out", "b"}, Action::Run, std::nullopt, false, "b", ""},
        {{"-o"},
         Action::Fail,
         std::nullopt,
         false,
         std::nullopt,
         "option requires an argument -- 'o'"},
        {{"--out"},
         Action::Fail,
         std::nullopt,
         false,
         std::nullopt,
         "option '--output' requires an argument"},
        {{"--watch=yes"},
         Action::Fail,
         std::nullopt,
         false,
         std::nullopt,
         "option '--watch' doesn't allow an argument"},
        {{"--watch", "-o"},
         Action::Fail,
         std::nullopt,
         true,
         std::nullopt,
         "option requires an argument -- 'o'"},
    };
    for (const Options& c : converter) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += " [" + argument + "]";
        }
        // The row is const, so the program name goes into a copy, which also keeps the strings
        // behind argv alive through the checks below.
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "zorvane-convert");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        argv.push_back(nullptr);
        const CommandLine line = ReadCommandLine(int(arguments.size()), argv.data(), kConverter);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.operand, c.operand) << shown;
        EXPECT_EQ(line.watch, c.watch) << shown;
        EXPECT_EQ(line.outputFolder, c.outputFolder) << shown;
        EXPECT_EQ(line.error, c.error) << shown;
    }

    // As -o is unknown here, it takes no value, and "out" is left over as the operand.
    const Case window[] = {
        {{"--watch"}, Action::Fail, std::nullopt, "unrecognized option '--watch'"},
        {{"-o", "out"}, Action::Fail, "out", "unrecognized option '-o'"},
        {{"--output=out"}, Action::Fail, std::nullopt, "unrecognized option '--output=out'"},
    };
    for (const Case& c : window) {
        const CommandLine line = Read(c.arguments, kWindow);
        EXPECT_EQ(line.action, c.action) << c.arguments.front();
        EXPECT_EQ(line.operand, c.operand) << c.arguments.front();
        EXPECT_EQ(line.error, c.error) << c.arguments.front();
        // Case has no fields for these two, and a refused option must leave both unset in each
        // row.
        EXPECT_FALSE(line.watch);
        EXPECT_EQ(line.outputFolder, std::nullopt);
    }
}

// The window reads its command line twice, before and after its toolkit
// has taken its own options: the first reading leaves the list as it was.
TEST(CommandLine, LeavesTheArgumentsInTheirOrder) {
    // The pointers themselves aren't const, so a parser could reorder them, as GNU getopt does
    // when it moves operands behind the options. Here an operand stands before options to make
    // such a move visible.
    const char* argv[] = {"program", "quotes", "-platform", "offscreen", "--help", nullptr};
    // Five leaves out the closing null. "-platform" isn't an accepted option, yet the action is
    // ShowHelp because --help wins over errors.
    EXPECT_EQ(ReadCommandLine(5, argv).action, Action::ShowHelp);
    EXPECT_STREQ(argv[1], "quotes");
    EXPECT_STREQ(argv[2], "-platform");
    EXPECT_STREQ(argv[4], "--help");
    // The list before had five entries and this one has two, so a position kept from that reading
    // would lie past the end and miss "a".
    EXPECT_EQ(Read({"a"}).operand, "a");  // and a second reading starts afresh
}

}  // namespace
