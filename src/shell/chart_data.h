// The bars of one converted file, and the work that reads them: the
// window opens the file at once, on its own thread, and lets the reading
// run on another while it draws what is ready.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bar_source.h"
#include "conversion_control.h"

namespace zorvane {

struct ChartData {
    std::unique_ptr<chart::BarSource> bars;
    // Reads the file into `bars`, on a thread of its own; returns early
    // when stopped. Throws IoError when the file cannot be read.
    std::function<void(const StopFlag& stop)> build;
};

// Opens the output file at `path`; `index` is the converter's line index
// of it when the window has one, else null. Throws IoError naming the file.
using ChartOpener = std::function<ChartData(const std::string& path, SharedLineIndex index)>;

// Opens through the opener in place: the program's, or a test's bars.
ChartData OpenChartData(const std::string& path, SharedLineIndex index);
// Returns the opener replaced.
ChartOpener ReplaceChartOpener(ChartOpener opener);

}  // namespace zorvane
