// Lets failed expectations show entries as text rather than as raw bytes.
#pragma once

#include <ostream>

#include "quote_entry.h"

namespace zorvane {

inline void PrintTo(const QuoteEntry& entry, std::ostream* out) {
    *out << "{\"" << entry.listedName << "\", \"" << entry.nameOnDisk << "\"}";
}

}  // namespace zorvane
