#pragma once

#include <string>

namespace zorvane {

// One quote file as listed. Users see, and output names derive from, the
// upper-cased name; the file itself is opened by the name the directory
// holds, since this file system tells case apart.
struct QuoteEntry {
    std::string listedName;  // upper-cased: "ABC.AQH"
    std::string nameOnDisk;  // as the directory holds it: "abc.aqh"

    friend bool operator==(const QuoteEntry&, const QuoteEntry&) = default;
};

}  // namespace zorvane
