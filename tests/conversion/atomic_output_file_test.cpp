#include "atomic_output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion_error.h"
#include "temporary_directory.h"

namespace zorvane {
namespace {

using Strings = std::vector<std::string>;

class AtomicOutput : public testing::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        TemporaryDirectoryTest::SetUp();
        directoryFd_ = ::open(dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(directoryFd_, 0);
    }
    void TearDown() override {
        ::close(directoryFd_);
        TemporaryDirectoryTest::TearDown();
    }

    int directoryFd() const { return directoryFd_; }

    // Writes `bytes` to out.txt and commits; returns the error text, if any.
    std::optional<std::string> replace(const std::string& bytes) {
        try {
            AtomicOutputFile output(directoryFd(), "out.txt");
            output.write(bytes.data(), bytes.size());
            output.commit();
        } catch (const ConversionError& error) {
            return error.what();
        }
        return std::nullopt;
    }

private:
    int directoryFd_ = -1;
};

mode_t CurrentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Lowers the file size limit so that writing past it fails as a full disk
// does, and puts everything back when the test is done with it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t savedHandler_;
};

TEST_F(AtomicOutput, CommitPutsTheBytesInPlace) {
    {
        AtomicOutputFile output(directoryFd(), "out.txt");
        output.write("first\r\n", 7);
        output.write("", 0);
        output.write("second\r\n", 8);
        output.commit();
    }
    EXPECT_EQ(readFile("out.txt"), "first\r\nsecond\r\n");
    EXPECT_EQ(modeOf("out.txt"), 0666 & ~CurrentUmask());
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_F(AtomicOutput, CommitWithoutBytesGivesAnEmptyFile) {
    writeFile("out.txt", "earlier\r\n");
    {
        AtomicOutputFile output(directoryFd(), "out.txt");
        output.commit();
    }
    EXPECT_EQ(readFile("out.txt"), "");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_F(AtomicOutput, TruncateCutsBackWhatWasWritten) {
    {
        AtomicOutputFile output(directoryFd(), "out.txt");
        output.write("abcdef", 6);
        output.truncate(3);
        output.write("XY", 2);
        output.commit();
    }
    EXPECT_EQ(readFile("out.txt"), "abcXY");
}

TEST_F(AtomicOutput, UncommittedLeavesTheEarlierFileAndNothingElse) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "with an earlier file" : "without an earlier file");
        if (earlier) {
            writeFile("out.txt", "earlier\r\n");
        }
        {
            AtomicOutputFile output(directoryFd(), "out.txt");
            output.write("new bytes", 9);
        }
        EXPECT_EQ(names(), earlier ? Strings{"out.txt"} : Strings{});
        if (earlier) {
            EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
            ::unlink(pathOf("out.txt").c_str());
        }
    }
}

TEST_F(AtomicOutput, WriteErrorPartWayLeavesTheEarlierFile) {
    writeFile("out.txt", "earlier\r\n");
    std::optional<std::string> failure;
    {
        const std::string bytes(64 * 1024, 'x');
        const FileSizeLimit limit(4096);
        failure = replace(bytes);
    }
    EXPECT_EQ(failure, "Disk full");
    EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_F(AtomicOutput, KilledPartWayLeavesTheEarlierFile) {
    writeFile("out.txt", "earlier\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            AtomicOutputFile output(directoryFd(), "out.txt");
            output.write("new bytes", 9);
            ::_exit(0);  // as a kill would: no destructor, no commit
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
}

TEST_F(AtomicOutput, ReplacedFileKeepsItsPermissions) {
    // Any write bit makes a file replaceable, even without a read bit.
    for (const mode_t mode : {0640, 0600, 0664, 0200, 0222}) {
        SCOPED_TRACE(mode);
        writeFile("out.txt", "earlier\r\n", mode);

        EXPECT_EQ(replace("new\r\n"), std::nullopt);

        EXPECT_EQ(modeOf("out.txt"), mode);
        setMode("out.txt", 0644);
        EXPECT_EQ(readFile("out.txt"), "new\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
    }
}

TEST_F(AtomicOutput, ReadOnlyFileIsNotReplaced) {
    // Refused by the program's own rule, so it holds for root as well.
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        writeFile("out.txt", "earlier\r\n", mode);

        EXPECT_EQ(replace("new\r\n"), "File access denied");

        EXPECT_EQ(modeOf("out.txt"), mode);
        setMode("out.txt", 0644);
        EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
    }
}

TEST_F(AtomicOutput, DirectoryOfTheSameNameIsNotReplaced) {
    makeDirectory("out.txt");
    writeFile("out.txt/inside", "kept");

    EXPECT_EQ(replace("new\r\n"), "File access denied");

    EXPECT_EQ(readFile("out.txt/inside"), "kept");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

}  // namespace
}  // namespace zorvane
