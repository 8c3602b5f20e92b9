#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temporary_directory.h"

namespace {

using zorvane::testing::Sorted;
using Strings = std::vector<std::string>;

struct Outcome {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

// Starts the converter in `workingDirectory` with nothing on its standard
// input and collects what it prints.
Outcome RunConverter(const Strings& arguments, const std::string& workingDirectory) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary files";
        return {};
    }
    std::vector<char*> argv{const_cast<char*>(ZORVANE_CONVERT)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(::fileno(out), 1) < 0 ||
            ::dup2(::fileno(err), 2) < 0 || ::chdir(workingDirectory.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "could not run " << ZORVANE_CONVERT;
    } else if (WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    } else {
        ADD_FAILURE() << "the converter ended by signal " << WTERMSIG(status);
    }
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

const std::string kSixColumnFile =
    "Date,Open,High,Low,Close,Volume\r\n"
    "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n"
    "2001-03-16,12.80,13.10,12.70,13.00,9800\r\n";
const std::string kSixColumnOutput =
    "A,D,20010315,12.50,13.00,12.10,12.80,10500\r\n"
    "A,D,20010316,12.80,13.10,12.70,13.00,9800\r\n";
// Saved with Unix line ends.
const std::string kFiveColumnFile = "Date,Open,High,Low,Close\n2001-03-15,1,2,3,4\n";
const std::string kFiveColumnOutput = "B,D,20010315,1,2,3,4\r\n";
const std::string kHeaderOnlyFile = "Date,Open,High,Low,Close,Volume\r\n";
const std::string kFaultyFile = "2001-03-15,1,2,3,4\r\n";

class BatchConverter : public zorvane::testing::TemporaryDirectoryTest {
protected:
    void writeGoodFiles() {
        writeFile("a.aqh", kSixColumnFile);
        writeFile("B.aqh", kFiveColumnFile);
        writeFile("c.AQH", kHeaderOnlyFile);
    }
    void expectGoodOutputs() {
        EXPECT_EQ(readFile("A.txt"), kSixColumnOutput);
        EXPECT_EQ(readFile("B.txt"), kFiveColumnOutput);
        EXPECT_EQ(readFile("C.txt"), "");
        EXPECT_EQ(names(), Sorted({"a.aqh", "B.aqh", "c.AQH", "A.txt", "B.txt", "C.txt"}));
    }
};

const char kGoodRun[] =
    "3 \".aqh\" files\n"
    "A.txt\n"
    "B.txt\n"
    "C.txt\n"
    "No errors found\n";

TEST_F(BatchConverter, ConvertsTheGivenDirectory) {
    writeGoodFiles();

    const Outcome outcome = RunConverter({dir()}, "/");

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, kGoodRun);
    EXPECT_EQ(outcome.err, "");
    expectGoodOutputs();
}

TEST_F(BatchConverter, ConvertsTheWorkingDirectoryByDefault) {
    writeGoodFiles();

    const Outcome outcome = RunConverter({}, dir());

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, kGoodRun);
    EXPECT_EQ(outcome.err, "");
    expectGoodOutputs();
}

TEST_F(BatchConverter, FaultyFileIsNamedAndTheRestConverted) {
    writeFile("a.aqh", kSixColumnFile);
    writeFile("b.aqh", kFaultyFile);
    writeFile("c.aqh", kHeaderOnlyFile);

    const Outcome outcome = RunConverter({dir()}, "/");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out,
              "3 \".aqh\" files\n"
              "A.txt\n"
              "faulty: B.AQH\n"
              "C.txt\n"
              "Errors in 1 files\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "c.aqh", "A.txt", "C.txt"}));
}

TEST_F(BatchConverter, NoQuoteFiles) {
    writeFile("a.txt", "");
    const std::string message =
        "zorvane-convert: In Zorvane`s directory \"" + dir() + "\" there are no \".aqh\" files.\n";
    struct Case {
        const char* what;
        Strings arguments;
        std::string workingDirectory;
    };
    const Case cases[] = {
        {"directory given", {dir()}, "/"},
        {"directory given with a closing slash", {dir() + "/"}, "/"},
        {"working directory", {}, dir()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = RunConverter(c.arguments, c.workingDirectory);

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(names(), Strings{"a.txt"});
    }
}

TEST_F(BatchConverter, ReadOnlyOutputStopsTheRunNamingTheEntry) {
    writeFile("a.aqh", kSixColumnFile);
    writeFile("b.aqh", kSixColumnFile);
    writeFile("c.aqh", kSixColumnFile);
    writeFile("B.txt", "kept\r\n", 0444);

    const Outcome outcome = RunConverter({dir()}, "/");

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "3 \".aqh\" files\nA.txt\n");
    EXPECT_EQ(outcome.err, "zorvane-convert: B.AQH: File access denied.\n");
    EXPECT_EQ(readFile("A.txt"), kSixColumnOutput);
    EXPECT_EQ(readFile("B.txt"), "kept\r\n");
    EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "c.aqh", "A.txt", "B.txt"}));
}

TEST_F(BatchConverter, MissingDirectory) {
    const Outcome outcome = RunConverter({pathOf("nowhere")}, "/");

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "zorvane-convert: File not found.\n");
}

TEST_F(BatchConverter, OptionsAndUsageErrors) {
    writeFile("a.aqh", kSixColumnFile);
    struct Case {
        Strings arguments;
        int exitStatus;
        std::string outStart;
        std::string errStart;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: zorvane-convert [DIRECTORY]\n", ""},
        {{"--version"}, 0, "zorvane-convert " ZORVANE_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "zorvane-convert: unrecognized option '--bogus'\n"},
        {{"-x"}, 2, "", "zorvane-convert: unrecognized option '-x'\n"},
        {{".", "."}, 2, "", "zorvane-convert: extra operand '.'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Outcome outcome = RunConverter(c.arguments, dir());

        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(outcome.err.substr(0, c.errStart.size()), c.errStart);
        if (c.outStart.empty()) {
            EXPECT_EQ(outcome.out, "");
        }
        if (c.errStart.empty()) {
            EXPECT_EQ(outcome.err, "");
        }
        // Nothing is converted when the command line is not a run.
        EXPECT_EQ(names(), Strings{"a.aqh"});
    }
}

TEST_F(BatchConverter, DirectoryAfterDoubleDashMayStartWithADash) {
    makeDirectory("-quotes");
    writeFile("-quotes/a.aqh", kSixColumnFile);

    const Outcome outcome = RunConverter({"--", "-quotes"}, dir());

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "1 \".aqh\" files\nA.txt\nNo errors found\n");
    EXPECT_EQ(readFile("-quotes/A.txt"), kSixColumnOutput);
}

}  // namespace
