// A build without the chart's data library (src/chart) opens no charts:
// the window says so as it says any other error about the file.
#include "chart_data.h"
#include "io_error.h"

namespace zorvane {

ChartData OpenBarFile(const std::string& path, OutputLineIndex) {
    throw IoError("Charts are not part of this build", path);
}

}  // namespace zorvane
