// Runs over real files with faults from the file system: what the user is
// told, that earlier outputs survive, and that nothing is left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "conversion_run.h"
#include "directory.h"
#include "faulty_file_system.h"
#include "io_error.h"
#include "quote_listing.h"
#include "temporary_directory.h"

namespace zorvane {
namespace {

using Strings = std::vector<std::string>;
using testing::FaultyFileSystem;
using testing::Sorted;

const std::string kGoodFile =
    "Date,Open,High,Low,Close,Volume\r\n"
    "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n"
    "2001-03-16,12.80,13.10,12.70,13.00,9800\r\n";

class SilentViews final : public ConversionViews {
public:
    Strings errorFiles;
    Strings outputs;
    Strings statuses;
    // Skipped entry, entry that wrote the output: on disk names.
    std::vector<std::pair<std::string, std::string>> sameOutput;

    void clearForRun() override {}
    void appendErrorFile(const std::string& entryName) override { errorFiles.push_back(entryName); }
    void sameOutputFile(const QuoteEntry& skipped, const QuoteEntry& converted) override {
        sameOutput.emplace_back(skipped.nameOnDisk, converted.nameOnDisk);
        ConversionViews::sameOutputFile(skipped, converted);
    }
    void setStatus(const std::string& text) override { statuses.push_back(text); }
    void showResults(const std::string&, OutputLineIndex) override {}
    void appendOutputFile(const std::string& outputName) override { outputs.push_back(outputName); }
    void setProgress(const std::string&) override {}
    bool pause(std::chrono::milliseconds) override { return true; }
};

class FileFaults : public testing::TemporaryDirectoryTest {
protected:
    // Lists the directory and converts everything in it; the error, if any.
    std::optional<IoError> convertAll() {
        try {
            RunConversion(dir(), ListMatchingFiles(dir()), views);
        } catch (const IoError& error) {
            return error;
        }
        return std::nullopt;
    }

    SilentViews views;
};

TEST_F(FileFaults, FaultWhileConvertingKeepsTheEarlierOutputAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        const char* message;
    };
    const Case cases[] = {
        {"read error part-way", [](FaultyFileSystem& fs) { fs.readErrorFrom = 40; }, "I/O error 5"},
        {"disk full part-way", [](FaultyFileSystem& fs) { fs.writeErrorAfter = 10; }, "Disk full"},
        {"input not readable", [](FaultyFileSystem& fs) { fs.openInputError = EACCES; },
         "File access denied"},
        {"output not writable", [](FaultyFileSystem& fs) { fs.accessError = EACCES; },
         "File access denied"},
    };
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ""));
            writeFile("a.aqh", kGoodFile);
            writeFile("A.txt", "earlier\r\n");
            FaultyFileSystem fileSystem;
            fileSystem.noUnnamedFiles = named;
            c.fault(fileSystem);
            const ScopedFileSystem installed(fileSystem);

            const std::optional<IoError> error = convertAll();

            ASSERT_TRUE(error.has_value());
            EXPECT_STREQ(error->what(), c.message);
            EXPECT_EQ(error->file(), "A.AQH");
            EXPECT_EQ(readFile("A.txt"), "earlier\r\n");
            EXPECT_EQ(names(), Sorted({"a.aqh", "A.txt"}));
        }
    }
}

// Another program writes the input while it is converted, as an editor
// saving in place truncates the file and writes it anew: what was read is
// then neither the old file nor the new one, and must not replace the
// output. A file appended to is only longer, and converts with its new
// lines.
TEST_F(FileFaults, InputWrittenWhileItIsReadKeepsTheEarlierOutput) {
    const std::string line = "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n";
    std::string large = "Date,Open,High,Low,Close,Volume\r\n";
    for (int i = 0; i < 25000; ++i) {  // eight of the run's chunks
        large += line;
    }
    const std::string input = pathOf("a.aqh");
    // The year of the first day, where a rewrite of the same size differs.
    const off_t firstYear = off_t(kGoodFile.find("2001"));
    const auto overwriteYear = [input, firstYear] {
        const int fd = ::open(input.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::pwrite(fd, "2009", 4, firstYear), 4);
        ::close(fd);
    };
    struct Case {
        const char* what;
        const std::string& file;
        uint64_t at;  // the change comes before the first read from here on
        std::function<void()> change;
        bool changed;
    };
    const Case cases[] = {
        {"saved shorter in place", large, 256 * 1024,
         [&] {
             const int fd = ::open(input.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
             ASSERT_EQ(::write(fd, kGoodFile.data(), kGoodFile.size()), ssize_t(kGoodFile.size()));
             ::close(fd);
         },
         true},
        // Read to its end in one chunk, so only the check at the end sees it.
        {"cut short once read", kGoodFile, kGoodFile.size(),
         [&] { ASSERT_EQ(::truncate(input.c_str(), 50), 0); }, true},
        {"written over, same size", kGoodFile, kGoodFile.size(), overwriteYear, true},
        {"written over, same size, modification time put back", kGoodFile, kGoodFile.size(),
         [&] {
             // Past the clock tick that stamped the file's change time.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             struct stat before;
             ASSERT_EQ(::stat(input.c_str(), &before), 0);
             overwriteYear();
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
         },
         true},
        {"appended to", large, 256 * 1024,
         [&] {
             const int fd = ::open(input.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_EQ(::write(fd, "2009-09-09,1,2,3,4,5\r\n", 22), 22);
             ::close(fd);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("a.aqh", c.file);
        // Saved long ago, as most inputs are: a rewrite now changes the time
        // whatever the clock's resolution.
        const timespec saved[2] = {{981000000, 0}, {981000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), saved, 0), 0);
        writeFile("A.txt", "earlier\r\n");
        FaultyFileSystem fileSystem;
        fileSystem.changeInputAt = c.at;
        fileSystem.changeInput = c.change;
        const ScopedFileSystem installed(fileSystem);
        views = {};

        const std::optional<IoError> error = convertAll();

        if (c.changed) {
            const IoError shown = error.value_or(IoError("no error"));
            EXPECT_STREQ(shown.what(), "File changed while it was read");
            EXPECT_EQ(shown.file(), "A.AQH");
            // A torn output would fill the screen.
            EXPECT_EQ(readFile("A.txt").substr(0, 100), "earlier\r\n");
            EXPECT_TRUE(views.outputs.empty());
        } else {
            EXPECT_EQ(error, std::nullopt);
            const std::string converted = "A,D,20010315,12.50,13.00,12.10,12.80,10500\r\n";
            const std::string appended = "A,D,20090909,1,2,3,4,5\r\n";
            const std::string output = readFile("A.txt");
            EXPECT_EQ(output.size(), 25000 * converted.size() + appended.size());
            EXPECT_TRUE(output.ends_with(converted + appended));
        }
        EXPECT_EQ(names(), Sorted({"a.aqh", "A.txt"}));
    }
}

TEST_F(FileFaults, NamedTemporaryPathConvertsLikeTheUnnamedOne) {
    writeFile("a.aqh", kGoodFile);
    writeFile("b.aqh", kGoodFile);
    writeFile("B.txt", "earlier\r\n", 0640);
    FaultyFileSystem fileSystem;
    fileSystem.noUnnamedFiles = true;
    const ScopedFileSystem installed(fileSystem);

    EXPECT_EQ(convertAll(), std::nullopt);

    EXPECT_EQ(fileSystem.namedTemporaries, 2);
    EXPECT_EQ(readFile("A.txt"),
              "A,D,20010315,12.50,13.00,12.10,12.80,10500\r\n"
              "A,D,20010316,12.80,13.10,12.70,13.00,9800\r\n");
    EXPECT_EQ(modeOf("B.txt"), 0640u);
    EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "A.txt", "B.txt"}));
}

TEST_F(FileFaults, FileRemovedAfterTheListing) {
    writeFile("a.aqh", kGoodFile);
    writeFile("b.aqh", kGoodFile);
    FaultyFileSystem fileSystem;
    fileSystem.beforeOpenInput = [this](const char* name) {
        if (std::string(name) == "b.aqh") {
            ::unlink(pathOf(name).c_str());
        }
    };
    const ScopedFileSystem installed(fileSystem);

    const std::optional<IoError> error = convertAll();

    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "File not found");
    EXPECT_EQ(error->file(), "B.AQH");
    EXPECT_EQ(views.outputs, Strings{"A.txt"});
    EXPECT_EQ(names(), Sorted({"a.aqh", "A.txt"}));
}

TEST_F(FileFaults, FolderThatCannotBeListedIsNamed) {
    writeFile("a.aqh", kGoodFile);
    FaultyFileSystem fileSystem;
    fileSystem.listError = EACCES;
    const ScopedFileSystem installed(fileSystem);

    const std::optional<IoError> error = convertAll();

    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "File access denied");
    EXPECT_EQ(error->file(), dir());
}

// Only a regular file, or a link to one, is read: a FIFO would block the
// run for good and a device such as /dev/zero would fill the disk.
TEST_F(FileFaults, InputsThatAreNotFilesAreRefusedBeforeReading) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"FIFO with a writer", [this] { ASSERT_EQ(::mkfifo(pathOf("b.aqh").c_str(), 0644), 0); }},
        {"link to /dev/zero",
         [this] { ASSERT_EQ(::symlink("/dev/zero", pathOf("b.aqh").c_str()), 0); }},
        {"directory", [this] { makeDirectory("b.aqh"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        writeFile("a.aqh", kGoodFile);
        writeFile("c.aqh", kGoodFile);
        c.make();
        // A writer that never writes: reading the FIFO would wait forever.
        const int writer = ::open(pathOf("b.aqh").c_str(), O_RDWR | O_NONBLOCK);
        ::alarm(20);  // a hang ends the test instead of the suite's patience

        views = {};
        const std::optional<IoError> error = convertAll();

        ::alarm(0);
        if (writer >= 0) {
            ::close(writer);
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_STREQ(error->what(), "File access denied");
        EXPECT_EQ(error->file(), "B.AQH");
        EXPECT_EQ(views.outputs, Strings{"A.txt"});
        EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "c.aqh", "A.txt"}));
    }
}

TEST_F(FileFaults, LinkToARegularFileIsConverted) {
    makeDirectory("elsewhere");
    writeFile("elsewhere/quotes", kGoodFile);
    ASSERT_EQ(::symlink("elsewhere/quotes", pathOf("a.aqh").c_str()), 0);

    EXPECT_EQ(convertAll(), std::nullopt);

    EXPECT_EQ(views.outputs, Strings{"A.txt"});
    EXPECT_EQ(readFile("A.txt").substr(0, 16), "A,D,20010315,12.");
}

// A.aqh and a.aqh both make A.txt: the second would silently replace the
// first.
TEST_F(FileFaults, SecondFileOfTheSameOutputNameIsNotConverted) {
    writeFile("A.aqh", kGoodFile);
    writeFile("a.aqh", "Date,Open,High,Low,Close,Volume\r\n2009-09-09,9,9,9,9,9\r\n");
    writeFile("b.aqh", kGoodFile);

    EXPECT_EQ(convertAll(), std::nullopt);

    EXPECT_EQ(readFile("A.txt").substr(0, 13), "A,D,20010315,");
    EXPECT_EQ(views.outputs, (Strings{"A.txt", "B.txt"}));
    EXPECT_EQ((views.sameOutput),
              (std::vector<std::pair<std::string, std::string>>{{"a.aqh", "A.aqh"}}));
    // Among the error files, and counted with them.
    EXPECT_EQ(views.errorFiles, Strings{"A.AQH"});
    EXPECT_EQ(views.statuses.back(), "Errors in 1 files");
}

TEST_F(FileFaults, FaultyFirstFileLeavesTheOutputNameToTheSecond) {
    writeFile("A.aqh", "no header\r\n");
    writeFile("a.aqh", kGoodFile);

    EXPECT_EQ(convertAll(), std::nullopt);

    EXPECT_EQ(views.outputs, Strings{"A.txt"});
    EXPECT_TRUE(views.sameOutput.empty());
    EXPECT_EQ(views.errorFiles, Strings{"A.AQH"});
}

TEST_F(FileFaults, FolderIsResolvedAsTheSystemResolvesIt) {
    makeDirectory("here");
    makeDirectory("other");
    makeDirectory("other/sub");
    ASSERT_EQ(::symlink("../other/sub", pathOf("here/link").c_str()), 0);

    EXPECT_EQ(ResolveDirectory(pathOf("here/link/..")), pathOf("other"));
    EXPECT_EQ(ResolveDirectory(pathOf("here/link")), pathOf("other/sub"));
    EXPECT_EQ(ResolveDirectory(dir() + "/"), dir());
}

TEST_F(FileFaults, FolderThatCannotBeResolvedIsNamedByItsAbsolutePath) {
    struct Case {
        std::string given;
        std::string named;
        const char* message;
    };
    const Case cases[] = {
        {pathOf("nowhere"), pathOf("nowhere"), "File not found"},
        {"nowhere", pathOf("nowhere"), "File not found"},
        {std::string(5000, 'x'), pathOf(std::string(5000, 'x')), "Invalid filename"},
    };
    const std::string working = std::filesystem::current_path();
    std::filesystem::current_path(dir());
    for (const Case& c : cases) {
        try {
            ResolveDirectory(c.given);
            ADD_FAILURE() << "resolved " << c.given;
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.file(), c.named);
        }
    }
    std::filesystem::current_path(working);
}

TEST_F(FileFaults, DeletedWorkingFolderIsNamedByItsAbsolutePath) {
    makeDirectory("gone");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a child: the test's own working folder stays where it is.
        if (::chdir(pathOf("gone").c_str()) != 0 || ::rmdir(pathOf("gone").c_str()) != 0) {
            ::_exit(3);
        }
        try {
            ResolveDirectory(".");
        } catch (const IoError& error) {
            ::_exit(error.file() == pathOf("gone") && error.what() == std::string("File not found")
                        ? 0
                        : 1);
        }
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0) << "1: wrong text or folder, 2: resolved, 3: setup";
}

}  // namespace
}  // namespace zorvane
