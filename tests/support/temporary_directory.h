// A fresh directory per test, so that every test sees exactly the files it
// wrote and can tell what the code under test left behind.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::testing {

// Keeps one resolved path in path_, set by SetUp, joined to a name by pathOf and deleted with its
// contents by TearDown. The helpers that read or change files throw std::runtime_error when the
// system refuses, so a broken setup fails the test instead of passing unnoticed; exists answers
// false instead. A derived fixture that overrides SetUp must call this one first, or path_ is
// empty and pathOf("a") gives "/a".
class TemporaryDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorvane-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern names the new directory afterwards. A
        // failed assertion returns here and leaves path_ empty.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        // The real path: a run through the working directory reports it resolved.
        path_ = std::filesystem::canonical(pattern).string();
    }

    void TearDown() override {
        // With an error code, remove_all reports a failed deletion here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& dir() const { return path_; }
    std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

    void writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes what the stream still buffers, so a write that fails only then is caught
        // by the check below.
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + pathOf(name));
        }
    }

    void writeFile(const std::string& name, const std::string& bytes, mode_t mode) const {
        // The mode comes last: a read-only one such as 0400 set earlier would stop an ordinary
        // user from opening the file for writing.
        writeFile(name, bytes);
        setMode(name, mode);
    }

    void makeDirectory(const std::string& name) const {
        if (::mkdir(pathOf(name).c_str(), 0755) != 0) {
            throw std::runtime_error("cannot create " + pathOf(name));
        }
    }

    void setMode(const std::string& name, mode_t mode) const {
        if (::chmod(pathOf(name).c_str(), mode) != 0) {
            throw std::runtime_error("cannot chmod " + pathOf(name));
        }
    }

    bool exists(const std::string& name) const {
        struct stat status;
        // lstat does not follow links, so a dangling symbolic link counts as existing.
        return ::lstat(pathOf(name).c_str(), &status) == 0;
    }

    std::string readFile(const std::string& name) const {
        std::ifstream in(pathOf(name), std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot read " + pathOf(name));
        }
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    mode_t modeOf(const std::string& name) const {
        struct stat status;
        if (::lstat(pathOf(name).c_str(), &status) != 0) {
            throw std::runtime_error("cannot stat " + pathOf(name));
        }
        // Drops the file type and keeps the permission, set-ID and sticky bits: 0100644 becomes
        // 0644.
        return status.st_mode & 07777;
    }

    // Every name in the directory, hidden ones included, sorted: what a test
    // compares to catch stray temporary files.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        DIR* handle = ::opendir(path_.c_str());
        if (handle == nullptr) {
            throw std::runtime_error("cannot list " + path_);
        }
        while (const dirent* entry = ::readdir(handle)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                found.push_back(name);
            }
        }
        ::closedir(handle);
        // readdir promises no order.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::string path_;
};

// Sorts its own copy, bytewise as names() does, so "B" comes before "a".
inline std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zorvane::testing
