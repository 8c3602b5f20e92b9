/*
 * Gives the name the converter prints for itself.
 */
#pragma once

namespace zorvane {

inline constexpr const char* kProgramName = "zorvane-convert";

}  // namespace zorvane
