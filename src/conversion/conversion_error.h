// The one error type of the conversion library. It carries the message a
// user sees and, where one is involved, the entry the error arose on, so a
// front end without a window to look at can name it.
#pragma once

#include <stdexcept>
#include <string>

namespace zorvane {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string message, std::string entry = {})
        : std::runtime_error(std::move(message)), entry_(std::move(entry)) {}

    const std::string& entry() const { return entry_; }

private:
    std::string entry_;
};

// The message of an I/O failure, by errno, in the texts users of the
// program know: "File not found", "Disk full", "I/O error 74", ...
std::string IoErrorText(int errorNumber);

// How a message is shown: a closing period is added unless the text already
// ends in "." or another character at or below it in code order, such as a
// closing parenthesis or a double quote.
std::string WithClosingPeriod(std::string message);

}  // namespace zorvane
