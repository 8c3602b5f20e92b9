#include "conversion_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "atomic_output_file.h"
#include "directory.h"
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

FileOutcome ConvertQuoteFile(QuoteFileConverter& converter, const Directory& directory,
                             const OutputFolder& outputFolder, const QuoteEntry& entry,
                             const std::string& outputName, FileInRun file, ConversionViews& views,
                             const StopFlag* stop, OutputLineIndex* lineIndex) {
    InputFile input(directory.fd(), entry.nameOnDisk);
    // An output is about as large as its input: the lines lose the date's
    // dashes and gain the prefix.
    AtomicOutputFile output(outputFolder, outputName, input.size());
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

// A folder the user chose for the outputs: one that cannot take them is
// reported as the folder's own error, before the first file, rather than as
// the first file's.
void CheckWritableFolder(const Directory& folder, const std::string& path) {
    if (::faccessat(folder.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        ThrowIoErrorAbout(path);
    }
}

}  // namespace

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

void RunConversion(const std::string& directoryPath, const std::vector<QuoteEntry>& entries,
                   ConversionViews& views, const StopFlag* stop,
                   const std::string& outputDirectoryPath) {
    // The run keeps its own copy of the list: the views may change theirs
    // while it pauses.
    const std::vector<QuoteEntry> list = entries;
    views.clearForRun();
    if (list.empty()) {
        return;
    }
    const Directory directory(directoryPath);
    std::optional<Directory> separateOutput;
    if (!outputDirectoryPath.empty()) {
        separateOutput.emplace(outputDirectoryPath);
        CheckWritableFolder(*separateOutput, outputDirectoryPath);
    }
    const Directory& outputDirectory = separateOutput ? *separateOutput : directory;
    const OutputFolder outputFolder(outputDirectory.fd());
    const std::string& outputPath = separateOutput ? outputDirectoryPath : directoryPath;
    int faultyFiles = 0;
    OutputLineIndex lineIndex;
    // Its buffers and second thread serve every file of the run.
    QuoteFileConverter converter;
    // Output name -> the entry that wrote it in this run.
    std::map<std::string, const QuoteEntry*> written;
    for (size_t index = 0; index < list.size(); ++index) {
        if (stop != nullptr && stop->requested()) {
            return;
        }
        const QuoteEntry& entry = list[index];
        const std::string outputName = OutputFileName(entry.listedName);
        if (const auto earlier = written.find(outputName); earlier != written.end()) {
            views.sameOutputFile(entry, *earlier->second);
            views.setStatus(ErrorCountText(++faultyFiles));
            continue;
        }
        FileOutcome outcome;
        try {
            const bool shown = views.showsResults() && index + 1 == list.size();
            outcome = ConvertQuoteFile(converter, directory, outputFolder, entry, outputName,
                                       {index + 1, list.size()}, views, stop,
                                       shown ? &lineIndex : nullptr);
        } catch (const IoError& error) {
            throw IoError(error.what(), entry.listedName);
        }
        if (outcome == FileOutcome::Stopped) {
            return;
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
                return;
            }
        }
        if (faultyFiles == 0) {
            views.setStatus(kNoErrorsText);
        }
    }
}

}  // namespace zorvane
