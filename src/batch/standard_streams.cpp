/*
 * Prints whole lines and remembers the first failure of standard output, so that one lost line is
 * enough to change the exit status at the end. The printing functions return nothing; they leave
 * the error number in a shared variable, which FinishStandardOutput reads last.
 */
#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "io_error.h"
#include "terminal_text.h"

namespace zorvane {

namespace {

int firstOutputError = 0;

void NoteOutputError() {
    if (firstOutputError == 0) {
        // Stdio may fail without setting errno; EIO then keeps the failure from looking like none.
        firstOutputError = errno != 0 ? errno : EIO;
    }
}

}  // namespace

void OccupyClosedStandardStreams() {
    // Lowest number first: with 0 and 1 both closed, open() fills 0, then 1.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free descriptor is the one just found closed.
            ::open("/dev/null", O_RDONLY);
        }
    }
}

void PrintLine(std::string_view text) {
    // Cleared so that an error left by an earlier call is not noted as this one's.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fputc('\n', stdout) == EOF) {
        NoteOutputError();
    }
}

void PrintError(std::string_view text) {
    errno = 0;
    if (std::fflush(stdout) != 0) {
        NoteOutputError();
    }
    // Built whole and written in one call, so the parts of a message stay together.
    std::string line = std::string(kProgramName) + ": ";
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string ErrorLine(const std::string& subject, const std::string& message) {
    const std::string shown = TerminalText(WithClosingPeriod(message));
    return subject.empty() ? shown : TerminalName(subject) + ": " + shown;
}

void FlushStandardOutput() {
    errno = 0;
    if (std::ferror(stdout) == 0 && std::fflush(stdout) != 0) {
        NoteOutputError();
    }
}

int FinishStandardOutput(int status) {
    errno = 0;
    const bool pending = std::ferror(stdout) == 0 && std::fflush(stdout) != 0;
    if (pending || std::ferror(stdout) != 0) {
        NoteOutputError();
    }
    errno = 0;
    // EBADF alone is no failure here: text that could not be written was already noted by the
    // flush above.
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        NoteOutputError();
    }
    if (firstOutputError == 0) {
        return status;
    }
    PrintError("standard output: " + WithClosingPeriod(IoErrorText(firstOutputError)));
    return 2;
}

}  // namespace zorvane
