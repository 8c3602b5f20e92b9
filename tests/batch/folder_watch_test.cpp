// The watch driven by a script of events instead of the kernel's, for what
// the kernel does only under load: an overflowing queue, which must lead to
// a rescan that loses no file.
#include "folder_watch.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "temporary_directory.h"

namespace zorvane {
namespace {

using testing::Sorted;
using Strings = std::vector<std::string>;

// Hands out one batch of events per read; once they are all out, waiting
// stops the watch.
class ScriptedEvents final : public FolderEvents {
public:
    ScriptedEvents(std::deque<std::vector<FolderEvent>> batches, StopFlag& stop)
        : batches_(std::move(batches)), stop_(stop) {}

    void wait() override {
        if (batches_.empty()) {
            stop_.request();
        }
    }
    void read(std::vector<FolderEvent>& events) override {
        if (!batches_.empty()) {
            events.insert(events.end(), batches_.front().begin(), batches_.front().end());
            batches_.pop_front();
        }
    }

private:
    std::deque<std::vector<FolderEvent>> batches_;
    StopFlag& stop_;
};

class RecordingViews final : public WatchViews {
public:
    Strings outputs;
    Strings faulty;
    Strings errors;

    void startRun(const std::vector<QuoteEntry>&) override {}
    void reportError(const IoError& error) override {
        errors.push_back(error.file() + ": " + error.what());
    }
    void flush() override {}
    void clearForRun() override {}
    void appendErrorFile(const std::string& entryName) override { faulty.push_back(entryName); }
    void setStatus(const std::string&) override {}
    void showResults(const std::string&, OutputLineIndex) override {}
    bool showsResults() const override { return false; }
    void appendOutputFile(const std::string& outputName) override { outputs.push_back(outputName); }
    void setProgress(const std::string&) override {}
    bool pause(std::chrono::milliseconds) override { return true; }
};

const std::string kQuotes = "Date,Open,High,Low,Close\r\n2001-03-15,1,2,3,4\r\n";
std::string Converted(const std::string& stem) {
    return stem + ",D,20010315,1,2,3,4\r\n";
}

class FolderWatchTest : public testing::TemporaryDirectoryTest {
protected:
    // Runs the watch over the script; returns the folder error it ended with, if any.
    std::optional<IoError> watch(std::deque<std::vector<FolderEvent>> script,
                                 const std::string& outputFolder = {}) {
        ScriptedEvents events(std::move(script), stop);
        FolderWatch folderWatch(dir(), outputFolder, events, views, stop);
        return folderWatch.watch();
    }

    // Sets the time `name` was last written, `secondsAgo` before now; its
    // change time becomes now, as for a file just moved in.
    void writtenAgo(const std::string& name, int secondsAgo) const {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - secondsAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, pathOf(name).c_str(), times, 0), 0);
    }

    StopFlag stop;
    RecordingViews views;
};

// After an overflow every file whose output may be out of date is converted,
// and only those: a lost event may have been any file's.
TEST_F(FolderWatchTest, OverflowConvertsTheFilesWhoseOutputIsMissingOrNotNewer) {
    writeFile("missing.aqh", kQuotes);
    writeFile("older.aqh", kQuotes);
    writeFile("OLDER.txt", "before the file was written\r\n");
    writtenAgo("OLDER.txt", 3600);
    // Written long ago but moved in just now: its change time tells.
    writeFile("moved.aqh", kQuotes);
    writtenAgo("moved.aqh", 7200);
    writeFile("MOVED.txt", "before the file was moved in\r\n");
    writtenAgo("MOVED.txt", 3600);
    writeFile("fresh.aqh", kQuotes);
    writeFile("FRESH.txt", "converted since\r\n");
    writtenAgo("FRESH.txt", -3600);
    writeFile("faulty.aqh", "no header\r\n");

    EXPECT_EQ(watch({{{FolderEvent::Kind::Overflow, {}}}}), std::nullopt);

    EXPECT_EQ(readFile("MISSING.txt"), Converted("MISSING"));
    EXPECT_EQ(readFile("OLDER.txt"), Converted("OLDER"));
    EXPECT_EQ(readFile("MOVED.txt"), Converted("MOVED"));
    EXPECT_EQ(readFile("FRESH.txt"), "converted since\r\n");
    EXPECT_EQ(views.outputs, (Strings{"MISSING.txt", "MOVED.txt", "OLDER.txt"}));
    EXPECT_EQ(views.faulty, Strings{"FAULTY.AQH"});
    EXPECT_EQ(views.errors, Strings{});
}

// The rescan lists the folder afresh: files the events never named are
// found, and files named but gone since are not tried.
TEST_F(FolderWatchTest, OverflowForgetsWhatTheLostEventsWouldHaveSaid) {
    writeFile("unseen.aqh", kQuotes);
    const std::vector<FolderEvent> before{{FolderEvent::Kind::Appeared, "gone.aqh"}};

    watch({before, {{FolderEvent::Kind::Overflow, {}}, {FolderEvent::Kind::Written, "gone.aqh"}}});

    EXPECT_EQ(readFile("UNSEEN.txt"), Converted("UNSEEN"));
    EXPECT_EQ(views.outputs, Strings{"UNSEEN.txt"});
    EXPECT_EQ(views.errors, Strings{});
    EXPECT_EQ(names(), Sorted({"unseen.aqh", "UNSEEN.txt"}));
}

// A file's error is reported and the files after it in the same run are
// still converted.
TEST_F(FolderWatchTest, FilesAfterAFailedOneAreConverted) {
    writeFile("a.aqh", kQuotes);
    writeFile("c.aqh", kQuotes);
    makeDirectory("b.aqh");

    watch({{{FolderEvent::Kind::Written, "a.aqh"},
            {FolderEvent::Kind::Written, "b.aqh"},
            {FolderEvent::Kind::Written, "c.aqh"},
            {FolderEvent::Kind::Written, "vanished.aqh"}}});

    EXPECT_EQ(views.outputs, (Strings{"A.txt", "C.txt"}));
    EXPECT_EQ(views.errors, (Strings{"B.AQH: File access denied", "VANISHED.AQH: File not found"}));
}

TEST_F(FolderWatchTest, FolderThatGoesIsNamed) {
    for (const bool outputFolder : {false, true}) {
        SCOPED_TRACE(outputFolder ? "output folder" : "watched folder");
        const std::optional<IoError> gone = watch(
            {{{FolderEvent::Kind::Gone, "The folder was deleted", outputFolder}}}, "/elsewhere");

        ASSERT_TRUE(gone);
        EXPECT_STREQ(gone->what(), "The folder was deleted");
        EXPECT_EQ(gone->file(), outputFolder ? "/elsewhere" : dir());
    }
}

}  // namespace
}  // namespace zorvane
