/*
 * Sends each request to open a chart through one replaceable opener, which starts out as the one
 * that reads a file.
 */
#include "chart_data.h"

#include "bar_file.h"
#include "replaceable.h"

namespace zorvane {

namespace {

// The program's: the file read as written.
ChartData OpenBarFile(const std::string& path, SharedLineIndex index) {
    auto file = std::make_unique<chart::BarFile>(path, std::move(index));
    // The work holds a reference to the object, not the pointer: the bars must outlive every run
    // of it.
    chart::BarFile& bars = *file;
    return {std::move(file), [&bars](const StopFlag& stop) { bars.build(stop); }};
}

// Built on first use, so a call during another file's static initialisation finds it ready.
Replaceable<ChartOpener>& CurrentOpener() {
    static Replaceable<ChartOpener> opener(OpenBarFile);
    return opener;
}

}  // namespace

ChartData OpenChartData(const std::string& path, SharedLineIndex index) {
    return CurrentOpener()(path, std::move(index));
}

ChartOpener ReplaceChartOpener(ChartOpener opener) {
    return CurrentOpener().replace(std::move(opener));
}

}  // namespace zorvane
