/*
 * Checks how failures become the texts a user reads: errno values through IoErrorText, closing
 * punctuation through WithClosingPeriod, and the exception in flight through
 * CurrentExceptionAsIoError. Each test loops over a table with expectations that do not abort, so
 * later rows still run after one fails.
 */
#include "io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <system_error>

namespace zorvane {
namespace {

TEST(IoErrorText, IoErrorsByErrno) {
    struct Case {
        int errorNumber;
        const char* text;
    };
    // Several errno values may share a text; one without its own shows its number, here the Linux
    // value: EIO is 5, EBUSY 16.
    const Case cases[] = {
        {ENOENT, "File not found"},
        {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {EACCES, "File access denied"},
        {EISDIR, "File access denied"},
        {ENOSPC, "Disk full"},
        {EFBIG, "Disk full"},
        {EIO, "I/O error 5"},
        {EBUSY, "I/O error 16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IoErrorText(c.errorNumber), c.text) << c.errorNumber;
    }
}

TEST(IoErrorText, ClosingPeriod) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // The last byte decides in these rows: above "." (0x2E) a period is added, otherwise not. So
    // "5" (0x35) gains one and ")" (0x29) does not; an empty message stays empty.
    const Case cases[] = {
        {"", ""},
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"I/O error 5", "I/O error 5."},
        {"(see above)", "(see above)"},
        {"no \".aqh\"", "no \".aqh\""},
        {"a-", "a-"},             // below "."
        {"a/", "a/."},            // just above "."
        {"caf\xe9", "caf\xe9."},  // bytes above 127 are above "." too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithClosingPeriod(c.message), c.shown) << c.message;
    }
}

// Whatever is thrown, the user reads one of the program's texts, never the
// words of a library.
TEST(IoErrorText, ForeignExceptionsInTheProgramsOwnWords) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string message;
        std::string entry;
    };
    // An errno under the generic category gets its IoErrorText wording, so EAGAIN shows as 11. A
    // number of the future category is no errno and must not be worded as one.
    const Case cases[] = {
        {"the program's own", [] { throw IoError("Disk full", "A.AQH"); }, "Disk full", "A.AQH"},
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory", ""},
        {"failed system call",
         [] { throw std::system_error(EAGAIN, std::generic_category(), "thread"); }, "I/O error 11",
         ""},
        {"file system library",
         [] {
             throw std::filesystem::filesystem_error(
                 "cannot get current path", "/q", std::error_code(ENOENT, std::generic_category()));
         },
         "File not found", "/q"},
        {"other category",
         [] { throw std::system_error(std::make_error_code(std::future_errc::no_state)); },
         "Unexpected error", ""},
        {"any std::exception", [] { throw std::runtime_error("vector::_M_range_check"); },
         "Unexpected error", ""},
        {"not even an exception", [] { throw 42; }, "Unexpected error", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
        } catch (...) {
            // Has to run inside the handler, while the thrown object is still the current
            // exception.
            const IoError error = CurrentExceptionAsIoError();
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.file(), c.entry);
        }
    }
}

}  // namespace
}  // namespace zorvane
