/*
 * Checks two steps of wording an error message, the text chosen for an errno value and the closing
 * period added to a message.
 */
#include "conversion_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace zorvane {
namespace {

TEST(ConversionErrorText, IoErrorsByErrno) {
    struct Case {
        int errorNumber;
        const char* text;
    };
    // Errors without a wording of their own show their number, as EIO with 5 and EBUSY with 16.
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

TEST(ConversionErrorText, ClosingPeriod) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // The period depends on the last byte alone and is added only when that byte is above "."
    // (0x2e). So ")" (0x29) and a quotation mark (0x22) get none, "." itself is not doubled, and
    // an empty message stays empty.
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

}  // namespace
}  // namespace zorvane
