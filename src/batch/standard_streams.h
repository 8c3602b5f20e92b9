// What the converter prints goes through here, so that a failure to print,
// such as a full disk under `>` or a closed standard output, is noticed and
// becomes the exit status instead of passing for success.
#pragma once

#include <string>
#include <string_view>

namespace zorvane {

// The name every message on standard error starts with.
inline constexpr const char* kProgramName = "zorvane-convert";

// Gives each of the descriptors 0, 1 and 2 that is closed a stand-in, so no
// file the program opens takes that number and receives its printing. The
// stand-ins for 1 and 2 refuse writes, so printing to a closed standard
// output still fails.
void OccupyClosedStandardStreams();

// One line on standard output.
void PrintLine(std::string_view text);

// "zorvane-convert: " and `text` on standard error, after what standard
// output holds so far.
void PrintError(std::string_view text);

// `subject: message.`, the subject quoted as a name and the message shown
// without raw control characters; the message alone without a subject.
std::string ErrorLine(const std::string& subject, const std::string& message);

// Hands what standard output holds to its reader now, as a watch does after
// each round of files for a journal that reads a pipe; a failure is noted
// for FinishStandardOutput.
void FlushStandardOutput();

// Flushes and closes standard output. Returns `status`, or, after saying
// why on standard error, 2 when any printing to standard output failed.
int FinishStandardOutput(int status);

}  // namespace zorvane
