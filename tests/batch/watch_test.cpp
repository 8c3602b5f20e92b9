// zorvane-convert --watch as a service runs it: a real process watching a
// temporary folder while the test writes, moves and removes files there.
// Every wait is for what the converter does, with a generous deadline.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "converter_process.h"
#include "temporary_directory.h"

namespace {

using namespace zorvane::testing;

const std::string kHeader = "Date,Open,High,Low,Close,Volume\r\n";
const std::string kLine1 = "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n";
const std::string kLine2 = "2001-03-16,12.80,13.10,12.70,13.00,9800\r\n";
std::string Output(const std::string& stem, const std::string& line) {
    return stem + ",D," + line.substr(0, 4) + line.substr(5, 2) + line.substr(8);
}
const std::string kFaultyFile = "2001-03-15,1,2,3,4\r\n";

// Polls `condition` until it holds or the deadline passes.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Watch : public TemporaryDirectoryTest {
protected:
    // The content of `name`, or "(missing)".
    std::string contentOf(const std::string& name) const {
        return exists(name) ? readFile(name) : "(missing)";
    }
    bool outputIs(const std::string& name, const std::string& content) const {
        return Eventually([&] { return contentOf(name) == content; });
    }

    // Appends `bytes` to `name` in one open and close, as an editor's or a
    // download's separate writes do.
    void append(const std::string& name, const std::string& bytes) const {
        const int fd =
            ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_EQ(::close(fd), 0);
    }

    // Written elsewhere in the same file system, then moved into `folder`.
    void moveIn(const std::string& name, const std::string& bytes) const {
        const std::string staging = pathOf(".staging");
        std::filesystem::create_directories(staging);
        writeFile(".staging/" + name, bytes);
        std::filesystem::rename(staging + "/" + name, pathOf(name));
    }

    bool noTemporaries() const {
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir())) {
            if (file.path().filename().string().rfind(".zorvane-", 0) == 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(Watch, FirstRunAsUsualThenEachFileWhenWhole) {
    writeFile("a.aqh", kHeader + kLine1);
    writeFile("b.aqh", kFaultyFile);
    Converter converter(Launch{{"--watch", dir()}, "/"});
    const char kFirstRun[] =
        "2 \".aqh\" files\n"
        "A.txt\n"
        "faulty: B.AQH\n"
        "Errors in 1 files\n";
    ASSERT_TRUE(Eventually([&] { return converter.outputSoFar() == kFirstRun; }))
        << converter.outputSoFar();

    {
        SCOPED_TRACE("written in three opens");
        append("m.aqh", kHeader);
        append("m.aqh", kLine1);
        append("m.aqh", kLine2);
        EXPECT_TRUE(outputIs("M.txt", Output("M", kLine1) + Output("M", kLine2)))
            << contentOf("M.txt");
    }
    {
        SCOPED_TRACE("open and whole, but not closed yet");
        const int open = ::open(pathOf("w.aqh").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(open, 0);
        const std::string whole = kHeader + kLine1;
        ASSERT_EQ(::write(open, whole.data(), whole.size()), ssize_t(whole.size()));
        // Events come in order: once a file written after it is converted,
        // a conversion on the creation or the write would have shown.
        append("later.aqh", kHeader + kLine2);
        EXPECT_TRUE(outputIs("LATER.txt", Output("LATER", kLine2)));
        EXPECT_FALSE(exists("W.txt"));
        ASSERT_EQ(::close(open), 0);
        EXPECT_TRUE(outputIs("W.txt", Output("W", kLine1)));
    }
    {
        SCOPED_TRACE("moved in");
        moveIn("n.aqh", kHeader + kLine2);
        EXPECT_TRUE(outputIs("N.txt", Output("N", kLine2)));
    }
    {
        SCOPED_TRACE("faulty");
        append("f.aqh", kFaultyFile);
        EXPECT_TRUE(
            Eventually([&] { return Contains(converter.outputSoFar(), "faulty: F.AQH\n"); }));
        EXPECT_FALSE(exists("F.txt"));
    }
    {
        SCOPED_TRACE("removed: its output stays");
        ASSERT_EQ(::unlink(pathOf("n.aqh").c_str()), 0);
        append("z.aqh", kHeader + kLine1);  // to know the removal was read
        EXPECT_TRUE(outputIs("Z.txt", Output("Z", kLine1)));
        EXPECT_EQ(contentOf("N.txt"), Output("N", kLine2));
    }

    ASSERT_EQ(::kill(converter.pid(), SIGTERM), 0);
    const Outcome outcome = converter.finish();

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.substr(0, sizeof kFirstRun - 1), kFirstRun);
    for (const char* line : {"M.txt\n", "LATER.txt\n", "W.txt\n", "N.txt\n", "Z.txt\n"}) {
        EXPECT_TRUE(Contains(outcome.out, line)) << line;
    }
    EXPECT_TRUE(noTemporaries());
}

// Of two files whose names differ in case only, the one the listing puts
// first writes the output, whichever of them was written last.
TEST_F(Watch, FileOfAnotherFilesOutputNameIsReportedAndNotConverted) {
    struct Case {
        const char* first;
        const char* second;
        const char* winner;
    };
    const Case cases[] = {
        {"A.aqh", "a.aqh", "A.aqh"},
        {"a.aqh", "A.aqh", "A.aqh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        TearDown();
        SetUp();
        const std::string firstLine = std::string(c.first) == c.winner ? kLine1 : kLine2;
        const std::string secondLine = firstLine == kLine1 ? kLine2 : kLine1;
        writeFile(c.first, kHeader + firstLine);
        Converter converter(Launch{{"--watch", dir()}, "/"});
        ASSERT_TRUE(Eventually([&] { return Contains(converter.outputSoFar(), "No errors"); }));

        append(c.second, kHeader + secondLine);
        const std::string loser = std::string(c.winner) == c.first ? c.second : c.first;
        const std::string report =
            "zorvane-convert: " + loser + ": same output file as " + c.winner + "; not converted\n";
        EXPECT_TRUE(Eventually([&] { return converter.errorSoFar() == report; }))
            << converter.errorSoFar();
        EXPECT_EQ(contentOf("A.txt"), Output("A", kLine1));

        ASSERT_EQ(::kill(converter.pid(), SIGINT), 0);
        EXPECT_EQ(converter.finish().exitStatus, 0);
    }
}

TEST_F(Watch, ErrorOfOneFileIsReportedAndTheWatchGoesOn) {
    // Started on a folder without quote files, which may come yet.
    writeFile("X.txt", "kept\r\n", 0444);
    Converter converter(Launch{{"--watch", "."}, dir()});
    const std::string noFiles =
        "zorvane-convert: In Zorvane`s directory \"" + dir() + "\" there are no \".aqh\" files.\n";
    ASSERT_TRUE(Eventually([&] { return converter.errorSoFar() == noFiles; }));

    append("x.aqh", kHeader + kLine1);
    EXPECT_TRUE(Eventually([&] {
        return converter.errorSoFar() == noFiles + "zorvane-convert: X.AQH: File access denied.\n";
    })) << converter.errorSoFar();
    append("y.aqh", kHeader + kLine1);
    EXPECT_TRUE(outputIs("Y.txt", Output("Y", kLine1)));

    ASSERT_EQ(::kill(converter.pid(), SIGTERM), 0);
    const Outcome outcome = converter.finish();
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "Y.txt\n");
    EXPECT_EQ(contentOf("X.txt"), "kept\r\n");
}

// Outputs into an output folder, and into the watched folder when that is
// the output folder given.
TEST_F(Watch, OutputFolderTakesTheOutputs) {
    struct Case {
        const char* what;
        const char* outputFolder;
        const char* output;
        Strings names;  // in the watched folder
    };
    const Case cases[] = {
        {"another folder", "out", "out/A.txt", {"a.aqh", "out"}},
        {"the watched folder, by another path", "out/..", "A.txt", {"A.txt", "a.aqh", "out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        makeDirectory("out");
        Converter converter(Launch{{"--watch", "-o", c.outputFolder, "."}, dir()});
        ASSERT_TRUE(Eventually([&] { return !converter.errorSoFar().empty(); }));  // no files yet

        append("a.aqh", kHeader + kLine1);
        EXPECT_TRUE(outputIs(c.output, Output("A", kLine1)));

        ASSERT_EQ(::kill(converter.pid(), SIGTERM), 0);
        const Outcome outcome = converter.finish();
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, "A.txt\n");
        EXPECT_EQ(names(), Sorted(c.names));
    }
}

// The folder going ends the watch, naming it, with status 2; an output
// folder too.
TEST_F(Watch, FolderThatGoesEndsTheWatch) {
    struct Case {
        const char* what;
        std::function<void(const std::string& root)> action;  // root: the test's folder
        std::string named;
        const char* message;
    };
    const Case cases[] = {
        {"deleted", [](const std::string& root) { std::filesystem::remove_all(root + "/quotes"); },
         "quotes", "The folder was deleted"},
        {"moved",
         [](const std::string& root) {
             std::filesystem::rename(root + "/quotes", root + "/elsewhere");
         },
         "quotes", "The folder was moved away"},
        {"output folder deleted",
         [](const std::string& root) { std::filesystem::remove_all(root + "/out"); }, "out",
         "The folder was deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        makeDirectory("quotes");
        makeDirectory("out");
        writeFile("quotes/a.aqh", kHeader + kLine1);
        Converter converter(Launch{{"--watch", "-o", pathOf("out"), pathOf("quotes")}, "/"});
        ASSERT_TRUE(outputIs("out/A.txt", Output("A", kLine1)));
        ASSERT_TRUE(Eventually([&] { return Contains(converter.outputSoFar(), "No errors"); }));

        c.action(dir());
        const Outcome outcome = converter.finish();

        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err, "zorvane-convert: " + pathOf(c.named) + ": " + c.message + ".\n");
    }
}

// Stopped while a file converts: status 0, the file's old output kept and
// no temporary left, on a file system with or without unnamed files.
TEST_F(Watch, SignalPartWayKeepsTheOldOutput) {
    std::string quotes = kHeader;
    for (int i = 0; i < 60000; ++i) {
        quotes += kLine1;
    }
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TearDown();
        SetUp();
        makeDirectory("out");
        writeFile("out/BIG.txt", "earlier\r\n");
        Launch launch{{"--watch", "--output=out", "."}, dir()};
        launch.environment =
            WithFaultShim({"ZORVANE_SHIM_NO_TMPFILE=1", "ZORVANE_SHIM_SLOW_READ_MS=200"});
        Converter converter(launch);
        ASSERT_TRUE(Eventually([&] { return !converter.errorSoFar().empty(); }));  // no files yet

        moveIn("big.aqh", quotes);
        ASSERT_TRUE(Eventually([&] { return !noTemporaries(); }));
        ASSERT_EQ(::kill(converter.pid(), signal), 0);
        const Outcome outcome = converter.finish();

        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(contentOf("out/BIG.txt"), "earlier\r\n");
        EXPECT_TRUE(noTemporaries());
    }
}

}  // namespace
