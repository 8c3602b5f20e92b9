// The Convert command: every listed quote file converted in list order, its
// output written atomically beside it or into an output folder, and the
// outcome reported to views.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "conversion_control.h"
#include "io_error.h"
#include "quote_entry.h"

namespace zorvane {

inline constexpr std::chrono::milliseconds kPauseAfterEachFile{1500};

// Where a run reports. The window implements these with its views; the
// batch converter prints.
class ConversionViews {
public:
    virtual ~ConversionViews() = default;

    // At the start of a run: the file count, results and error files views
    // are emptied and the status text cleared. Output files and progress stay.
    virtual void clearForRun() = 0;
    virtual void appendErrorFile(const std::string& entryName) = 0;
    // `skipped` would have written the output file `converted` wrote in this
    // run (their names differ in case only), so it was not converted. It
    // counts as an error file, and is shown as one unless a view says more.
    virtual void sameOutputFile(const QuoteEntry& skipped, const QuoteEntry& converted) {
        (void)converted;
        appendErrorFile(skipped.listedName);
    }
    virtual void setStatus(const std::string& text) = 0;
    // The results view shows the converted lines of the run's last file,
    // which are exactly the bytes of the output file just written; `index`
    // tells where its lines start. It is handed over, not copied: at 2^31
    // lines it holds some 270 MB.
    virtual void showResults(const std::string& outputPath, OutputLineIndex index) = 0;
    // Views that show no results spare the run the index of a large file's
    // lines: a growing array, whose fresh pages the converting thread would
    // fault in for nothing. Only the last entry's index is ever shown, so
    // only the last entry's is made.
    virtual bool showsResults() const { return true; }
    virtual void appendOutputFile(const std::string& outputName) = 0;
    virtual void setProgress(const std::string& text) = 0;
    // While file `number` of `count` converts: bytes read of its size. Called
    // on the thread the run runs on, after each input buffer; a view that
    // shows it decides how often to redraw.
    virtual void fileProgress(size_t number, size_t count, uint64_t bytesRead, uint64_t fileSize) {
        (void)number, (void)count, (void)bytesRead, (void)fileSize;
    }
    // The pause after each written file, during which the user may act.
    // Returning false ends the run here, as when the window is closed.
    virtual bool pause(std::chrono::milliseconds duration) = 0;
    // A file that failed, named after its entry, in a run that goes on past
    // it (OnFileError::GoOn).
    virtual void fileFailed(const IoError& error) { (void)error; }
};

// What a run does when a file fails: stop there, as Convert does, or have
// the views report it and go on with the next file, as a watch does.
enum class OnFileError { Stop, GoOn };

std::string ErrorCountText(int faultyFiles);            // "Errors in 2 files"
std::string ProgressText(size_t number, size_t count);  // "3/10  done"

// While a file converts: how far, in whole percent of the size it had when
// opened (100 for an empty file, and at most 100 for one that grew).
int PercentRead(uint64_t bytesRead, uint64_t fileSize);
std::string ProgressText(size_t number, size_t count, int percent);  // "3/10  42%"
// A file done sooner than this shows no progress of its own: the redraws
// would only flicker.
inline constexpr std::chrono::milliseconds kQuietProgressStart{500};
inline constexpr const char* kNoErrorsText = "No errors found";

// Converts the entries of `directory`. Stops at the first I/O error by
// throwing IoError naming the entry, unless told to go on; outputs written
// before stay. Returns how many files were faulty, had the same output
// file as another, or failed.
// When `stop` is requested the run returns without a word: the file being
// converted keeps its old output and leaves no temporary behind.
// The outputs, and their temporaries, go into `outputDirectory`, opened
// once for the run; empty, or the quote folder itself, writes them beside
// the quotes. An output folder that cannot be opened or written stops the
// run before its first file with an IoError naming the folder.
int RunConversion(const std::string& directory, const std::vector<QuoteEntry>& entries,
                  ConversionViews& views, const StopFlag* stop = nullptr,
                  const std::string& outputDirectory = {},  // empty: beside the quotes
                  OnFileError onFileError = OnFileError::Stop);

// Throws the IoError RunConversion stops with when `path` cannot be an
// output folder, so that a front end can refuse it before any work.
void CheckOutputFolder(const std::string& path);

}  // namespace zorvane
