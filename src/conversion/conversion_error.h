// The one error type of the conversion library. It carries the message a
// user sees and, where one is involved, the entry or folder the error arose
// on, so a front end without a window to look at can name it.
#pragma once

#include <stdexcept>
#include <string>

namespace zorvane {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string message, std::string entry = {})
        : std::runtime_error(std::move(message)), entry_(std::move(entry)) {}

    // The entry name, or the folder's path, the error is about; may be empty.
    const std::string& entry() const { return entry_; }

private:
    std::string entry_;
};

// The message of an I/O failure, by errno, in the texts users of the
// program know: "File not found", "Disk full", "I/O error 74", ...
std::string IoErrorText(int errorNumber);

inline constexpr const char* kOutOfMemoryText = "Out of memory";
inline constexpr const char* kUnexpectedErrorText = "Unexpected error";

// For a front end's one place that shows errors, called inside a catch of
// any exception: the error in the program's own texts. A ConversionError
// gives its message and entry; a failed system call its I/O error text; an
// exhausted memory kOutOfMemoryText; anything else kUnexpectedErrorText.
// No text of a foreign exception reaches the user.
ConversionError CurrentExceptionAsConversionError() noexcept;

// How a message is shown: a closing period is added unless the text already
// ends in "." or another character at or below it in code order, such as a
// closing parenthesis or a double quote.
std::string WithClosingPeriod(std::string message);

}  // namespace zorvane
