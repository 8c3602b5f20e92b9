/*
 * Turns errno values and caught exceptions into the messages a user sees. An errno is first mapped
 * to a small classic code, which groups related failures under one text, and IoErrorText words it;
 * the throwing functions and CurrentExceptionAsIoError both build on that text.
 */
#include "io_error.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

namespace zorvane {

namespace {

// The classic run-time library codes the messages are known by; anything
// without a classic counterpart is shown with its own errno.
int ClassicIoCode(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return 5;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 101;
        default:
            // Not a code of its own: it sends IoErrorText to its default, which prints the errno
            // itself.
            return 0;
    }
}

}  // namespace

std::string IoErrorText(int errorNumber) {
    switch (ClassicIoCode(errorNumber)) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 101:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(errorNumber);
    }
}

void ThrowIoError(int errorNumber) {
    throw IoError(IoErrorText(errorNumber));
}

void ThrowIoErrorAbout(const std::string& path, int errorNumber) {
    throw IoError(IoErrorText(errorNumber), path);
}

// Rethrows the exception being handled to sort it by type; with none being handled, the bare throw
// would end the program. The outer try catches what building the result may throw, as this
// function is noexcept.
IoError CurrentExceptionAsIoError() noexcept {
    try {
        try {
            throw;
        } catch (const IoError& error) {
            return error;
        } catch (const std::bad_alloc&) {
            return IoError(kOutOfMemoryText);
        } catch (const std::filesystem::filesystem_error& error) {
            // filesystem_error derives from system_error, so it is caught first or its path would
            // be lost. Only codes of these two categories are errno values; another category's
            // number would give a misleading text.
            const bool systemCode = error.code().category() == std::generic_category() ||
                                    error.code().category() == std::system_category();
            return IoError(systemCode ? IoErrorText(error.code().value()) : kUnexpectedErrorText,
                           error.path1().native());
        } catch (const std::system_error& error) {
            const bool systemCode = error.code().category() == std::generic_category() ||
                                    error.code().category() == std::system_category();
            return IoError(systemCode ? IoErrorText(error.code().value()) : kUnexpectedErrorText);
        } catch (...) {
            return IoError(kUnexpectedErrorText);
        }
    } catch (...) {
        // Copying the message itself ran out of memory.
        return IoError({});
    }
}

std::string WithClosingPeriod(std::string message) {
    // Compared as unsigned, the bytes of a UTF-8 letter lie above '.' even where char is signed,
    // so such an ending gets its period too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message.push_back('.');
    }
    return message;
}

}  // namespace zorvane
