// Output files for the chart's tests: lines as the converter writes them,
// a file of them in a temporary directory, and the BarFile that reads it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bar_file.h"
#include "calendar_date.h"
#include "temporary_directory.h"

namespace zorvane::chart::testing {

// Every field alike.
inline bool SameBar(const Bar& a, const Bar& b) {
    return a.valid == b.valid && a.date == b.date && a.open == b.open && a.high == b.high &&
           a.low == b.low && a.close == b.close && a.hasVolume == b.hasVolume &&
           a.volume == b.volume;
}

// An output line with its CR LF; prices as written, so the test can say
// exactly which text the file holds.
inline std::string Line(uint32_t date, const std::string& prices) {
    return "ABC,D," + std::to_string(date) + "," + prices + "\r\n";
}

// The day after a YYYYMMDD date.
inline uint32_t NextDay(uint32_t date) {
    if (IsCalendarDate(date + 1)) {
        return date + 1;
    }
    const uint32_t firstOfNextMonth = date / 100 * 100 + 101;
    return IsCalendarDate(firstOfNextMonth) ? firstOfNextMonth : (date / 10000 + 1) * 10000 + 101;
}

// Where every 64th line starts, found the slow way, as the converter
// hands it over.
inline SharedLineIndex IndexOf(const std::string& bytes) {
    OutputLineIndex index;
    for (size_t at = 0; at < bytes.size();) {
        if (index.lineCount++ % OutputLineIndex::kStride == 0) {
            index.starts.push_back(at);
        }
        const size_t end = bytes.find("\r\n", at);
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    index.size = bytes.size();
    return std::make_shared<const OutputLineIndex>(std::move(index));
}

class ChartFileTest : public zorvane::testing::TemporaryDirectoryTest {
protected:
    // The file written, opened and read through.
    std::unique_ptr<BarFile> built(const std::string& bytes, bool withIndex = false) {
        writeFile("ABC.txt", bytes);
        auto file = withIndex ? std::make_unique<BarFile>(pathOf("ABC.txt"), IndexOf(bytes))
                              : std::make_unique<BarFile>(pathOf("ABC.txt"));
        StopFlag stop;
        file->build(stop);
        return file;
    }
};

}  // namespace zorvane::chart::testing
