/*
 * Runs AtomicOutputFile in a real temporary directory and checks what out.txt holds, and what lies
 * beside it, after a commit, an abandoned write, a failing call or the death of the process. Every
 * test runs twice, with an unnamed and with a named temporary, chosen by a switch on the fixture's
 * FaultyFileSystem. Most tests go through replace(), which turns an IoError into its text. Where a
 * table needs faults, a fresh FaultyFileSystem is put over the fixture's for that one call. Tests
 * that need root, access control lists or inode flags skip themselves where these are not to be
 * had.
 */
#include "atomic_output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "access_control_list.h"
#include "faulty_file_system.h"
#include "inode_flags.h"
#include "io_error.h"
#include "other_user.h"
#include "temporary_cleanup.h"
#include "temporary_directory.h"

namespace zorvane {
namespace {

using Strings = std::vector<std::string>;
using testing::FaultyFileSystem;

// Where the bytes wait for commit(): every case holds for both ways.
enum class Temporary { Unnamed, Named };

// The suffix gtest puts after a test's name, so that a failure reads
// CommitPutsTheBytesInPlace/Named and not CommitPutsTheBytesInPlace/1.
std::string NameOf(const ::testing::TestParamInfo<Temporary>& info) {
    return info.param == Temporary::Unnamed ? "Unnamed" : "Named";
}

// The faulty file system is installed while the fixture is constructed, so it is already in place
// when SetUp() runs; SetUp() then sets its one switch from the test's parameter. A test may set
// further faults on `fileSystem` or install another one over it.
class AtomicOutput : public testing::TemporaryDirectoryTest,
                     public ::testing::WithParamInterface<Temporary> {
protected:
    void SetUp() override {
        TemporaryDirectoryTest::SetUp();
        // Without unnamed files AtomicOutputFile has to use a temporary with a name.
        // CommitPutsTheBytesInPlace counts the named ones to show that the switch works.
        fileSystem.noUnnamedFiles = GetParam() == Temporary::Named;
        // The tests name the output folder by this descriptor and the output by its bare name.
        // O_DIRECTORY makes the open fail on anything but a directory.
        directoryFd_ = ::open(dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(directoryFd_, 0);
    }
    // gtest calls this even when the ASSERT in SetUp() failed; the descriptor is then still -1,
    // and close() merely returns an error.
    void TearDown() override {
        ::close(directoryFd_);
        TemporaryDirectoryTest::TearDown();
    }

    int directoryFd() const { return directoryFd_; }

    FaultyFileSystem fileSystem;

    // Writes `bytes` to out.txt and commits; returns the error text, if any.
    std::optional<std::string> replace(const std::string& bytes) {
        // The output lives inside the try block, so on an exception it is destroyed before the
        // handler runs: by the time the text is returned its clean-up is over and names() can be
        // checked. Any exception other than IoError passes through and fails the test.
        try {
            AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
            output.write(bytes.data(), bytes.size());
            output.commit();
        } catch (const IoError& error) {
            return error.what();
        }
        return std::nullopt;
    }

private:
    int directoryFd_ = -1;
    // Must stay declared after `fileSystem`: members are constructed in order of declaration and
    // destroyed in reverse, so the file system is there before it is installed and outlasts the
    // installation.
    ScopedFileSystem installed_{fileSystem};
};

mode_t CurrentUmask() {
    // The mask can only be read by setting another, so 022 holds for a moment until the next call
    // puts the old one back. A thread creating a file in between would get the wrong mode.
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
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return
        // EFBIG instead, so this has to come before the limit is lowered.
        savedHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit goes down. The hard limit stays as it was, so that a process without
        // privileges may raise the soft one again in the destructor.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse order: the limit is lifted while the signal is still ignored, so there is
    // no moment in which a write could kill the test.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedHandler_);
    }
    // A copy would restore the saved limit and handler a second time, perhaps in the middle of
    // another object's scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t savedHandler_;
};

TEST_P(AtomicOutput, CommitPutsTheBytesInPlace) {
    {
        AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
        output.write("first\r\n", 7);
        // A write of no bytes must neither fail nor end the output: the next one goes on right
        // after "first\r\n".
        output.write("", 0);
        output.write("second\r\n", 8);
        output.commit();
    }
    EXPECT_EQ(readFile("out.txt"), "first\r\nsecond\r\n");
    // A new file gets the mode a plain open() would give it: with a umask of 022, 0666 becomes
    // 0644.
    EXPECT_EQ(modeOf("out.txt"), 0666 & ~CurrentUmask());
    // The exact list of names also shows that no temporary is left beside the output.
    EXPECT_EQ(names(), Strings{"out.txt"});
    EXPECT_EQ(fileSystem.namedTemporaries, GetParam() == Temporary::Named ? 1 : 0);
}

// The earlier content has to go even though nothing was written: a commit replaces the file, it
// does not add to it.
TEST_P(AtomicOutput, CommitWithoutBytesGivesAnEmptyFile) {
    writeFile("out.txt", "earlier\r\n");
    {
        AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
        output.commit();
    }
    EXPECT_EQ(readFile("out.txt"), "");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_P(AtomicOutput, TruncateCutsBackWhatWasWritten) {
    {
        AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
        output.write("abcdef", 6);
        output.truncate(3);
        // Must land at the new end, offset 3. Were the old offset of 6 kept, the file would read
        // "abc", three zero bytes and "XY".
        output.write("XY", 2);
        output.commit();
    }
    EXPECT_EQ(readFile("out.txt"), "abcXY");
}

// A large output reserves its blocks from the size it expects; whatever the
// guess, the file ends up with its own bytes and no more room than they
// take.
TEST_P(AtomicOutput, ReservedRoomEndsWithTheBytesWritten) {
    constexpr size_t kMiB = 1 << 20;
    struct Case {
        const char* what;
        uint64_t expected;
        size_t written;
        std::optional<size_t> cutTo;
    };
    // The first and third case expect 8 MiB and end far below it, so reserved room has to be given
    // back; the second writes three times what it announced, so the guess must not act as a limit.
    const Case cases[] = {
        {"fewer bytes than expected", 8 * kMiB, kMiB, std::nullopt},
        {"more bytes than expected", kMiB, 3 * kMiB, std::nullopt},
        {"cut back part-way", 8 * kMiB, 2 * kMiB, kMiB / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes(c.written, 'x');
        // Marks the start of each 4096-byte stretch with a letter, 'a' at 0, 'b' at 4096 and so
        // on, starting again with 'a' at 106496. A stretch that was lost or moved then shows in
        // the comparison, which it would not among nothing but 'x'.
        for (size_t i = 0; i < bytes.size(); i += 4096) {
            bytes[i] = char('a' + i / 4096 % 26);
        }
        {
            AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt", c.expected);
            output.write(bytes.data(), bytes.size());
            if (c.cutTo) {
                // `bytes` goes through the same steps as the file. In the one case that cuts back,
                // 2 MiB shrink to 524288 bytes and "end" makes them 524291.
                output.truncate(*c.cutTo);
                bytes.resize(*c.cutTo);
                output.write("end", 3);
                bytes += "end";
            }
            output.commit();
        }
        EXPECT_EQ(readFile("out.txt"), bytes);
        struct stat status;
        ASSERT_EQ(::stat(pathOf("out.txt").c_str(), &status), 0);
        // Room for the bytes, and a little for the file system's own records.
        EXPECT_LE(uint64_t(status.st_blocks) * 512, bytes.size() + 64 * 1024);
    }
}

TEST_P(AtomicOutput, UncommittedLeavesTheEarlierFileAndNothingElse) {
    // The round with a file comes first and unlinks it at its end, so the second round starts in
    // an empty folder.
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "with an earlier file" : "without an earlier file");
        if (earlier) {
            writeFile("out.txt", "earlier\r\n");
        }
        {
            // Goes out of scope without commit(), so its destructor has to drop the temporary and
            // leave out.txt alone.
            AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
            output.write("new bytes", 9);
        }
        EXPECT_EQ(names(), earlier ? Strings{"out.txt"} : Strings{});
        if (earlier) {
            EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
            ::unlink(pathOf("out.txt").c_str());
        }
    }
}

TEST_P(AtomicOutput, WriteErrorPartWayLeavesTheEarlierFile) {
    writeFile("out.txt", "earlier\r\n");
    std::optional<std::string> failure;
    {
        const std::string bytes(64 * 1024, 'x');
        // The limit holds for the whole process, so the inner block lifts it again before the
        // checks below. The 64 KiB do not fit under 4096 bytes, and the EFBIG of the write is
        // reported as a full disk.
        const FileSizeLimit limit(4096);
        failure = replace(bytes);
    }
    EXPECT_EQ(failure, "Disk full");
    EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_P(AtomicOutput, KilledPartWayLeavesTheEarlierFile) {
    writeFile("out.txt", "earlier\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
            output.write("new bytes", 9);
            ::_exit(0);  // as a kill would: no destructor, no commit
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The raw status is zero only when the child exited by itself with code 0; a thrown error
    // would give exit code 1 and a crash the number of its signal.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
    // An unnamed temporary goes with the process; a named one is the one
    // stray a kill can leave, under a name that says whose it is.
    const Strings left = names();
    if (GetParam() == Temporary::Unnamed) {
        EXPECT_EQ(left, Strings{"out.txt"});
    } else {
        ASSERT_EQ(left.size(), 2u);
        // The names come sorted, and '.' sorts before 'o', so the temporary is the first of the
        // two. rfind() with position 0 can match only at the start, which makes this a test of the
        // prefix.
        EXPECT_EQ(left[0].rfind(".zorvane-", 0), 0u) << left[0];
        EXPECT_EQ(left[1], "out.txt");
    }
}

TEST_P(AtomicOutput, ReplacedFileKeepsItsPermissions) {
    // Any write bit makes a file replaceable, even without a read bit.
    for (const mode_t mode : {0640, 0600, 0664, 0200, 0222}) {
        SCOPED_TRACE(mode);
        writeFile("out.txt", "earlier\r\n", mode);

        EXPECT_EQ(replace("new\r\n"), std::nullopt);

        EXPECT_EQ(modeOf("out.txt"), mode);
        // Comes after the mode was checked and before the content is read: with 0200 or 0222 an
        // ordinary owner could not open the file for reading.
        setMode("out.txt", 0644);
        EXPECT_EQ(readFile("out.txt"), "new\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
    }
}

TEST_P(AtomicOutput, ReadOnlyFileIsNotReplaced) {
    // Refused by the program's own rule, so it holds for root as well.
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        writeFile("out.txt", "earlier\r\n", mode);

        EXPECT_EQ(replace("new\r\n"), "File access denied");

        EXPECT_EQ(modeOf("out.txt"), mode);
        // As above, the mode is checked first and then opened up, since 0000 lets not even the
        // owner read the file.
        setMode("out.txt", 0644);
        EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
    }
}

TEST_P(AtomicOutput, DirectoryOfTheSameNameIsNotReplaced) {
    makeDirectory("out.txt");
    // Shows afterwards that the directory is still the same one, with its content, and was not
    // emptied or swapped.
    writeFile("out.txt/inside", "kept");

    EXPECT_EQ(replace("new\r\n"), "File access denied");

    EXPECT_EQ(readFile("out.txt/inside"), "kept");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_P(AtomicOutput, FailureOnTheWayLeavesTheEarlierFileAndNoTemporary) {
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        const char* message;
    };
    const Case cases[] = {
        {"disk full part-way", [](FaultyFileSystem& fs) { fs.writeErrorAfter = 5; }, "Disk full"},
        {"write error part-way",
         [](FaultyFileSystem& fs) {
             fs.writeErrorAfter = 5;
             fs.writeError = EIO;
         },
         "I/O error 5"},
        {"no write permission on the earlier file",
         [](FaultyFileSystem& fs) { fs.accessError = EACCES; }, "File access denied"},
        {"earlier file on a read-only file system",
         [](FaultyFileSystem& fs) { fs.accessError = EROFS; }, "File access denied"},
        {"rename fails", [](FaultyFileSystem& fs) { fs.renameError = EIO; }, "I/O error 5"},
    };
    // A large output first drops the earlier file's pages from the cache:
    // its bytes must stay all the same.
    const std::string largeEarlier = std::string(1 << 20, 'e') + "\r\n";
    const std::string largeNew = std::string(600 << 10, 'n') + "\r\n";
    // The large pair is 1048578 bytes replaced by 614402. Each fault is tried with both pairs, so
    // the path that drops cached pages meets every failure too.
    const std::pair<std::string, std::string> sizes[] = {{"earlier\r\n", "new bytes\r\n"},
                                                         {largeEarlier, largeNew}};
    for (const auto& [earlier, bytes] : sizes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bytes.size()) + " bytes");
            writeFile("out.txt", earlier);
            // A new one for each case, so that no fault set for one case is still active in the
            // next.
            FaultyFileSystem faulty;
            // The test's parameter was put on the fixture's file system only; without this line
            // both instances would run the same way.
            faulty.noUnnamedFiles = fileSystem.noUnnamedFiles;
            c.fault(faulty);
            {
                // The faults hold for replace() alone. The scope ends before the folder is read,
                // so the checks see the real state.
                const ScopedFileSystem installed(faulty);
                EXPECT_EQ(replace(bytes), c.message);
            }
            EXPECT_EQ(readFile("out.txt"), earlier);
            EXPECT_EQ(names(), Strings{"out.txt"});
        }
    }
}

TEST_P(AtomicOutput, DeadlySignalPartWayRemovesTheTemporary) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        writeFile("out.txt", "earlier\r\n");
        // Each signal needs a process of its own, because the process that raises it is meant to
        // die of it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Called in the child only, so the test process keeps its own signal handling.
            RemoveTemporariesOnDeadlySignals();
            try {
                AtomicOutputFile output(OutputFolder(directoryFd()), "out.txt");
                output.write("new bytes", 9);
                ::raise(signal);
            } catch (...) {
            }
            ::_exit(0);  // the signal did not end the program
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Cleaning up is not enough: the process must still end by the very signal it got, so that
        // whoever waits for it sees the true cause. An exit code of 0 here means that the signal
        // was swallowed.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
    }
}

// Renaming over a file needs only the folder's permission; the file's own
// decides whether it is replaced.
TEST_P(AtomicOutput, FileTheUserMayNotWriteIsNotReplaced) {
    const auto user = testing::OrdinaryUserToBecome();
    if (!user) {
        GTEST_SKIP() << testing::kNeedsRoot;
    }
    // With the folder his own, the user may rename over anything in it, so only the rights of
    // out.txt can stand in the way.
    ASSERT_EQ(::chown(dir().c_str(), user->uid, user->gid), 0);
    writeFile("out.txt", "root's\r\n", 0644);  // owned by root, who runs the test

    const int outcome = testing::RunAs(*user, [&] {
        const std::optional<std::string> failure = replace("new\r\n");
        // An empty optional compares unequal to the text, so a replaced file falls through to the
        // second question and gives 2; any other error gives 1.
        return failure == "File access denied" ? 0 : failure ? 1 : 2;
    });

    EXPECT_EQ(outcome, 0) << "1: another error, 2: replaced";
    EXPECT_EQ(readFile("out.txt"), "root's\r\n");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

TEST_P(AtomicOutput, ReplacedFileKeepsItsOwnerAndGroup) {
    const auto user = testing::OrdinaryUserToBecome();
    if (!user) {
        GTEST_SKIP() << testing::kNeedsRoot;
    }
    writeFile("out.txt", "the user's\r\n", 0640);
    ASSERT_EQ(::chown(pathOf("out.txt").c_str(), user->uid, user->gid), 0);

    EXPECT_EQ(replace("new\r\n"), std::nullopt);

    // The test runs as root here, so a new file would be root's by default; the user's ids can
    // only have been carried over from the replaced file.
    struct stat status;
    ASSERT_EQ(::stat(pathOf("out.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user->uid);
    EXPECT_EQ(status.st_gid, user->gid);
    // Masks out the file type bits, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile("out.txt"), "new\r\n");
}

// An ordinary user may not give a file to a group he is not in; his own
// file is replaced all the same, and becomes his group's.
TEST_P(AtomicOutput, OrdinaryUserReplacesHisFileOfAForeignGroup) {
    const auto user = testing::OrdinaryUserToBecome();
    if (!user) {
        GTEST_SKIP() << testing::kNeedsRoot;
    }
    ASSERT_EQ(::chown(dir().c_str(), user->uid, user->gid), 0);
    writeFile("out.txt", "his\r\n", 0664);
    // The file is the user's but belongs to group 0, which he cannot hand a new file to. The
    // attempt to keep the group fails, and the replacement must go through regardless.
    ASSERT_EQ(::chown(pathOf("out.txt").c_str(), user->uid, 0), 0);

    const int outcome = testing::RunAs(*user, [&] { return replace("new\r\n") ? 1 : 0; });

    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile("out.txt"), "new\r\n");
    EXPECT_EQ(names(), Strings{"out.txt"});
}

// The list names a user the mode says nothing of: the mode alone would take
// his access away, and give the owning group the list's mask.
TEST_P(AtomicOutput, ReplacedFileKeepsItsAccessControlList) {
    const auto user = testing::OrdinaryUserToBecome();
    // Without root there is no user to switch to, but the list can still be set and compared with
    // some id in it; only the access check at the end is left out.
    const uint32_t named = user ? user->uid : 65534;
    writeFile("out.txt", "earlier\r\n", 0640);
    const std::string acl = testing::AclValue({{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                               {ACL_USER, ACL_READ | ACL_WRITE, named},
                                               {ACL_GROUP_OBJ, ACL_READ},
                                               {ACL_MASK, ACL_READ | ACL_WRITE},
                                               {ACL_OTHER, 0}});
    if (const auto why = testing::SetAcl(pathOf("out.txt"), testing::kAccessAcl, acl)) {
        GTEST_SKIP() << *why;
    }

    EXPECT_EQ(replace("new\r\n"), std::nullopt);

    // The whole attribute is compared, so each entry has to survive, among them the owning group's
    // plain read right, which the mode no longer shows.
    EXPECT_EQ(testing::AttributeOf(pathOf("out.txt"), testing::kAccessAcl), acl);
    EXPECT_EQ(modeOf("out.txt"), 0660u);  // the group bits show the mask
    EXPECT_EQ(readFile("out.txt"), "new\r\n");
    EXPECT_EQ(names(), Strings{"out.txt"});
    if (user) {
        // Lets the other user pass through the folder to a path he knows, without letting him list
        // it. Otherwise the open below could fail because of the folder and say nothing of the
        // file.
        ASSERT_EQ(::chmod(dir().c_str(), 0711), 0);
        const std::string path = pathOf("out.txt");
        EXPECT_EQ(testing::RunAs(*user,
                                 [&] {
                                     // Write access is the right that the list alone grants him:
                                     // others have none in the mode.
                                     const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                                     return fd >= 0 ? 0 : 1;
                                 }),
                  0)
            << "the named user can no longer write the file";
    }
}

// A new file takes its folder's default list; a replacing one takes the
// earlier file's rights, which had no list.
TEST_P(AtomicOutput, FolderDefaultListDoesNotWidenAReplacedFile) {
    // Written before the folder has a default list, since afterwards the file would be given that
    // list too and no longer be one without.
    writeFile("out.txt", "earlier\r\n", 0600);
    const std::string inherited = testing::AclValue({{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                                     {ACL_USER, ACL_READ | ACL_WRITE, 65534},
                                                     {ACL_GROUP_OBJ, ACL_READ},
                                                     {ACL_MASK, ACL_READ | ACL_WRITE},
                                                     {ACL_OTHER, ACL_READ}});
    if (const auto why = testing::SetAcl(dir(), testing::kDefaultAcl, inherited)) {
        GTEST_SKIP() << *why;
    }
    {
        // A control: a file with nothing to replace has to take the folder's list. If it did not,
        // the missing list on out.txt further down would prove nothing.
        AtomicOutputFile fresh(OutputFolder(directoryFd()), "fresh.txt");
        fresh.commit();
    }
    ASSERT_NE(testing::AttributeOf(pathOf("fresh.txt"), testing::kAccessAcl), std::nullopt)
        << "a new file did not take the folder's default list: this shows nothing";

    EXPECT_EQ(replace("new\r\n"), std::nullopt);

    EXPECT_EQ(testing::AttributeOf(pathOf("out.txt"), testing::kAccessAcl), std::nullopt);
    EXPECT_EQ(modeOf("out.txt"), 0600u);
    EXPECT_EQ(readFile("out.txt"), "new\r\n");
}

// Attributes no file system here may have, through the seam: what the new
// file ends up with, and that one which cannot be carried over fails the
// file instead of leaving it wider open.
TEST_P(AtomicOutput, SecurityAttributesOfTheReplacedFile) {
    using Attributes = std::map<std::string, std::string>;
    const std::string acl = testing::kAccessAcl;
    // More than the first read takes: read again at the size asked for.
    const std::string longAcl(300, 'a');
    struct Case {
        const char* what;
        Attributes replaced;   // the earlier file's
        Attributes inherited;  // the new file's, from the folder's list and security module
        std::function<void(FaultyFileSystem&)> fault;
        std::optional<std::string> failure;
        Attributes result;  // the new file's, when it replaced the earlier one
    };
    const auto none = [](FaultyFileSystem&) {};
    // The attribute values are plain words, since nothing but the carrying over is tested. In the
    // case of a label already present, setting is made to fail with EPERM, so success there proves
    // that no attribute was set. A capability or a hash belongs to the old content and would be
    // wrong on the new one.
    const Case cases[] = {
        {"list and label carried over",
         {{acl, "earlier list"}, {"security.selinux", "user_home_t"}},
         {{"security.selinux", "tmp_t"}},
         none,
         std::nullopt,
         {{acl, "earlier list"}, {"security.selinux", "user_home_t"}}},
        {"long list", {{acl, longAcl}}, {}, none, std::nullopt, {{acl, longAcl}}},
        {"label the new file has already is not set again: that may be refused",
         {{"security.SMACK64", "Quotes"}},
         {{"security.SMACK64", "Quotes"}},
         [](FaultyFileSystem& fs) { fs.setAttributeError = EPERM; },
         std::nullopt,
         {{"security.SMACK64", "Quotes"}}},
        {"capability, integrity hashes and the user's notes stay behind",
         {{"security.capability", "cap"},
          {"security.ima", "hash"},
          {"security.evm", "hmac"},
          {"user.xdg.origin.url", "https://example.com/"}},
         {},
         none,
         std::nullopt,
         {}},
        {"the folder's list goes where the earlier file had none",
         {{"user.comment", "mine"}},
         {{acl, "folder's list"}},
         none,
         std::nullopt,
         {}},
        {"file system without extended attributes",
         {},
         {},
         [](FaultyFileSystem& fs) {
             // Both calls have to fail here: "not supported" when listing means there is nothing
             // to carry over, and when removing that there was no list to take away. Neither may
             // fail the replacement.
             fs.listAttributesError = EOPNOTSUPP;
             fs.removeAttributeError = EOPNOTSUPP;
         },
         std::nullopt,
         {}},
        {"list refused",
         {{acl, "earlier list"}},
         {},
         [](FaultyFileSystem& fs) { fs.setAttributeError = EPERM; },
         "File access denied",
         {}},
        {"list too large for the new file",
         {{acl, "earlier list"}},
         {},
         [](FaultyFileSystem& fs) { fs.setAttributeError = ENOSPC; },
         "Disk full",
         {}},
        {"label refused",
         {{"security.selinux", "secret_t"}},
         {{"security.selinux", "public_t"}},
         [](FaultyFileSystem& fs) { fs.setAttributeError = EACCES; },
         "File access denied",
         {}},
        {"folder's list cannot be taken away",
         {},
         {{acl, "folder's list"}},
         [](FaultyFileSystem& fs) { fs.removeAttributeError = EPERM; },
         "File access denied",
         {}},
        {"attributes cannot be listed",
         {{acl, "earlier list"}},
         {},
         [](FaultyFileSystem& fs) { fs.listAttributesError = EIO; },
         "I/O error 5",
         {}},
        {"list cannot be read",
         {{acl, "earlier list"}},
         {},
         [](FaultyFileSystem& fs) { fs.attributeAtError = EIO; },
         "I/O error 5",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("out.txt", "earlier\r\n");
        FaultyFileSystem faulty;
        faulty.noUnnamedFiles = fileSystem.noUnnamedFiles;
        // The file on disk carries none of these attributes. The seam answers with one set for the
        // earlier file, another for the new file while it is open, and a third for the folder.
        faulty.namedFileAttributes = c.replaced;
        faulty.openFileAttributes = c.inherited;
        faulty.folderAttributes = {{testing::kDefaultAcl, "folder's default list"}};
        c.fault(faulty);
        {
            const ScopedFileSystem installed(faulty);
            EXPECT_EQ(replace("new\r\n"), c.failure);
        }
        EXPECT_EQ(readFile("out.txt"), c.failure ? "earlier\r\n" : "new\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
        if (!c.failure) {
            // Looked at only after a success; on a failure the new file never took the earlier
            // one's place, so its attributes do not matter.
            EXPECT_EQ(faulty.openFileAttributes, c.result);
        }
    }
}

// Such a folder lets a name in but none out, so a temporary would stay for
// good: nothing is written there, as for a read-only output.
TEST_P(AtomicOutput, AppendOnlyOrImmutableFolderGetsNoOutput) {
    struct Case {
        const char* what;
        int flag;
        bool earlier;
    };
    const Case cases[] = {
        {"append-only, replacing", FS_APPEND_FL, true},
        {"append-only, new", FS_APPEND_FL, false},
        {"immutable, replacing", FS_IMMUTABLE_FL, true},
        {"immutable, new", FS_IMMUTABLE_FL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(pathOf("out.txt").c_str());
        if (c.earlier) {
            writeFile("out.txt", "earlier\r\n");
        }
        // Set after out.txt was written, because an immutable folder would not let it in. The
        // flags go at the end of each round, before the next one unlinks the file; neither kind of
        // folder would allow that while flagged.
        const testing::ScopedInodeFlags flags(dir(), c.flag);
        if (flags.failure()) {
            GTEST_SKIP() << *flags.failure();
        }

        EXPECT_EQ(replace("new\r\n"), "File access denied");

        EXPECT_EQ(names(), c.earlier ? Strings{"out.txt"} : Strings{});
        if (c.earlier) {
            EXPECT_EQ(readFile("out.txt"), "earlier\r\n");
        }
    }
}

// The same decision on any file system, through the seam: taken before a
// temporary has a name.
TEST_P(AtomicOutput, FolderFlagsAreReadBeforeATemporaryIsNamed) {
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        std::optional<std::string> failure;
    };
    // The two refusing flags are tested as bits: append-only together with no-atime still refuses,
    // while no-atime with no-dump passes. ENOTTY, from a file system without such flags, counts as
    // no flag set.
    const Case cases[] = {
        {"append-only", [](FaultyFileSystem& fs) { fs.inodeFlagsAre = FS_APPEND_FL; },
         "File access denied"},
        {"immutable", [](FaultyFileSystem& fs) { fs.inodeFlagsAre = FS_IMMUTABLE_FL; },
         "File access denied"},
        {"append-only among others",
         [](FaultyFileSystem& fs) { fs.inodeFlagsAre = FS_NOATIME_FL | FS_APPEND_FL; },
         "File access denied"},
        {"other flags",
         [](FaultyFileSystem& fs) { fs.inodeFlagsAre = FS_NOATIME_FL | FS_NODUMP_FL; },
         std::nullopt},
        {"no flags on this file system", [](FaultyFileSystem& fs) { fs.inodeFlagsError = ENOTTY; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("out.txt", "earlier\r\n");
        FaultyFileSystem faulty;
        faulty.noUnnamedFiles = fileSystem.noUnnamedFiles;
        c.fault(faulty);
        {
            const ScopedFileSystem installed(faulty);
            EXPECT_EQ(replace("new\r\n"), c.failure);
        }
        EXPECT_EQ(readFile("out.txt"), c.failure ? "earlier\r\n" : "new\r\n");
        EXPECT_EQ(names(), Strings{"out.txt"});
        if (c.failure) {
            // Counts both ways a temporary can get a name in the folder, created with one or
            // linked in later. Either would be stuck in a folder that lets no name out.
            EXPECT_EQ(faulty.namedTemporaries + faulty.linkedTemporaries, 0);
        }
    }
}

// Without this the parameterized tests above would have no values to run with.
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicOutput,
                         ::testing::Values(Temporary::Unnamed, Temporary::Named), NameOf);

}  // namespace
}  // namespace zorvane
