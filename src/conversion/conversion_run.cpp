#include "conversion_run.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "atomic_output_file.h"
#include "directory.h"
#include "file_system.h"
#include "input_file.h"
#include "io_error.h"
#include "output_folder.h"
#include "quote_file_converter.h"
#include "quote_rules.h"

namespace zorvane {

namespace {

struct FileInRun {
    size_t number;
    size_t count;
};

struct RunFolders {
    const Directory& quotes;
    const OutputFolder& outputs;
};

FileOutcome ConvertQuoteFile(QuoteFileConverter& converter, RunFolders folders,
                             const QuoteEntry& entry, const std::string& outputName, FileInRun file,
                             ConversionViews& views, const StopFlag* stop,
                             OutputLineIndex* lineIndex) {
    InputFile input(folders.quotes.fd(), entry.nameOnDisk);
    // An output is about as large as its input: the lines lose the date's
    // dashes and gain the prefix.
    AtomicOutputFile output(folders.outputs, outputName, input.size());
    ConversionHooks hooks;
    hooks.stop = stop;
    hooks.lineIndex = lineIndex;
    hooks.progress = [&views, file, size = input.size()](uint64_t bytesRead) {
        views.fileProgress(file.number, file.count, bytesRead, size);
    };
    const FileOutcome outcome = converter.convert(input, entry.listedName, output, hooks);
    if (outcome == FileOutcome::Converted) {
        // An input written over while it was read keeps its old output.
        input.checkUnchanged();
        output.commit();
    }
    return outcome;
}

bool SameFolder(const Directory& a, const Directory& b) {
    struct stat first;
    struct stat second;
    FileSystem& fileSystem = CurrentFileSystem();
    return fileSystem.status(a.fd(), &first) == 0 && fileSystem.status(b.fd(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A folder that refuses new files would fail every file of the run, each
// named as if it were at fault; the folder is named once instead.
void CheckWritable(const Directory& folder, const std::string& path) {
    if (CurrentFileSystem().accessAt(folder.fd(), ".", W_OK) != 0) {
        ThrowIoErrorAbout(path);
    }
}

}  // namespace

void CheckOutputFolder(const std::string& path) {
    CheckWritable(Directory(path), path);
}

std::string ErrorCountText(int faultyFiles) {
    return "Errors in " + std::to_string(faultyFiles) + " files";
}

std::string ProgressText(size_t number, size_t count) {
    return std::to_string(number) + "/" + std::to_string(count) + "  done";
}

int PercentRead(uint64_t bytesRead, uint64_t fileSize) {
    return fileSize == 0 ? 100 : int(std::min<uint64_t>(100, bytesRead * 100 / fileSize));
}

std::string ProgressText(size_t number, size_t count, int percent) {
    return std::to_string(number) + "/" + std::to_string(count) + "  " + std::to_string(percent) +
           "%";
}

int RunConversion(const std::string& directoryPath, const std::vector<QuoteEntry>& entries,
                  ConversionViews& views, const StopFlag* stop, const std::string& outputDirectory,
                  OnFileError onFileError) {
    // The run keeps its own copy of the list: the views may change theirs
    // while it pauses.
    const std::vector<QuoteEntry> list = entries;
    views.clearForRun();
    if (list.empty()) {
        return 0;
    }
    const Directory directory(directoryPath);
    // Given the quote folder itself, by whatever path, a run is the run
    // that writes beside the quotes, which names the file that fails.
    std::optional<Directory> separateOutputs;
    if (!outputDirectory.empty()) {
        separateOutputs.emplace(outputDirectory);
        if (SameFolder(*separateOutputs, directory)) {
            separateOutputs.reset();
        } else {
            CheckWritable(*separateOutputs, outputDirectory);
        }
    }
    const OutputFolder outputFolder(separateOutputs ? separateOutputs->fd() : directory.fd());
    const RunFolders folders{directory, outputFolder};
    const std::string& outputPath = separateOutputs ? outputDirectory : directoryPath;
    int faultyFiles = 0;
    OutputLineIndex lineIndex;
    // Its buffers and second thread serve every file of the run.
    QuoteFileConverter converter;
    // Output name -> the entry that wrote it in this run.
    std::map<std::string, const QuoteEntry*> written;
    for (size_t index = 0; index < list.size(); ++index) {
        if (stop != nullptr && stop->requested()) {
            return faultyFiles;
        }
        const QuoteEntry& entry = list[index];
        const std::string outputName = OutputFileName(entry.listedName);
        if (const auto earlier = written.find(outputName); earlier != written.end()) {
            views.sameOutputFile(entry, *earlier->second);
            views.setStatus(ErrorCountText(++faultyFiles));
            continue;
        }
        FileOutcome outcome = FileOutcome::Faulty;
        std::optional<IoError> failed;
        try {
            const bool shown = views.showsResults() && index + 1 == list.size();
            outcome =
                ConvertQuoteFile(converter, folders, entry, outputName, {index + 1, list.size()},
                                 views, stop, shown ? &lineIndex : nullptr);
        } catch (const IoError& error) {
            if (onFileError == OnFileError::Stop) {
                throw IoError(error.what(), entry.listedName);
            }
            failed = IoError(error.what(), entry.listedName);
        } catch (...) {
            if (onFileError == OnFileError::Stop) {
                throw;
            }
            failed = IoError(CurrentExceptionAsIoError().what(), entry.listedName);
        }
        if (failed) {
            views.fileFailed(*failed);
            views.setStatus(ErrorCountText(++faultyFiles));
            continue;
        }
        if (outcome == FileOutcome::Stopped) {
            return faultyFiles;
        }
        if (outcome == FileOutcome::Faulty) {
            views.appendErrorFile(entry.listedName);
            views.setStatus(ErrorCountText(++faultyFiles));
        } else {
            written.emplace(outputName, &entry);
            if (index + 1 == list.size()) {
                views.showResults(JoinPath(outputPath, outputName), std::move(lineIndex));
            }
            views.appendOutputFile(outputName);
            views.setProgress(ProgressText(index + 1, list.size()));
            if (!views.pause(kPauseAfterEachFile)) {
                return faultyFiles;
            }
        }
        if (faultyFiles == 0) {
            views.setStatus(kNoErrorsText);
        }
    }
    return faultyFiles;
}

}  // namespace zorvane
