// Paths resolved and opened a part at a time: the same answers as the
// system's where it takes the path whole, and answers past PATH_MAX.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "deep_folder.h"
#include "directory.h"
#include "io_error.h"
#include "path_walk.h"
#include "temporary_directory.h"

namespace zorvane {
namespace {

using testing::DeepFolder;

// What realpath(3) makes of `path`: the path, or the errno as "errno N".
std::string SystemAnswer(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so free must release it. On
    // failure the pointer is null and errno says why.
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr),
                                                          ::free);
    return resolved ? std::string(resolved.get()) : "errno " + std::to_string(errno);
}

// ResolvePath returns the errno itself, 0 for success. A failure takes the same form as in
// SystemAnswer, so that the two strings can be compared.
std::string WalkAnswer(const std::string& path) {
    std::string resolved;
    const int failure = ResolvePath(path, resolved);
    return failure == 0 ? resolved : "errno " + std::to_string(failure);
}

// Everything relative is taken from the test's folder while it lives.
class PathWalk : public testing::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        TemporaryDirectoryTest::SetUp();
        // The working folder belongs to the whole process, so the old one is kept for TearDown to
        // restore; otherwise later tests would start from this one's folder.
        working_ = std::filesystem::current_path();
        std::filesystem::current_path(dir());
    }
    void TearDown() override {
        std::filesystem::current_path(working_);
        TemporaryDirectoryTest::TearDown();
    }

    // The target is stored as given and not checked, which lets a test make loops and dangling
    // links. A relative target counts from the link's own folder: "b" in "a/lb" means a/b.
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), pathOf(name).c_str()), 0) << name;
    }

private:
    std::filesystem::path working_;
};

TEST_F(PathWalk, ResolvesAsTheSystemDoesWhereItTakesThePathWhole) {
    makeDirectory("a");
    makeDirectory("a/b");
    writeFile("f", "");
    link("b", "a/lb");
    link("../a/b", "a/lup");
    link(pathOf("a/b"), "abs");
    link("abs", "chain");
    link("loop", "loop");
    link("nowhere", "dangling");
    link("f", "lf");
    // Links are followed before ".." is applied: "abs/.." is the parent of a/b, which is a, not
    // the test's folder. The last path goes a/b, a, the test's folder, a, a/b, a and ends at a/b.
    const char* const paths[] = {
        "a",        "a/",      "a/b/..",       "a/lb/..",  "a/lup/../b",
        "abs/..",   "chain",   "chain/",       "./a//b/.", "f",
        "f/",       "f/..",    "f/.",          "lf/",      "loop",
        "dangling", "nowhere", "a/nowhere/..", "..",       ".",
        "/",        "//",      "/..",          "",         "a/b/../../a/lb/../lb",
    };
    for (const std::string path : paths) {
        EXPECT_EQ(WalkAnswer(path), SystemAnswer(path)) << '"' << path << '"';
        const std::string absolute = pathOf(path);
        EXPECT_EQ(WalkAnswer(absolute), SystemAnswer(absolute)) << absolute;
    }
}

std::string Errno(int errorNumber) {
    return "errno " + std::to_string(errorNumber);
}

TEST_F(PathWalk, ResolvesPathsLongerThanPathMax) {
    const DeepFolder deep(dir());
    deep.write("a.aqh", "quotes");
    deep.link("../../..", "up");
    deep.link(dir(), "home");
    link(deep.top(), "in");
    const std::string& path = deep.path();
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Some answers are the parent rather than the folder itself, so the parent too must be longer
    // than the system takes whole.
    ASSERT_GT(parent.native().size(), size_t(PATH_MAX));
    struct Case {
        std::string given;
        std::string answer;
    };
    // The link "up" climbs three levels from the deep folder, hence two more parents above
    // `parent`. The path through "in" swaps the top folder for a link to it and must come back
    // with the real name. NAME_MAX + 1 is the shortest name that is too long.
    const Case cases[] = {
        {path, path},
        {path + "/", path},
        {path + "/..", parent},
        {deep.relativePath(), path},
        {"./" + deep.relativePath() + "/../", parent},
        {path + "/up", parent.parent_path().parent_path()},
        {path + "/home", dir()},
        {pathOf("in") + path.substr(deep.top().size()), path},
        {path + "/a.aqh", path + "/a.aqh"},
        {path + "/a.aqh/", Errno(ENOTDIR)},
        {path + "/nowhere", Errno(ENOENT)},
        {path + "/" + std::string(NAME_MAX + 1, 'x'), Errno(ENAMETOOLONG)},
    };
    for (const Case& c : cases) {
        // Shows the end, where the cases differ. A path under 40 characters would wrap the
        // subtraction and make substr throw.
        EXPECT_EQ(WalkAnswer(c.given), c.answer) << "..." << c.given.substr(c.given.size() - 40);
    }
}

TEST_F(PathWalk, FolderThatCannotBeResolvedIsNamedInFull) {
    const DeepFolder deep(dir());
    try {
        ResolveDirectory(deep.path() + "/nowhere");
        ADD_FAILURE() << "resolved";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "File not found");
        EXPECT_EQ(error.file(), deep.path() + "/nowhere");
    }
}

// The file's bytes through OpenPath, or its errno.
std::string OpenedBytes(int directoryFd, const std::string& path) {
    // OpenPath reports failure by a negative result and errno, unlike ResolvePath, which returns
    // the number.
    const int fd = OpenPath(directoryFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Errno(errno);
    }
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got < 0 ? Errno(errno) : std::string(buffer, size_t(got));
}

TEST_F(PathWalk, OpensPathsLongerThanPathMax) {
    const DeepFolder deep(dir());
    deep.write("a.aqh", "quotes");
    // O_PATH gives a descriptor that cannot be read but can serve as the starting point for
    // relative paths.
    const int folder = ::open(dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string& path = deep.path();
    // The folder's own last name, so that a path can step up by ".." and come down again to the
    // same file.
    const std::string level = path.substr(path.rfind('/') + 1);
    struct Case {
        int from;
        std::string path;
        std::string answer;
    };
    const Case cases[] = {
        {AT_FDCWD, path + "/a.aqh", "quotes"},
        {folder, deep.relativePath() + "//a.aqh", "quotes"},
        // An absolute path is the same from any folder.
        {folder, path + "/a.aqh", "quotes"},
        {AT_FDCWD, path + "/../" + level + "/a.aqh", "quotes"},
        {AT_FDCWD, path + "/nowhere", Errno(ENOENT)},
        {AT_FDCWD, path + "/a.aqh/b.aqh", Errno(ENOTDIR)},
        // A name no part can hold.
        {AT_FDCWD, path + "/" + std::string(PATH_MAX, 'x'), Errno(ENAMETOOLONG)},
        {AT_FDCWD, "/" + std::string(PATH_MAX, 'x'), Errno(ENAMETOOLONG)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenedBytes(c.from, c.path), c.answer)
            << "..." << c.path.substr(c.path.size() - 40);
    }
    // With a trailing slash and nothing after it, the deep folder itself is what gets opened.
    const int opened = OpenPath(AT_FDCWD, path + "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(opened, 0);
    ::close(opened);
    ::close(folder);
}

}  // namespace
}  // namespace zorvane
