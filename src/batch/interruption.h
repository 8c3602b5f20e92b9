// Ctrl-C in the batch converter: the first one stops the run between two
// input buffers, so the file being converted keeps its old output and its
// temporary is removed the ordinary way; a second one, for a run stuck in a
// system call, removes the temporary and ends the program at once.
#pragma once

#include "conversion_control.h"

namespace zorvane {

void StopOnInterrupt(StopFlag& stop);

// For a watch, which runs until it is told to stop: Ctrl-C and SIGTERM (a
// service being stopped) both stop it as the first Ctrl-C stops a run, and
// also write to `wakeFd` (an eventfd), which wakes the watch where it
// waits for events. A second one ends the program at once.
void StopOnInterruptOrTerminate(StopFlag& stop, int wakeFd);

// Ends the program as Ctrl-C ends a program that does not catch it, so
// that a shell or script running it sees the interrupt (status 130 in sh).
[[noreturn]] void EndAsInterrupted();

}  // namespace zorvane
