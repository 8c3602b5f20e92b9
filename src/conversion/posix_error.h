#pragma once

#include <cerrno>
#include <string>

#include "conversion_error.h"

namespace zorvane {

[[noreturn]] inline void ThrowIoError(int errorNumber = errno) {
    throw ConversionError(IoErrorText(errorNumber));
}

// The same for a failure that concerns one folder or file as a whole.
[[noreturn]] inline void ThrowIoErrorAbout(const std::string& path, int errorNumber = errno) {
    throw ConversionError(IoErrorText(errorNumber), path);
}

}  // namespace zorvane
