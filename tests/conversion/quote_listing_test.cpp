/*
 * Checks which ".aqh" names a directory listing yields and what ShowFiles then does with them.
 * Each test fills the fixture's temporary directory and compares the listing, whose entries pair
 * an upper-cased name with the name on disk. The ShowFiles tests pass a recording view and look at
 * which of its setters were called. When the listing is empty or fails, the view's entries are
 * still set before the error comes out, while the count and the convert control stay untouched.
 */
#include "quote_listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io_error.h"
#include "quote_entry_printer.h"
#include "temporary_directory.h"

namespace zorvane {
namespace {

// Every list handed over is kept, so a test can count the calls as well as compare contents. The
// file count stays nullopt until it is set, which tells "not called" from an empty text.
class RecordingListingViews final : public ListingViews {
public:
    std::vector<std::vector<QuoteEntry>> entriesSet;
    std::optional<std::string> fileCount;
    bool convertEnabled = false;

    void setEntries(const std::vector<QuoteEntry>& entries) override {
        entriesSet.push_back(entries);
    }
    void setFileCount(const std::string& text) override { fileCount = text; }
    void enableConvert() override { convertEnabled = true; }
};

using Entries = std::vector<QuoteEntry>;
// An empty listing is one default entry, not an empty vector, so its size is 1.
const Entries kNoQuoteFiles{QuoteEntry{}};

class QuoteListing : public testing::TemporaryDirectoryTest {};

TEST_F(QuoteListing, UpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCaseAscii("abc.aqh"), "ABC.AQH");
    EXPECT_EQ(UpperCaseAscii("Def.AQH"), "DEF.AQH");
    // The neighbours of a and z, digits and bytes above 127 stay.
    EXPECT_EQ(UpperCaseAscii("`az{09_\xe9\xff"), "`AZ{09_\xe9\xff");
    EXPECT_EQ(UpperCaseAscii(""), "");
}

// Listed upper-cased, by the name on disk, in an order that ignores case:
// byte order would put every upper-case name first.
TEST_F(QuoteListing, NamesListedUpperCaseInAnOrderThatIgnoresCase) {
    struct Case {
        std::vector<std::string> files;
        Entries listed;
    };
    const Case cases[] = {
        {{"ghi.aqh", "abc.aqh", "Def.AQH"},
         {{"ABC.AQH", "abc.aqh"}, {"DEF.AQH", "Def.AQH"}, {"GHI.AQH", "ghi.aqh"}}},
        {{"b.aqh", "C.aqh", "a.AQH"}, {{"A.AQH", "a.AQH"}, {"B.AQH", "b.aqh"}, {"C.AQH", "C.aqh"}}},
    };
    for (const Case& c : cases) {
        // The fixture's hooks are run by hand to start each case in an empty directory; files left
        // from the first case would turn up in the second listing. Keeping the order TearDown,
        // SetUp leaves the pairs balanced with the calls GoogleTest makes itself.
        TearDown();
        SetUp();
        for (const std::string& file : c.files) {
            writeFile(file, "");
        }
        EXPECT_EQ(ListMatchingFiles(dir()), c.listed) << c.files.front();
    }
}

TEST_F(QuoteListing, WhichNamesAreListed) {
    // Matching goes by name alone, so a directory called x.aqh is listed like a file.
    makeDirectory("x.aqh");
    writeFile(".h.aqh", "");
    writeFile(".aqh", "");
    // The byte 0xe9 is not upper-cased, and it sorts after Y, so names compare as unsigned bytes.
    writeFile("\xe9t\xe9.aqh", "");
    writeFile("y.aQh", "");
    // Near misses: the last four characters must be ".aqh" in some mix of cases.
    for (const char* unlisted : {"x.aqhx", "x.aq", "aqh", "xaqh", "x.aqh.txt", "x.txt"}) {
        writeFile(unlisted, "");
    }

    EXPECT_EQ(ListMatchingFiles(dir()), (Entries{
                                            {".AQH", ".aqh"},
                                            {".H.AQH", ".h.aqh"},
                                            {"X.AQH", "x.aqh"},
                                            {"Y.AQH", "y.aQh"},
                                            {"\xe9T\xe9.AQH", "\xe9t\xe9.aqh"},
                                        }));
}

TEST_F(QuoteListing, ShowFilesListsCountsAndEnablesConvert) {
    writeFile("abc.aqh", "");
    writeFile("Def.AQH", "");
    writeFile("ghi.aqh", "");
    RecordingListingViews views;

    ShowFiles(dir(), views);

    // An ASSERT, because the next check indexes the first list.
    ASSERT_EQ(views.entriesSet.size(), 1u);
    EXPECT_EQ(views.entriesSet[0].size(), 3u);
    EXPECT_EQ(views.fileCount, "3 \".aqh\" files");
    EXPECT_TRUE(views.convertEnabled);
}

TEST_F(QuoteListing, ShowFilesTwiceGivesTheSameList) {
    writeFile("abc.aqh", "");
    writeFile("def.aqh", "");
    RecordingListingViews views;

    ShowFiles(dir(), views);
    // A repeated call hands over the whole list again, two entries and not four.
    ShowFiles(dir(), views);

    ASSERT_EQ(views.entriesSet.size(), 2u);
    EXPECT_EQ(views.entriesSet[1], views.entriesSet[0]);
    EXPECT_EQ(views.entriesSet[1].size(), 2u);
    EXPECT_EQ(views.fileCount, "2 \".aqh\" files");
}

TEST_F(QuoteListing, NoQuoteFilesLeavesOneEmptyEntry) {
    writeFile("abc.txt", "");
    RecordingListingViews views;

    EXPECT_EQ(ListMatchingFiles(dir()), kNoQuoteFiles);
    try {
        ShowFiles(dir(), views);
        ADD_FAILURE() << "no error raised";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "In Zorvane`s directory \"" + dir() + "\" there are no \".aqh\" files");
        EXPECT_EQ(error.what(), NoQuoteFilesMessage(dir()));
    }
    // The single empty entry arrived before the error was thrown.
    EXPECT_EQ(views.entriesSet, std::vector<Entries>{kNoQuoteFiles});
    EXPECT_EQ(views.fileCount, std::nullopt);
    EXPECT_FALSE(views.convertEnabled);
}

TEST_F(QuoteListing, MissingDirectory) {
    const std::string missing = pathOf("nowhere");
    try {
        ListMatchingFiles(missing);
        ADD_FAILURE() << "no error raised";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }

    RecordingListingViews views;
    try {
        ShowFiles(missing, views);
        ADD_FAILURE() << "no error raised";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    // The view's list is reset even though the directory could not be read.
    EXPECT_EQ(views.entriesSet, std::vector<Entries>{kNoQuoteFiles});
    EXPECT_EQ(views.fileCount, std::nullopt);
    EXPECT_FALSE(views.convertEnabled);
}

TEST_F(QuoteListing, FileCountText) {
    // The text has no singular form.
    EXPECT_EQ(FileCountText(1), "1 \".aqh\" files");
    EXPECT_EQ(FileCountText(12), "12 \".aqh\" files");
}

}  // namespace
}  // namespace zorvane
