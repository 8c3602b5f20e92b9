/*
 * Runs RunConversion() on real files in a temporary directory and checks both the output files and
 * what the views were told. RecordingViews keeps the calls as strings in one list, from which of()
 * picks one kind, so that content and order can both be checked. The tests tell apart a faulty
 * file, whose content is bad and which is listed while the run goes on, from a file that cannot be
 * read or written, whose IoError ends the run unless it was told to go on. QuoteFile() and
 * Converted() give matching input and expected output.
 */
#include "conversion_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "io_error.h"
#include "quote_listing.h"
#include "temporary_directory.h"

namespace zorvane {
namespace {

using testing::Sorted;

// Remembers every call as "kind payload", in order, so a test can check both
// what each view was told and when.
class RecordingViews final : public ConversionViews {
public:
    // How many pauses return true before one returns false; negative: all do.
    int pausesBeforeStop = -1;
    std::vector<std::string> calls;
    // The output file as it was when the results view was asked to show it.
    std::vector<std::string> shownResults;

    void clearForRun() override { calls.push_back("clear"); }
    void appendErrorFile(const std::string& entryName) override {
        calls.push_back("error " + entryName);
    }
    void setStatus(const std::string& text) override { calls.push_back("status " + text); }
    // Reads the file during the call and not after the run, so a test can tell that the output was
    // complete under its final name when the view was told of it.
    void showResults(const std::string& outputPath, OutputLineIndex) override {
        calls.push_back("results " + outputPath);
        std::ifstream in(outputPath, std::ios::binary);
        shownResults.emplace_back(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
    }
    void appendOutputFile(const std::string& outputName) override {
        calls.push_back("output " + outputName);
    }
    void setProgress(const std::string& text) override { calls.push_back("progress " + text); }
    // Joins both parts of the error, giving for instance "failed SUB.AQH: File access denied".
    void fileFailed(const IoError& error) override {
        calls.push_back("failed " + error.file() + ": " + error.what());
    }
    // Does not wait, so the tests take no time over pauses; the length is only recorded. With
    // pausesBeforeStop at 1 the first pause returns true and leaves 0, and the second returns
    // false. At -1 neither condition holds, and it returns true without counting.
    bool pause(std::chrono::milliseconds duration) override {
        calls.push_back("pause " + std::to_string(duration.count()));
        if (pausesBeforeStop == 0) {
            return false;
        }
        if (pausesBeforeStop > 0) {
            --pausesBeforeStop;
        }
        return true;
    }

    // The payloads of one kind of call, in order.
    std::vector<std::string> of(const std::string& kind) const {
        std::vector<std::string> payloads;
        for (const std::string& call : calls) {
            // A call without a payload, such as "clear", yields an empty string, so that such
            // calls can still be counted.
            if (call == kind) {
                payloads.emplace_back();
            } else if (call.rfind(kind + " ", 0) == 0) {
                // The blank after the kind is part of the match, so a kind that is only the
                // beginning of another word is not taken. The payload starts behind that blank:
                // "progress 1/3  done" gives "1/3  done".
                payloads.push_back(call.substr(kind.size() + 1));
            }
        }
        return payloads;
    }
};

using Strings = std::vector<std::string>;

const std::string kHeader = "Date,Open,High,Low,Close,Volume\r\n";

// A good quote file whose one data line carries `day`, and what it converts
// to under `stem`.
std::string QuoteFile(const std::string& day) {
    return kHeader + "2001-03-" + day + ",12.50,13.00,12.10,12.80,10500\r\n";
}
// The header line is gone, the stem and "D" come first, and the date loses its hyphens: for "A"
// and "15" the line starts with "A,D,20010315,12.50".
std::string Converted(const std::string& stem, const std::string& day) {
    return stem + ",D,200103" + day + ",12.50,13.00,12.10,12.80,10500\r\n";
}

// One line that is no header: its second line is empty, so the file is faulty.
const std::string kFaultyFile = "2001-03-15,1,2,3,4\r\n";

// Listed as the listing lists it: upper-cased, opened by the name on disk.
QuoteEntry Entry(const std::string& fileName) {
    // Entry("a.aqh") gives {"A.AQH", "a.aqh"}. The first name is the one shown to the user and
    // sets the output's name, A.txt; the second is the one to open.
    return {UpperCaseAscii(fileName), fileName};
}

class ConversionRun : public testing::TemporaryDirectoryTest {
protected:
    void run(const std::vector<QuoteEntry>& entries) { RunConversion(dir(), entries, views); }

    // Runs expecting the run to stop; returns the error it stopped with.
    IoError runUntilError(const std::vector<QuoteEntry>& entries) {
        try {
            run(entries);
        } catch (const IoError& error) {
            // Returned as a copy, so that the caller can check the text and the file name as well
            // as the fact that the run stopped.
            return error;
        }
        ADD_FAILURE() << "the run did not stop";
        // ADD_FAILURE() does not leave the function, so something has to be returned; the empty
        // error then fails the caller's checks too.
        return IoError("");
    }

    RecordingViews views;
};

TEST_F(ConversionRun, TextsOfStatusAndProgress) {
    EXPECT_EQ(ErrorCountText(1), "Errors in 1 files");
    // The texts are fixed to the letter: "files" even for one, and two blanks before "done".
    EXPECT_EQ(ErrorCountText(12), "Errors in 12 files");
    EXPECT_EQ(ProgressText(3, 10), "3/10  done");
    EXPECT_STREQ(kNoErrorsText, "No errors found");
}

// Good and faulty files in every order: what is written, what each view is
// told, and that a faulty file's old output is left as it was.
TEST_F(ConversionRun, GoodAndFaultyFiles) {
    struct File {
        std::string name;
        std::string content;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::vector<File> before;  // outputs from an earlier run
        Strings outputs;
        Strings errors;
        Strings progress;
        size_t pauses;     // a faulty file is not paused after
        Strings statuses;  // after each good file while none was faulty, and each faulty one
        Strings results;   // the last file's lines, when it was written
        std::vector<File> after;
    };
    // Progress gives the file's place in the list and not the number of successes, so with the
    // second of three files faulty it goes from "1/3" to "3/3". In that case the status is not set
    // again after the third file, so the error count stays in view.
    const Case cases[] = {
        {"three good files",
         {{"a.aqh", QuoteFile("15")}, {"b.aqh", QuoteFile("16")}, {"c.aqh", QuoteFile("17")}},
         {},
         {"A.txt", "B.txt", "C.txt"},
         {},
         {"1/3  done", "2/3  done", "3/3  done"},
         3,
         {"No errors found", "No errors found", "No errors found"},
         {Converted("C", "17")},
         {{"A.txt", Converted("A", "15")},
          {"B.txt", Converted("B", "16")},
          {"C.txt", Converted("C", "17")}}},
        // Once a file was faulty, the status keeps counting errors.
        {"a faulty file between good ones",
         {{"a.aqh", QuoteFile("15")}, {"b.aqh", kFaultyFile}, {"c.aqh", QuoteFile("17")}},
         {},
         {"A.txt", "C.txt"},
         {"B.AQH"},
         {"1/3  done", "3/3  done"},
         2,
         {"No errors found", "Errors in 1 files"},
         {Converted("C", "17")},
         {{"A.txt", Converted("A", "15")}, {"C.txt", Converted("C", "17")}}},
        {"every faulty file counted",
         {{"a.aqh", kFaultyFile}, {"b.aqh", ""}, {"c.aqh", QuoteFile("17")}},
         {},
         {"C.txt"},
         {"A.AQH", "B.AQH"},
         {"3/3  done"},
         1,
         {"Errors in 1 files", "Errors in 2 files"},
         {Converted("C", "17")},
         {{"C.txt", Converted("C", "17")}}},
        {"the last file faulty shows no results",
         {{"a.aqh", QuoteFile("15")}, {"b.aqh", kFaultyFile}},
         {},
         {"A.txt"},
         {"B.AQH"},
         {"1/2  done"},
         1,
         {"No errors found", "Errors in 1 files"},
         {},
         {{"A.txt", Converted("A", "15")}}},
        {"a faulty file keeps its earlier output",
         {{"a.aqh", kFaultyFile}, {"b.aqh", QuoteFile("16")}},
         {{"A.txt", "from an earlier run\r\n"}},
         {"B.txt"},
         {"A.AQH"},
         {"2/2  done"},
         1,
         {"Errors in 1 files"},
         {Converted("B", "16")},
         {{"A.txt", "from an earlier run\r\n"}, {"B.txt", Converted("B", "16")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives every case an empty directory; outputs of the case before would otherwise turn up
        // in names().
        TearDown();
        SetUp();
        // Drops the calls recorded by the case before, as one fixture object serves the whole
        // table.
        views = RecordingViews();
        std::vector<QuoteEntry> entries;
        // Collects the inputs here and the files of `after` further down. Those of `before` are
        // not added, so an earlier output that should survive has to be listed in `after` as well.
        Strings expectedNames;
        for (const File& file : c.files) {
            writeFile(file.name, file.content);
            entries.push_back(Entry(file.name));
            expectedNames.push_back(file.name);
        }
        for (const File& file : c.before) {
            writeFile(file.name, file.content);
        }

        run(entries);

        for (const File& file : c.after) {
            EXPECT_EQ(readFile(file.name), file.content) << file.name;
            expectedNames.push_back(file.name);
        }
        // Compares the full listing, so an output for a faulty file or a leftover temporary fails
        // the case just as a missing file does.
        EXPECT_EQ(names(), Sorted(expectedNames));
        EXPECT_EQ(views.calls.front(), "clear");
        EXPECT_EQ(views.of("clear").size(), 1u);
        EXPECT_EQ(views.of("output"), c.outputs);
        EXPECT_EQ(views.of("error"), c.errors);
        EXPECT_EQ(views.of("progress"), c.progress);
        EXPECT_EQ(views.of("pause"),
                  Strings(c.pauses, std::to_string(kPauseAfterEachFile.count())));
        EXPECT_EQ(views.of("status"), c.statuses);
        // Only the last file's lines reach the results view, and only when
        // it was written.
        EXPECT_EQ(views.shownResults, c.results);
        // The results view is given the full path, and it is that of the last output. When the
        // last file was faulty it is not called at all, although earlier files were written.
        EXPECT_EQ(views.of("results"),
                  c.results.empty() ? Strings{} : Strings{pathOf(c.outputs.back())});
    }
}

TEST_F(ConversionRun, ProgressIsShownBeforeThePauseOfItsFile) {
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("b.aqh", QuoteFile("16"));

    run({Entry("a.aqh"), Entry("b.aqh")});

    const Strings& calls = views.calls;
    const auto progress = std::find(calls.begin(), calls.end(), "progress 1/2  done");
    const auto output = std::find(calls.begin(), calls.end(), "output A.txt");
    const auto pause = std::find(calls.begin(), calls.end(), "pause 1500");
    // Has to be asserted first: with no pause recorded, `pause` would be end() and the two
    // comparisons would hold without proof. A missing progress or output call needs no check of
    // its own, as end() is not less than `pause`.
    ASSERT_NE(pause, calls.end());
    EXPECT_LT(progress, pause);
    EXPECT_LT(output, pause);
}

TEST_F(ConversionRun, SecondRunWritesAndListsTheOutputsAgain) {
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("b.aqh", QuoteFile("16"));
    const std::vector<QuoteEntry> entries{Entry("a.aqh"), Entry("b.aqh")};

    run(entries);
    // Changes one output so that the second run has to write it again; a run that skipped files
    // already converted would leave this text behind.
    writeFile("A.txt", "changed in between\r\n");
    run(entries);

    EXPECT_EQ(readFile("A.txt"), Converted("A", "15"));
    EXPECT_EQ(readFile("B.txt"), Converted("B", "16"));
    EXPECT_EQ(views.of("clear").size(), 2u);
    EXPECT_EQ(views.of("output"), (Strings{"A.txt", "B.txt", "A.txt", "B.txt"}));
    EXPECT_EQ(views.of("progress"), (Strings{"1/2  done", "2/2  done", "1/2  done", "2/2  done"}));
}

TEST_F(ConversionRun, HeaderOnlyFileGivesAnEmptyOutputFile) {
    // A header counts as a line even without a line end and without the volume column. In the last
    // one the quote line after the 0x1a byte must not be read. Its literal is split in two because
    // a hex escape would otherwise swallow the digits that follow.
    const std::string headerOnlyFiles[] = {
        "Date,Open,High,Low,Close,Volume",
        "Date,Open,High,Low,Close,Volume\r\n",
        "Date,Open,High,Low,Close\n",
        "Date,Open,High,Low,Close,Volume\r\n\x1a"
        "2001-03-15,1,2,3,4\r\n",
    };
    for (const std::string& bytes : headerOnlyFiles) {
        SCOPED_TRACE(bytes);
        writeFile("h.aqh", bytes);
        // The earlier output must end up empty. That sets a file with only a header, which is
        // converted, apart from a faulty one, which would leave the old text in place.
        writeFile("H.txt", "earlier output\r\n");
        // All rounds share one directory and one set of views, so the calls of the round before
        // have to go.
        views.calls.clear();

        run({Entry("h.aqh")});

        EXPECT_EQ(readFile("H.txt"), "");
        EXPECT_EQ(views.of("output"), Strings{"H.txt"});
        EXPECT_EQ(views.of("error"), Strings{});
    }
}

TEST_F(ConversionRun, OneLineFileIsFaultyEvenAfterALongerFile) {
    // The first file has no header, so it is converted only because its
    // second line is long enough; that line must not count for the next file.
    writeFile("a.aqh", "2001-03-15,1,2,3,4\r\n2001-03-16,5,6,7,8\r\n");
    writeFile("b.aqh", "2001-03-17,1,2,3,4\r\n");

    run({Entry("a.aqh"), Entry("b.aqh")});

    // With no header in the file, its first line is a quote like the others and appears in the
    // output.
    EXPECT_EQ(readFile("A.txt"), "A,D,20010315,1,2,3,4\r\nA,D,20010316,5,6,7,8\r\n");
    EXPECT_EQ(views.of("error"), Strings{"B.AQH"});
    EXPECT_FALSE(exists("B.txt"));
}

TEST_F(ConversionRun, LinesEndAtLfAlone) {
    writeFile("u.aqh", "Date,Open,High,Low,Close\n2001-03-15,1,2,3,4\n2001-03-16,5,6,7,8\n");

    run({Entry("u.aqh")});

    // The input's line ends do not carry over: the output has CR LF though the input has LF alone.
    EXPECT_EQ(readFile("U.txt"), "U,D,20010315,1,2,3,4\r\nU,D,20010316,5,6,7,8\r\n");
}

TEST_F(ConversionRun, ExistingOutputIsReplacedKeepingItsPermissions) {
    writeFile("a.aqh", QuoteFile("15"));
    // Longer than the 44 bytes that replace it, so a file merely overwritten from the start would
    // show the rest of the x's.
    writeFile("A.txt", std::string(1000, 'x'), 0640);

    run({Entry("a.aqh")});

    EXPECT_EQ(readFile("A.txt"), Converted("A", "15"));
    EXPECT_EQ(modeOf("A.txt"), 0640u);
    EXPECT_EQ(names(), Sorted({"a.aqh", "A.txt"}));
}

TEST_F(ConversionRun, ReadOnlyOutputStopsTheRun) {
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("b.aqh", QuoteFile("16"));
    writeFile("c.aqh", QuoteFile("17"));
    writeFile("B.txt", "kept\r\n", 0444);

    const IoError error = runUntilError({Entry("a.aqh"), Entry("b.aqh"), Entry("c.aqh")});

    EXPECT_STREQ(error.what(), "File access denied");
    // The error names the quote file as it is listed, though it was the output B.txt that refused.
    EXPECT_EQ(error.file(), "B.AQH");
    EXPECT_EQ(readFile("A.txt"), Converted("A", "15"));
    EXPECT_EQ(readFile("B.txt"), "kept\r\n");
    EXPECT_EQ(modeOf("B.txt"), 0444u);
    // There is no C.txt: the run ended at the second file. What was converted before it stays.
    EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "c.aqh", "A.txt", "B.txt"}));
    EXPECT_EQ(views.of("output"), Strings{"A.txt"});
    EXPECT_EQ(views.of("progress"), Strings{"1/3  done"});
}

TEST_F(ConversionRun, EntriesThatCannotBeReadStopTheRun) {
    struct Case {
        const char* what;
        QuoteEntry entry;
        const char* message;
    };
    const Case cases[] = {
        {"file removed after the listing", Entry("gone.aqh"), "File not found"},
        {"empty entry of a listing that found nothing", QuoteEntry{}, "File not found"},
        {"directory", Entry("sub.aqh"), "File access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case, so that the A.txt found below was written in this
        // round.
        TearDown();
        SetUp();
        writeFile("a.aqh", QuoteFile("15"));
        writeFile("b.aqh", QuoteFile("16"));
        makeDirectory("sub.aqh");
        views.calls.clear();

        // The entry that fails stands between two good ones: A.txt shows that the work before it
        // is kept, and the absence of B.txt that nothing after it is tried.
        const IoError error = runUntilError({Entry("a.aqh"), c.entry, Entry("b.aqh")});

        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.file(), c.entry.listedName);
        EXPECT_EQ(readFile("A.txt"), Converted("A", "15"));
        EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "sub.aqh", "A.txt"}));
        EXPECT_EQ(views.of("output"), Strings{"A.txt"});
    }
}

// A run told to go on, as a watch's is, reports a file that fails and
// converts the rest; the count it returns holds every file that went wrong.
TEST_F(ConversionRun, RunThatGoesOnReportsAFileThatFailsAndConvertsTheRest) {
    writeFile("a.aqh", QuoteFile("15"));
    makeDirectory("sub.aqh");
    writeFile("c.aqh", kFaultyFile);
    writeFile("d.aqh", QuoteFile("16"));

    const int errorFiles =
        RunConversion(dir(), {Entry("a.aqh"), Entry("sub.aqh"), Entry("c.aqh"), Entry("d.aqh")},
                      views, nullptr, {}, OnFileError::GoOn);

    // sub.aqh is a directory and cannot be read, c.aqh is faulty. The views hear of them by
    // different calls, fileFailed() and appendErrorFile(), but both add to the count and to the
    // status.
    EXPECT_EQ(errorFiles, 2);
    EXPECT_EQ(views.of("failed"), Strings{"SUB.AQH: File access denied"});
    EXPECT_EQ(views.of("error"), Strings{"C.AQH"});
    EXPECT_EQ(views.of("output"), (Strings{"A.txt", "D.txt"}));
    EXPECT_EQ(views.of("status").back(), "Errors in 2 files");
    EXPECT_EQ(readFile("D.txt"), Converted("D", "16"));
}

TEST_F(ConversionRun, OutputNameHeldByADirectoryStopsTheRun) {
    writeFile("a.aqh", QuoteFile("15"));
    makeDirectory("A.txt");
    // Keeps the directory from being empty and shows afterwards that it was not touched.
    writeFile("A.txt/inside", "x");

    const IoError error = runUntilError({Entry("a.aqh")});

    EXPECT_STREQ(error.what(), "File access denied");
    EXPECT_EQ(error.file(), "A.AQH");
    EXPECT_EQ(readFile("A.txt/inside"), "x");
    EXPECT_EQ(names(), Sorted({"a.aqh", "A.txt"}));
}

TEST_F(ConversionRun, MissingDirectoryStopsTheRun) {
    writeFile("a.aqh", QuoteFile("15"));

    // Here the folder itself cannot be found, so the run throws without listing any output.
    EXPECT_THROW(RunConversion(pathOf("nowhere"), {Entry("a.aqh")}, views), IoError);
    EXPECT_EQ(views.of("output"), Strings{});
}

TEST_F(ConversionRun, FileIsOpenedByItsNameOnDisk) {
    writeFile("abc.aqh", QuoteFile("15"));

    // On a file system that tells upper from lower case, opening the listed name would not find
    // the file. The output still takes its stem from that listed name.
    run({{"ABC.AQH", "abc.aqh"}});

    EXPECT_EQ(readFile("ABC.txt"), Converted("ABC", "15"));
    EXPECT_EQ(names(), Sorted({"abc.aqh", "ABC.txt"}));
    EXPECT_EQ(views.of("output"), Strings{"ABC.txt"});
}

TEST_F(ConversionRun, PauseReturningFalseEndsTheRunAfterThatFile) {
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("b.aqh", QuoteFile("16"));
    writeFile("c.aqh", QuoteFile("17"));
    // The pause after a.aqh returns true and the one after b.aqh false. A pause comes after its
    // file has been written, so B.txt is there and c.aqh is never begun.
    views.pausesBeforeStop = 1;

    run({Entry("a.aqh"), Entry("b.aqh"), Entry("c.aqh")});

    EXPECT_EQ(names(), Sorted({"a.aqh", "b.aqh", "c.aqh", "A.txt", "B.txt"}));
    EXPECT_EQ(views.of("output"), (Strings{"A.txt", "B.txt"}));
    EXPECT_EQ(views.of("pause").size(), 2u);
}

TEST_F(ConversionRun, NoEntriesOnlyClearsTheViews) {
    run({});

    // Clearing is the only call: with no files there is no status either, not even the one for no
    // errors.
    EXPECT_EQ(views.calls, Strings{"clear"});
    EXPECT_EQ(names(), Strings{});
}

TEST_F(ConversionRun, RunWorksOnItsOwnCopyOfTheList) {
    // The window may list anew during a pause; the run goes on with the
    // entries it started with.
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("b.aqh", QuoteFile("16"));
    std::vector<QuoteEntry> entries{Entry("a.aqh"), Entry("b.aqh")};

    // Stands in for a window that changes its list while the run waits. fileFailed() is not
    // overridden, so the base class's own version is used.
    class ListingAnewViews final : public ConversionViews {
    public:
        explicit ListingAnewViews(std::vector<QuoteEntry>& list) : list_(list) {}
        std::vector<std::string> outputs;
        void clearForRun() override {}
        void appendErrorFile(const std::string&) override {}
        void setStatus(const std::string&) override {}
        void showResults(const std::string&, OutputLineIndex) override {}
        void appendOutputFile(const std::string& name) override { outputs.push_back(name); }
        void setProgress(const std::string&) override {}
        bool pause(std::chrono::milliseconds) override {
            // Cuts the caller's vector down to one empty entry during the first pause. A run still
            // reading that vector would never reach b.aqh, and B.txt would not be among the
            // outputs.
            list_.assign(1, QuoteEntry{});
            return true;
        }

    private:
        // Has to be a reference to the very vector handed to RunConversion(); changing a copy
        // would test nothing.
        std::vector<QuoteEntry>& list_;
    } listingAnew(entries);

    RunConversion(dir(), entries, listingAnew);

    EXPECT_EQ(listingAnew.outputs, (Strings{"A.txt", "B.txt"}));
}

// Outputs in a folder of their own: written there with their temporaries,
// the results shown from there, nothing beside the quotes.
TEST_F(ConversionRun, OutputFolderTakesTheOutputs) {
    makeDirectory("quotes");
    makeDirectory("out");
    writeFile("quotes/a.aqh", QuoteFile("15"));
    writeFile("quotes/b.aqh", kFaultyFile);
    writeFile("quotes/c.aqh", QuoteFile("17"));
    writeFile("out/A.txt", "earlier\r\n", 0640);
    testing::FaultyFileSystem fileSystem;
    fileSystem.noUnnamedFiles = true;  // so that a temporary has a name, and a folder
    const ScopedFileSystem scoped(fileSystem);

    RunConversion(pathOf("quotes"), {Entry("a.aqh"), Entry("b.aqh"), Entry("c.aqh")}, views,
                  nullptr, pathOf("out"));

    EXPECT_EQ(readFile("out/A.txt"), Converted("A", "15"));
    EXPECT_EQ(modeOf("out/A.txt"), 0640u);
    EXPECT_EQ(readFile("out/C.txt"), Converted("C", "17"));
    EXPECT_EQ(names(), Sorted({"out", "quotes"}));
    // names() lists only the top folder, so the quote folder is read here to show that neither an
    // output nor a temporary was put in it.
    std::vector<std::string> quotes;
    for (const auto& file : std::filesystem::directory_iterator(pathOf("quotes"))) {
        quotes.push_back(file.path().filename().string());
    }
    EXPECT_EQ(Sorted(quotes), Sorted({"a.aqh", "b.aqh", "c.aqh"}));
    // One temporary each for a.aqh and c.aqh; the faulty b.aqh never gets as far as one.
    EXPECT_EQ(fileSystem.namedTemporaries, 2);
    EXPECT_EQ(views.of("output"), (Strings{"A.txt", "C.txt"}));
    EXPECT_EQ(views.of("error"), Strings{"B.AQH"});
    // The path leads to the output folder, so the view reads the file where it was really written.
    EXPECT_EQ(views.of("results"), Strings{pathOf("out/C.txt")});
}

// The quote folder named as the output folder, by another path, is the run
// beside the quotes: a file it cannot write is named, not the folder.
TEST_F(ConversionRun, OutputFolderThatIsTheQuoteFolderWritesBesideTheQuotes) {
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("b.aqh", QuoteFile("16"));
    writeFile("B.txt", "kept\r\n", 0444);

    // Stays empty when nothing is thrown, and the check of the text below then fails.
    // runUntilError() cannot be used here, since it passes no output folder.
    IoError error("");
    try {
        // The added "/." gives the same folder another spelling, so comparing the two paths as
        // text would take them for different folders.
        RunConversion(dir(), {Entry("a.aqh"), Entry("b.aqh")}, views, nullptr, dir() + "/.");
    } catch (const IoError& thrown) {
        error = thrown;
    }

    EXPECT_STREQ(error.what(), "File access denied");
    EXPECT_EQ(error.file(), "B.AQH");
    EXPECT_EQ(readFile("A.txt"), Converted("A", "15"));
    // The last file of the list was not written, so there are no results to show, even though
    // A.txt was converted before it.
    EXPECT_EQ(views.of("results"), Strings{});
}

// A folder that cannot take the outputs stops the run before its first
// file, named once rather than as every file's fault.
TEST_F(ConversionRun, OutputFolderThatCannotBeWrittenIsNamed) {
    writeFile("a.aqh", QuoteFile("15"));
    writeFile("file", "");
    makeDirectory("out");
    struct Case {
        const char* what;
        std::string folder;
        std::optional<int> accessError;
        const char* message;
    };
    const Case cases[] = {
        {"missing", pathOf("nowhere"), std::nullopt, "File not found"},
        {"a file", pathOf("file"), std::nullopt, "Invalid filename"},
        {"not writable", pathOf("out"), EACCES, "File access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FaultyFileSystem fileSystem;
        // An empty value leaves the access check alone, as the first two folders fail by
        // themselves. For the third the refusal is made up here, because taking the mode's write
        // bits away would not stop root.
        fileSystem.accessError = c.accessError;
        const ScopedFileSystem scoped(fileSystem);
        views = RecordingViews();

        IoError error("");
        try {
            RunConversion(dir(), {Entry("a.aqh")}, views, nullptr, c.folder);
        } catch (const IoError& thrown) {
            error = thrown;
        }

        EXPECT_STREQ(error.what(), c.message);
        // Names the folder and not A.AQH, which tells this error from one that belongs to a single
        // quote file.
        EXPECT_EQ(error.file(), c.folder);
        EXPECT_EQ(views.of("output"), Strings{});
        EXPECT_EQ(names(), Sorted({"a.aqh", "file", "out"}));
        // The check can also be made by itself, before any run, and must refuse the same folders.
        // It is called while the faulty file system is still installed, as the third case depends
        // on it.
        EXPECT_THROW(CheckOutputFolder(c.folder), IoError);
    }
}

}  // namespace
}  // namespace zorvane
