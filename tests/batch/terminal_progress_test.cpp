/*
 * Checks the progress line's wording on its own, then its drawing into a temporary file that
 * stands where the terminal would. The tests pass made-up times counted from one start point, so
 * none of them sleeps. After a few updates, each drawing test reads back only the bytes added
 * since its previous read and compares them exactly, carriage returns and blanks included.
 */
#include "terminal_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using Clock = TerminalProgress::Clock;

class Progress : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(stream_, nullptr); }
    void TearDown() override { std::fclose(stream_); }

    // Everything drawn since the last call.
    std::string drawn() {
        // The stream is both written and read: the flush must come before the switch to reading,
        // and reading on to EOF lets writing resume.
        std::fflush(stream_);
        std::fseek(stream_, consumed_, SEEK_SET);
        std::string bytes;
        // An int, so that EOF stays distinct from a 0xFF byte.
        int c;
        while ((c = std::fgetc(stream_)) != EOF) {
            bytes.push_back(char(c));
        }
        consumed_ = std::ftell(stream_);
        return bytes;
    }

    std::FILE* stream_ = std::tmpfile();
    long consumed_ = 0;
    const Clock::time_point start_ = Clock::now();
};

TEST_F(Progress, Text) {
    EXPECT_EQ(TerminalProgress::Text("ACME.AQH", 3, 10, 42, 100), "3/10  42%  ACME.AQH");
    EXPECT_EQ(TerminalProgress::Text("E.AQH", 1, 1, 0, 0), "1/1  100%  E.AQH");
    // A file that grows while it is read does not pass 100%.
    EXPECT_EQ(TerminalProgress::Text("G.AQH", 1, 1, 300, 200), "1/1  100%  G.AQH");
    EXPECT_EQ(TerminalProgress::Text("a\nb", 1, 2, 1, 2), "1/2  50%  $'a\\nb'");
}

TEST_F(Progress, ShownAfterHalfASecondRedrawnInPlaceAndWiped) {
    TerminalProgress progress(stream_, true);
    progress.update("A.AQH", 1, 2, 0, 1000, start_);
    progress.update("A.AQH", 1, 2, 100, 1000, start_ + 400ms);
    EXPECT_EQ(drawn(), "");

    progress.update("A.AQH", 1, 2, 500, 1000, start_ + 600ms);
    progress.update("A.AQH", 1, 2, 510, 1000, start_ + 650ms);  // too soon to redraw
    EXPECT_EQ(drawn(), "\r1/2  50%  A.AQH");

    progress.update("A.AQH", 1, 2, 1000, 1000, start_ + 800ms);
    EXPECT_EQ(drawn(), "\r1/2  100%  A.AQH");

    progress.clear();
    // The wipe covers the last text exactly: "1/2  100%  A.AQH" is 16 characters.
    EXPECT_EQ(drawn(), "\r" + std::string(16, ' ') + "\r");
    progress.clear();
    EXPECT_EQ(drawn(), "");
}

TEST_F(Progress, NextFileStartsItsOwnHalfSecond) {
    TerminalProgress progress(stream_, true);
    progress.update("LONGNAME.AQH", 1, 2, 0, 10, start_);
    progress.update("LONGNAME.AQH", 1, 2, 5, 10, start_ + 600ms);
    drawn();

    progress.update("B.AQH", 2, 2, 0, 10, start_ + 700ms);
    // 22 blanks cover "1/2  50%  LONGNAME.AQH"; the new file's own text waits, being 0 ms into its
    // half second.
    EXPECT_EQ(drawn(), "\r" + std::string(22, ' ') + "\r");
    progress.update("B.AQH", 2, 2, 9, 10, start_ + 1300ms);
    EXPECT_EQ(drawn(), "\r2/2  90%  B.AQH");
}

TEST_F(Progress, NothingWhenNotATerminal) {
    TerminalProgress progress(stream_);  // a file
    progress.update("A.AQH", 1, 1, 0, 10, start_);
    progress.update("A.AQH", 1, 1, 5, 10, start_ + 1s);
    progress.clear();
    EXPECT_EQ(drawn(), "");
}

}  // namespace
}  // namespace zorvane
