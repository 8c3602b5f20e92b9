/*
 * Turns an errno into the text a user sees in two steps: related errno values fold into one class
 * code, and that code picks the text.
 */
#include "conversion_error.h"

#include <cerrno>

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
            // Shows the errno itself, not the 0 it was folded into: EIO, 5 on Linux, gives "I/O
            // error 5" and not "File access denied".
            return "I/O error " + std::to_string(errorNumber);
    }
}

std::string WithClosingPeriod(std::string message) {
    // Where char is signed, a message ending in a UTF-8 byte of 0x80 or more would compare below
    // '.' without the cast and get no period.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message.push_back('.');
    }
    return message;
}

}  // namespace zorvane
