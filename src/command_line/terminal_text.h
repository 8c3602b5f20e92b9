// Names and texts made safe to print: a file name may hold any byte but "/"
// and NUL, and an escape sequence or a line break in one would recolour the
// terminal or split a line of the report.
#pragma once

#include <string>
#include <string_view>

namespace zorvane {

// `name` as ls quotes it for a terminal: unchanged when every character
// prints, otherwise in the shell's $'...' form with each non-printing byte
// escaped ("a\033b.aqh" gives $'a\033b.aqh'), which a user can paste back.
std::string TerminalName(std::string_view name);

// `text` with every non-printing byte shown as "?", for messages that hold
// a path within their own words.
std::string TerminalText(std::string_view text);

}  // namespace zorvane
