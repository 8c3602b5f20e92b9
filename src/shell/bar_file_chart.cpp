/*
 * Opens a bar file and pairs it with the function that builds its bars later.
 */
#include "bar_file.h"
#include "chart_data.h"

namespace zorvane {

ChartData OpenBarFile(const std::string& path, OutputLineIndex index) {
    auto file = std::make_unique<chart::BarFile>(path, std::move(index));
    // Moving the pointer leaves the object in place, so this reference stays valid.
    chart::BarFile& bars = *file;
    return {std::move(file), [&bars](const StopFlag& stop) { bars.build(stop); }};
}

}  // namespace zorvane
