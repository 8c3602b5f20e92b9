#pragma once

#include <cerrno>

#include "conversion_error.h"

namespace zorvane {

[[noreturn]] inline void ThrowIoError(int errorNumber = errno) {
    throw ConversionError(IoErrorText(errorNumber));
}

}  // namespace zorvane
