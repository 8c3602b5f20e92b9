/*
 * Runs the converter as a process of its own on folders of quote files and checks its exit status,
 * its output streams and the files left behind. RunConverter starts it and waits for its end,
 * while a Converter object leaves it running so that a test can act on it part-way. WithFaultShim
 * asks for failures that a machine cannot be relied on to produce. A run not ended by a signal is
 * expected to exit with 0 when all went well, 1 when single files were faulty or left out, and 2
 * when it stopped or could not begin.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "access_control_list.h"
#include "converter_process.h"
#include "deep_folder.h"
#include "inode_flags.h"
#include "other_user.h"
#include "temporary_directory.h"

namespace {

using namespace zorvane::testing;

// Two quotes under a header, with Windows line ends. In the output the header is gone, each line
// starts with the file's name in capitals and a D, and 2001-03-15 has become 20010315; the prices
// and the volume pass through as written. The A in the expected text ties it to a file named
// a.aqh.
const std::string kSixColumnFile =
    "Date,Open,High,Low,Close,Volume\r\n"
    "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n"
    "2001-03-16,12.80,13.10,12.70,13.00,9800\r\n";
const std::string kSixColumnOutput =
    "A,D,20010315,12.50,13.00,12.10,12.80,10500\r\n"
    "A,D,20010316,12.80,13.10,12.70,13.00,9800\r\n";
// Saved with Unix line ends.
const std::string kFiveColumnFile = "Date,Open,High,Low,Close\n2001-03-15,1,2,3,4\n";
// Without a Volume column the line ends after the close, and the output has Windows line ends
// although the input had none.
const std::string kFiveColumnOutput = "B,D,20010315,1,2,3,4\r\n";
// No quotes at all is not a fault: the run succeeds and leaves an empty output.
const std::string kHeaderOnlyFile = "Date,Open,High,Low,Close,Volume\r\n";
// A quote without the header line above it, which the converter reports as faulty, writing no
// output for the file.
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
        // The whole listing is compared, so a leftover temporary or a vanished input fails here as
        // surely as a missing output.
        EXPECT_EQ(names(), Sorted({"a.aqh", "B.aqh", "c.AQH", "A.txt", "B.txt", "C.txt"}));
    }
    // A folder that takes new names but gives none up would keep the
    // temporary of an output that cannot be renamed into place: the first
    // output is refused before anything is written, as a read-only one is.
    void writeFilesForAppendOnlyFolder() {
        writeFile("a.aqh", kSixColumnFile);
        // The second file shows that the run stops at the first refusal: no B.txt may appear.
        writeFile("b.aqh", kSixColumnFile);
        writeFile("A.txt", "earlier\r\n");
    }
    void expectAppendOnlyFolderRefused(const Launch& launch) {
        const Outcome outcome = RunConverter(launch);

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "2 \".aqh\" files\n");
        EXPECT_EQ(outcome.err, "zorvane-convert: A.AQH: File access denied.\n");
        EXPECT_EQ(readFile("A.txt"), "earlier\r\n");
        EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "A.txt"}));
    }
};

const char kGoodRun[] =
    "3 \".aqh\" files\n"
    "A.txt\n"
    "B.txt\n"
    "C.txt\n"
    "No errors found\n";

// The folder given, or the one the converter is started in.
TEST_F(BatchConverter, ConvertsTheGivenOrTheWorkingDirectory) {
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given" : "working directory");
        // A fresh folder for each pass: otherwise the outputs of the first would satisfy the
        // checks of the second.
        TearDown();
        SetUp();
        writeGoodFiles();

        // Started in "/" when the folder is given, so that the argument alone can lead the
        // converter to the files.
        const Outcome outcome = given ? RunConverter({dir()}, "/") : RunConverter({}, dir());

        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, kGoodRun);
        EXPECT_EQ(outcome.err, "");
        expectGoodOutputs();
    }
}

// A faulty file costs only its own output. C after it is still converted, the closing line counts
// the faults, and the status is 1 rather than the 2 of a run that stopped.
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
    // The folder is named without the closing slash, however it was given, and in full even when
    // it was not given at all.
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

// B lies between two files that could be converted: A stays done, and C gets no output. The
// refusal has to come from the converter itself, since renaming a new file over a read-only one
// needs only a writable folder.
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

// The list names a user the mode says nothing of; both ways of reading the
// earlier output's attributes keep it.
TEST_F(BatchConverter, ReplacedOutputKeepsItsAccessControlList) {
    using namespace zorvane::testing;
    writeFile("a.aqh", kSixColumnFile);
    writeFile("A.txt", "earlier\r\n", 0640);
    const std::string acl = AclValue({{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                      {ACL_USER, ACL_READ | ACL_WRITE, 65534},
                                      {ACL_GROUP_OBJ, ACL_READ},
                                      {ACL_MASK, ACL_READ | ACL_WRITE},
                                      {ACL_OTHER, 0}});
    if (const auto why = SetAcl(pathOf("A.txt"), kAccessAcl, acl)) {
        GTEST_SKIP() << *why;
    }
    for (const bool listedInTheFolder : {true, false}) {
        SCOPED_TRACE(listedInTheFolder ? "listxattrat" : "through /proc, as before Linux 6.13");
        Launch launch{{dir()}, "/"};
        if (!listedInTheFolder) {
            launch.environment = WithFaultShim({"ZORVANE_SHIM_NO_LISTXATTRAT=1"});
        }
        // Emptied in place, the file keeps its list and mode, while the second pass cannot succeed
        // on the output of the first.
        ASSERT_EQ(::truncate(pathOf("A.txt").c_str(), 0), 0);

        const Outcome outcome = RunConverter(launch);

        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(readFile("A.txt"), kSixColumnOutput);
        EXPECT_EQ(AttributeOf(pathOf("A.txt"), kAccessAcl), acl);
        // Where a list has a mask, the group digit of the mode shows the mask and not the group's
        // own entry: read and write here, so the 0640 the file was made with reads as 0660.
        EXPECT_EQ(modeOf("A.txt"), 0660u);
        EXPECT_EQ(names(), Sorted({"a.aqh", "A.txt"}));
    }
}

// On any file system, through the shim; with unnamed temporaries and with
// named ones.
TEST_F(BatchConverter, AppendOnlyFolderStopsTheRunAndKeepsNoTemporary) {
    writeFilesForAppendOnlyFolder();
    // Both passes use the same files, as a refused run must leave the folder just as it found it.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        Launch launch{{dir()}, "/"};
        launch.environment =
            unnamed ? WithFaultShim({"ZORVANE_SHIM_APPEND_ONLY=1"})
                    : WithFaultShim({"ZORVANE_SHIM_APPEND_ONLY=1", "ZORVANE_SHIM_NO_TMPFILE=1"});
        expectAppendOnlyFolderRefused(launch);
    }
}

// The same with the folder's flag set by chattr +a, where it can be.
TEST_F(BatchConverter, ChattrAppendOnlyFolderStopsTheRunAndKeepsNoTemporary) {
    writeFilesForAppendOnlyFolder();
    const zorvane::testing::ScopedInodeFlags appendOnly(dir(), FS_APPEND_FL);
    // Setting the flag takes a privilege (CAP_LINUX_IMMUTABLE) and a file system that keeps such
    // flags, so the test is skipped where it fails.
    if (appendOnly.failure()) {
        GTEST_SKIP() << *appendOnly.failure();
    }
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        Launch launch{{dir()}, "/"};
        if (!unnamed) {
            launch.environment = WithFaultShim({"ZORVANE_SHIM_NO_TMPFILE=1"});
        }
        expectAppendOnlyFolderRefused(launch);
    }
}

TEST_F(BatchConverter, OptionsAndUsageErrors) {
    writeFile("a.aqh", kSixColumnFile);
    struct Case {
        Strings arguments;
        int exitStatus;
        std::string outStart;
        std::string errStart;
    };
    // Control characters in a bad option are shown as "?", so the escape and the bell in the sixth
    // case do not reach the terminal. The last case shows that an option counts after a directory
    // too. Only the start of each text is given, as the help goes on after its first line.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: zorvane-convert [OPTION]... [DIRECTORY]\n", ""},
        {{"--version"}, 0, "zorvane-convert " ZORVANE_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "zorvane-convert: unrecognized option '--bogus'\n"},
        {{"-x"}, 2, "", "zorvane-convert: unrecognized option '-x'\n"},
        {{".", "."}, 2, "", "zorvane-convert: extra operand '.'\n"},
        {{"--\x1b]0;pwned\a"}, 2, "", "zorvane-convert: unrecognized option '--?]0;pwned?'\n"},
        {{".", "--version"}, 0, "zorvane-convert " ZORVANE_VERSION "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Outcome outcome = RunConverter(c.arguments, dir());

        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(outcome.err.substr(0, c.errStart.size()), c.errStart);
        // An empty start matches any text in the comparison above, so a stream that must stay
        // silent is checked on its own.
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

TEST_F(BatchConverter, FolderErrorsNameTheFolder) {
    writeFile("file", "");
    makeDirectory("sub");
    struct Case {
        const char* what;
        std::string given;
        std::string named;
        const char* message;
    };
    // A relative name is reported as a full path under the working folder. The 5000 letters are
    // past Linux's limits both for one name (255 bytes) and for a path (4096), and count as an
    // invalid name rather than a missing folder.
    const Case cases[] = {
        {"missing", pathOf("nowhere"), pathOf("nowhere"), "File not found."},
        {"missing, given relative", "nowhere", pathOf("nowhere"), "File not found."},
        {"a file", pathOf("file"), pathOf("file"), "Invalid filename."},
        {"over-long", std::string(5000, 'x'), pathOf(std::string(5000, 'x')), "Invalid filename."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = RunConverter({c.given}, dir());

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "zorvane-convert: " + c.named + ": " + c.message + "\n");
    }
}

TEST_F(BatchConverter, UnreadableFolderIsNamed) {
    const auto user = zorvane::testing::OrdinaryUserToBecome();
    if (!user) {
        GTEST_SKIP() << zorvane::testing::kNeedsRoot;
    }
    makeDirectory("locked");
    writeFile("locked/a.aqh", kSixColumnFile);
    // The other user must be able to pass through the temporary folder, or the refusal could come
    // from there instead of from "locked".
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(pathOf("locked").c_str(), 0311), 0);  // searchable, not readable

    Launch launch{{pathOf("locked")}, "/"};
    launch.user = user;
    const Outcome outcome = RunConverter(launch);

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, "zorvane-convert: " + pathOf("locked") + ": File access denied.\n");
}

// A working folder that is gone counts as missing, not as a folder without quote files, and the
// message still gives the path it had.
TEST_F(BatchConverter, DeletedWorkingFolderIsNamedByItsPath) {
    makeDirectory("gone");
    Launch launch{{}, pathOf("gone")};
    launch.deleteWorkingDirectory = true;

    const Outcome outcome = RunConverter(launch);

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "zorvane-convert: " + pathOf("gone") + ": File not found.\n");
}

// No single call can name a folder deeper than PATH_MAX, yet every file in
// it opens relative to it. Messages name it in full.
TEST_F(BatchConverter, FolderDeeperThanPathMaxIsConverted) {
    const zorvane::testing::DeepFolder deep(dir());
    deep.write("a.aqh", kSixColumnFile);
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "given relative" : "given absolute");
        const Outcome outcome = relative ? RunConverter({deep.relativePath()}, dir())
                                         : RunConverter({deep.path()}, "/");

        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, "1 \".aqh\" files\nA.txt\nNo errors found\n");
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(deep.read("A.txt"), kSixColumnOutput);
        EXPECT_EQ(deep.names(), Sorted({"a.aqh", "A.txt"}));
    }
    const zorvane::testing::DeepFolder empty(dir(), std::string(200, 'e'));
    struct Case {
        std::string given;
        std::string err;
    };
    const Case cases[] = {
        {empty.path(),
         "In Zorvane`s directory \"" + empty.path() + "\" there are no \".aqh\" files."},
        {deep.path() + "/nowhere", deep.path() + "/nowhere: File not found."},
    };
    for (const Case& c : cases) {
        // Cut short, as the full message holds a path of more than 4096 bytes.
        SCOPED_TRACE(c.err.substr(0, 20));
        const Outcome outcome = RunConverter({c.given}, "/");

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err, "zorvane-convert: " + c.err + "\n");
    }
}

// "link/.." is the folder above the link's target, as for every other tool.
TEST_F(BatchConverter, FolderThroughALinkIsResolvedLikeTheSystemDoes) {
    makeDirectory("here");
    makeDirectory("other");
    makeDirectory("other/sub");
    writeFile("here/h.aqh", kSixColumnFile);
    writeFile("other/a.aqh", kSixColumnFile);
    // A link's relative target counts from the folder the link lies in, so this leads to
    // other/sub, and link/.. is "other". Tidying the text alone would turn link/.. into "here" and
    // convert h.aqh instead, which the last check rules out.
    ASSERT_EQ(::symlink("../other/sub", pathOf("here/link").c_str()), 0);

    const Outcome outcome = RunConverter({"link/.."}, pathOf("here"));

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "1 \".aqh\" files\nA.txt\nNo errors found\n");
    EXPECT_EQ(readFile("other/A.txt"), kSixColumnOutput);
    EXPECT_FALSE(exists("here/H.txt"));
}

TEST_F(BatchConverter, FailureToPrintIsAnError) {
    writeGoodFiles();
    struct Case {
        const char* what;
        StandardOutput standardOutput;
        const char* err;
    };
    // Error 9 is Linux's EBADF, for a descriptor that is not open. A closed standard output leaves
    // descriptor 1 free, and the system gives the lowest free number to the next file opened, so
    // printed text could end up in an output file; comparing the outputs in full would show it.
    const Case cases[] = {
        {"disk full", StandardOutput::DiskFull, "zorvane-convert: standard output: Disk full.\n"},
        {"closed", StandardOutput::Closed, "zorvane-convert: standard output: I/O error 9.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch{{dir()}, "/"};
        launch.standardOutput = c.standardOutput;

        const Outcome outcome = RunConverter(launch);

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err, c.err);
        // What the converter could not print never went into a file.
        expectGoodOutputs();
    }
}

TEST_F(BatchConverter, UnexpectedFailureIsReportedInPlainWords) {
    writeGoodFiles();
    Launch launch{{dir()}, "/"};
    launch.environment = WithFaultShim({"ZORVANE_SHIM_NO_MEMORY=1"});

    const Outcome outcome = RunConverter(launch);

    EXPECT_EQ(outcome.exitStatus, 2);
    // No single file is to blame, so the message names the folder.
    EXPECT_EQ(outcome.err, "zorvane-convert: " + dir() + ": Out of memory.\n");
}

// A machine that lets the program start no thread gets the same files,
// written on the one thread it has.
TEST_F(BatchConverter, ConvertsOnOneThreadWhereNoOtherCanStart) {
    writeGoodFiles();
    Launch launch{{dir()}, "/"};
    launch.environment = WithFaultShim({"ZORVANE_SHIM_NO_THREADS=1"});

    const Outcome outcome = RunConverter(launch);

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // Doing without more threads is no fault, so nothing is said of it.
    EXPECT_EQ(outcome.err, "");
    expectGoodOutputs();
}

// Both names give A.txt. The one in capitals wins, and the different quotes in the other show
// which of them was written. The file left out counts as an error, so the status is 1, but it is
// explained on standard error rather than listed as faulty.
TEST_F(BatchConverter, SecondFileOfTheSameOutputNameIsNotConverted) {
    writeFile("A.aqh", kSixColumnFile);
    writeFile("a.aqh", "Date,Open,High,Low,Close\r\n2009-09-09,9,9,9,9\r\n");

    const Outcome outcome = RunConverter({dir()}, "/");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "2 \".aqh\" files\nA.txt\nErrors in 1 files\n");
    EXPECT_EQ(outcome.err, "zorvane-convert: a.aqh: same output file as A.aqh; not converted\n");
    EXPECT_EQ(readFile("A.txt"), kSixColumnOutput);
}

TEST_F(BatchConverter, OutputFolderTakesTheOutputs) {
    writeGoodFiles();
    makeDirectory("out");
    for (const char* option : {"-o", "--output"}) {
        SCOPED_TRACE(option);
        const Outcome outcome = RunConverter({option, "out", "."}, dir());

        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, kGoodRun);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(readFile("out/A.txt"), kSixColumnOutput);
        EXPECT_EQ(readFile("out/B.txt"), kFiveColumnOutput);
        EXPECT_EQ(readFile("out/C.txt"), "");
        // Nothing may appear beside the quote files once an output folder is given.
        EXPECT_EQ(names(), Sorted({"a.aqh", "B.aqh", "c.AQH", "out"}));
    }
}

TEST_F(BatchConverter, OutputFolderThatCannotTakeTheOutputsIsNamed) {
    writeFile("a.aqh", kSixColumnFile);
    writeFile("file", "");
    makeDirectory("locked");
    struct Case {
        const char* what;
        std::string given;
        std::string named;
        const char* message;
        bool asOrdinaryUser;
    };
    const Case cases[] = {
        {"missing, given relative", "nowhere", pathOf("nowhere"), "File not found", false},
        {"a file", pathOf("file"), pathOf("file"), "Invalid filename", false},
        {"not writable", pathOf("locked"), pathOf("locked"), "File access denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch{{"-o", c.given, dir()}, dir()};
        if (c.asOrdinaryUser) {
            launch.user = OrdinaryUserToBecome();
            if (!launch.user) {
                continue;  // root may write any folder; only another user is refused
            }
            ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
            // Mode 0555 lets the folder be opened and listed but takes no new files, so only a
            // check for writing can find it out.
            ASSERT_EQ(::chmod(pathOf("locked").c_str(), 0555), 0);
        }
        // The plain run must come first: the second pass adds --watch to the same argument list.
        // Watching must not turn the error into a wait, and both passes refuse before printing the
        // line that counts the files.
        for (const bool watch : {false, true}) {
            SCOPED_TRACE(watch ? "watching" : "once");
            if (watch) {
                launch.arguments.insert(launch.arguments.begin(), "--watch");
            }
            const Outcome outcome = RunConverter(launch);

            EXPECT_EQ(outcome.exitStatus, 2);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, "zorvane-convert: " + c.named + ": " + c.message + ".\n");
            EXPECT_EQ(names(), Sorted({"a.aqh", "file", "locked"}));
        }
    }
}

// Names are capitalised first and then put into the shell's $'...' form, where the escape
// character reads \033 and tab and line feed read \t and \n. The third file's output is read-only,
// which stops the run with 2 although the fault in the second alone would have given 1.
TEST_F(BatchConverter, ControlCharactersInNamesAreShownQuoted) {
    writeFile("a\033[31mb.aqh", kSixColumnFile);
    writeFile("new\nline.aqh", kFaultyFile);
    writeFile("x\ty.aqh", kSixColumnFile);
    writeFile("X\tY.txt", "kept\r\n", 0444);

    const Outcome outcome = RunConverter({dir()}, "/");

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out,
              "3 \".aqh\" files\n"
              "$'A\\033[31MB.txt'\n"
              "faulty: $'NEW\\nLINE.AQH'\n");
    EXPECT_EQ(outcome.err, "zorvane-convert: $'X\\tY.AQH': File access denied.\n");
}

// The FIFO is held open until the converter has ended. Linux opens one for reading and writing at
// once, without waiting for another side, and as long as this writer exists a reader sees no end
// of file. A converter that read it would hang, so finishing at all is part of the check.
TEST_F(BatchConverter, FifoIsRefusedInsteadOfWaitedFor) {
    writeFile("a.aqh", kSixColumnFile);
    ASSERT_EQ(::mkfifo(pathOf("b.aqh").c_str(), 0644), 0);
    // A writer that never writes: reading would wait for it forever.
    const int writer = ::open(pathOf("b.aqh").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    const Outcome outcome = RunConverter({dir()}, "/");
    ::close(writer);

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "2 \".aqh\" files\nA.txt\n");
    EXPECT_EQ(outcome.err, "zorvane-convert: B.AQH: File access denied.\n");
}

// A run over a file big enough, read slowly enough, to be caught part-way,
// on a file system without unnamed temporary files.
class InterruptedConverter : public BatchConverter {
protected:
    // The base class goes first, as the files are written into the folder it sets up. The input
    // comes to 33 + 60000 x 42 = 2,520,033 bytes, and the earlier BIG.txt is what an interrupted
    // run must leave standing.
    void SetUp() override {
        BatchConverter::SetUp();
        std::string quotes = "Date,Open,High,Low,Close,Volume\r\n";
        for (int i = 0; i < 60000; ++i) {
            quotes += "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n";
        }
        writeFile("big.aqh", quotes);  // ten reads of the converter's buffer
        writeFile("BIG.txt", "earlier\r\n");
    }

    // Named temporaries can be seen in the folder listing, which awaitTemporary relies on, and the
    // delay on reading leaves time to act before the run ends.
    Launch slowLaunch() const {
        Launch launch{{dir()}, "/"};
        launch.environment =
            WithFaultShim({"ZORVANE_SHIM_NO_TMPFILE=1", "ZORVANE_SHIM_SLOW_READ_MS=200"});
        return launch;
    }

    // Whether `folder` (the quote folder by default) holds a temporary.
    bool temporaryPresent(const std::string& folder = {}) const {
        // A folder that cannot be opened counts as one without a temporary: the error goes into
        // `ignored` and the loop has nothing to visit.
        std::error_code ignored;
        for (const auto& file :
             std::filesystem::directory_iterator(folder.empty() ? dir() : folder, ignored)) {
            if (file.path().filename().string().rfind(".zorvane-", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // Waits until the converter writes its temporary into `folder`.
    bool awaitTemporary(const std::string& folder = {}) const {
        // 500 rounds of 10 ms give the converter about five seconds; after that the caller's check
        // fails instead of the test hanging.
        for (int i = 0; i < 500; ++i) {
            if (temporaryPresent(folder)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Past a file-size limit the write fails and is reported like a full disk,
// where the limit's signal used to kill the converter without a word and,
// on file systems without unnamed files, leave its temporary behind.
TEST_F(InterruptedConverter, FileSizeLimitIsAnErrorThatKeepsTheOldOutput) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        Launch launch{{dir()}, "/"};
        if (named) {
            launch.environment = WithFaultShim({"ZORVANE_SHIM_NO_TMPFILE=1"});
        }
        // The limit is 65,536 bytes, and the output would take 60000 x 46 = 2,760,000, so it is
        // crossed part-way. Linux answers with SIGXFSZ, which kills by default; only a program
        // that ignores or catches it sees the write fail.
        launch.fileSizeLimit = 64 * 1024;

        const Outcome outcome = RunConverter(launch);

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err, "zorvane-convert: BIG.AQH: Disk full.\n");
        EXPECT_EQ(readFile("BIG.txt"), "earlier\r\n");
        EXPECT_EQ(names(), Sorted({"BIG.txt", "big.aqh"}));
    }
}

TEST_F(InterruptedConverter, SignalPartWayKeepsTheOldOutputAndLeavesNoTemporary) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Converter converter(slowLaunch());
        // A signal sent before the temporary exists would prove nothing, as there would be nothing
        // to clean up.
        ASSERT_TRUE(awaitTemporary());

        ASSERT_EQ(::kill(converter.pid(), signal), 0);
        const Outcome outcome = converter.finish();

        // Ended by the signal, as a shell expects (status 130 for Ctrl-C).
        EXPECT_EQ(outcome.signal, signal);
        if (signal == SIGINT) {  // stopped, not killed: what was printed is out
            // The output's name is missing here because it is printed only once the file is
            // finished.
            EXPECT_EQ(outcome.out, "1 \".aqh\" files\n");
        }
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(readFile("BIG.txt"), "earlier\r\n");
        EXPECT_EQ(names(), Sorted({"big.aqh", "BIG.txt"}));
    }
}

// An editor saving the input in place while it converts truncates it and
// writes it anew: the run stops on it as on any I/O error, and the old
// output stays. Lines appended meanwhile are converted with the rest.
TEST_F(InterruptedConverter, InputWrittenWhileItConvertsStopsTheRun) {
    // `flags` decides how the test writes into the same file the converter is reading: O_TRUNC
    // empties it first, O_APPEND adds at its end. `stops` tells whether the run must give up.
    struct Case {
        const char* what;
        int flags;
        std::string bytes;
        bool stops;
    };
    const Case cases[] = {
        {"saved shorter in place", O_TRUNC, kSixColumnFile, true},
        {"appended to", O_APPEND, "2009-09-09,1,2,3,4,5\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves big.aqh cut down to two quotes, so the second needs fresh files.
        TearDown();
        SetUp();
        Converter converter(slowLaunch());
        ASSERT_TRUE(awaitTemporary());  // the first output is out: part-way

        const int fd = ::open(pathOf("big.aqh").c_str(), O_WRONLY | O_CLOEXEC | c.flags);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        ::close(fd);
        const Outcome outcome = converter.finish();

        EXPECT_EQ(outcome.signal, 0);
        if (c.stops) {
            EXPECT_EQ(outcome.exitStatus, 2);
            EXPECT_EQ(outcome.out, "1 \".aqh\" files\n");
            EXPECT_EQ(outcome.err, "zorvane-convert: BIG.AQH: File changed while it was read.\n");
            // A torn output would fill the screen.
            EXPECT_EQ(readFile("BIG.txt").substr(0, 100), "earlier\r\n");
        } else {
            EXPECT_EQ(outcome.exitStatus, 0);
            EXPECT_EQ(outcome.out, "1 \".aqh\" files\nBIG.txt\nNo errors found\n");
            EXPECT_EQ(outcome.err, "");
            const std::string output = readFile("BIG.txt");
            // Each of the 60000 lines grows from 42 to 46 bytes: "BIG,D," adds six and the date
            // loses two dashes. The appended quote makes 26 more, 2,760,026 in all, so a lost or
            // doubled line would show.
            EXPECT_EQ(output.size(), 60000 * 46 + 26);
            EXPECT_TRUE(output.ends_with("BIG,D,20090909,1,2,3,4,5\r\n"));
        }
        EXPECT_EQ(names(), Sorted({"big.aqh", "BIG.txt"}));
    }
}

// With an output folder the temporary is there, and a signal leaves none
// in either folder.
TEST_F(InterruptedConverter, SignalPartWayWithAnOutputFolderLeavesNoTemporary) {
    makeDirectory("out");
    writeFile("out/BIG.txt", "earlier\r\n");
    Launch launch = slowLaunch();
    launch.arguments = {"-o", pathOf("out"), dir()};
    Converter converter(launch);
    ASSERT_TRUE(awaitTemporary(pathOf("out")));
    // The temporary has to lie in the output folder, as a rename cannot cross from one file system
    // to another.
    EXPECT_FALSE(temporaryPresent());

    ASSERT_EQ(::kill(converter.pid(), SIGTERM), 0);
    const Outcome outcome = converter.finish();

    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_EQ(readFile("out/BIG.txt"), "earlier\r\n");
    EXPECT_FALSE(temporaryPresent(pathOf("out")));
    EXPECT_EQ(names(), Sorted({"big.aqh", "BIG.txt", "out"}));
}

// The same with an output folder: the temporary was there, and is gone.
TEST_F(InterruptedConverter, FileSizeLimitWithAnOutputFolderLeavesNoTemporary) {
    makeDirectory("out");
    writeFile("out/BIG.txt", "earlier\r\n");
    Launch launch{{"--output", pathOf("out"), dir()}, "/"};
    launch.environment = WithFaultShim({"ZORVANE_SHIM_NO_TMPFILE=1"});
    launch.fileSizeLimit = 64 * 1024;

    const Outcome outcome = RunConverter(launch);

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, "zorvane-convert: BIG.AQH: Disk full.\n");
    EXPECT_EQ(readFile("out/BIG.txt"), "earlier\r\n");
    EXPECT_FALSE(temporaryPresent(pathOf("out")));
    EXPECT_EQ(names(), Sorted({"BIG.txt", "big.aqh", "out"}));
}

bool TerminalsAvailable() {
    // O_NOCTTY keeps the probe from becoming the test's controlling terminal. Opening the master
    // is not enough: its other side can be used only after grantpt and unlockpt succeed.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        return false;
    }
    const bool available = ::grantpt(master) == 0 && ::unlockpt(master) == 0;
    ::close(master);
    return available;
}

TEST_F(InterruptedConverter, ProgressIsShownOnATerminalOnly) {
    if (!TerminalsAvailable()) {
        GTEST_SKIP() << "needs a pseudo-terminal (/dev/ptmx), which this machine does not offer";
    }
    {
        SCOPED_TRACE("terminal");
        Launch launch = slowLaunch();
        launch.errorOnTerminal = true;
        const Outcome outcome = RunConverter(launch);

        EXPECT_EQ(outcome.exitStatus, 0);
        // The two pieces are looked for apart, since the percentage between them changes as the
        // run goes on. The carriage return takes the cursor back to the start of the line, so each
        // drawing covers the one before.
        EXPECT_NE(outcome.err.find("\r1/1  "), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("%  BIG.AQH"), std::string::npos) << outcome.err;
        // The line is wiped before the report goes on.
        EXPECT_EQ(outcome.err.back(), '\r');
    }
    {
        SCOPED_TRACE("redirected");
        const Outcome outcome = RunConverter(slowLaunch());

        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(names(), Sorted({"big.aqh", "BIG.txt"}));
}

// The rules a file's owner sets hold for every user who runs the converter.
TEST_F(BatchConverter, OwnershipOfOutputsAsUsersMeetIt) {
    const auto user = zorvane::testing::OrdinaryUserToBecome();
    if (!user) {
        GTEST_SKIP() << zorvane::testing::kNeedsRoot;
    }
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    // The user owns the folder and so could replace any file in it by renaming; the refusal over
    // B.txt must come from the converter respecting root's file.
    ASSERT_EQ(::chown(dir().c_str(), user->uid, user->gid), 0);
    writeFile("a.aqh", kSixColumnFile);
    writeFile("b.aqh", kSixColumnFile);
    writeFile("A.txt", "the user's\r\n", 0664);
    ASSERT_EQ(::chown(pathOf("A.txt").c_str(), user->uid, user->gid), 0);
    writeFile("B.txt", "root's\r\n", 0644);

    {
        SCOPED_TRACE("an ordinary user may not replace root's file");
        Launch launch{{dir()}, "/"};
        launch.user = user;
        const Outcome outcome = RunConverter(launch);

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err, "zorvane-convert: B.AQH: File access denied.\n");
        EXPECT_EQ(readFile("B.txt"), "root's\r\n");
    }
    {
        SCOPED_TRACE("root keeps the user's file the user's");
        const Outcome outcome = RunConverter({dir()}, "/");

        EXPECT_EQ(outcome.exitStatus, 0);
        struct stat status;
        ASSERT_EQ(::stat(pathOf("A.txt").c_str(), &status), 0);
        // A file newly made by root belongs to root, so the replacement has to be handed over to
        // the earlier owner and group.
        EXPECT_EQ(status.st_uid, user->uid);
        EXPECT_EQ(status.st_gid, user->gid);
        EXPECT_EQ(readFile("A.txt"), kSixColumnOutput);
    }
}

}  // namespace
