// The one error type of the program, whatever raised it: a file that could
// not be read or written, a folder that could not be listed, a listing that
// found nothing, memory run out. It carries the message a user sees and,
// where one is involved, the file or folder it arose on, so a front end can
// say where to look.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

namespace zorvane {

class IoError : public std::runtime_error {
public:
    explicit IoError(std::string message, std::string file = {})
        : std::runtime_error(std::move(message)), file_(std::move(file)) {}

    // The file's listed name, or the folder's path, the error is about; may
    // be empty.
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// The message of an I/O failure, by errno, in the texts users of the
// program know: "File not found", "Disk full", "I/O error 74", ...
std::string IoErrorText(int errorNumber);

// Throw the I/O error of a failed system call, by errno; the second for a
// failure that concerns one folder or file as a whole.
[[noreturn]] void ThrowIoError(int errorNumber = errno);
[[noreturn]] void ThrowIoErrorAbout(const std::string& path, int errorNumber = errno);

inline constexpr const char* kOutOfMemoryText = "Out of memory";
inline constexpr const char* kUnexpectedErrorText = "Unexpected error";
// An input that another program rewrote or cut short while it was converted.
inline constexpr const char* kFileChangedText = "File changed while it was read";

// For a front end's one place that shows errors, called inside a catch of
// any exception: the error in the program's own texts. A IoError
// gives its message and file; a failed system call its I/O error text; an
// exhausted memory kOutOfMemoryText; anything else kUnexpectedErrorText.
// No text of a foreign exception reaches the user.
IoError CurrentExceptionAsIoError() noexcept;

// How a message is shown: a closing period is added unless the text already
// ends in "." or another character at or below it in code order, such as a
// closing parenthesis or a double quote.
std::string WithClosingPeriod(std::string message);

}  // namespace zorvane
