#include "chart_data.h"

#include "replaceable.h"

namespace zorvane {

namespace {

Replaceable<ChartOpener>& CurrentOpener() {
    static Replaceable<ChartOpener> opener(OpenBarFile);
    return opener;
}

}  // namespace

ChartData OpenChartData(const std::string& path, OutputLineIndex index) {
    return CurrentOpener()(path, std::move(index));
}

ChartOpener ReplaceChartOpener(ChartOpener opener) {
    return CurrentOpener().replace(std::move(opener));
}

}  // namespace zorvane
