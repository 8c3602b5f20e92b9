// The pause after each written file: the window repaints and carries out the
// user's commands meanwhile, and no core is kept busy waiting.
#pragma once

#include <chrono>

class QEventLoop;

namespace zorvane {

// Runs `loop` for `duration`. Quitting the loop from a command given during
// the wait ends the wait early; a zero duration handles what is pending.
void DelayWithMessages(std::chrono::milliseconds duration, QEventLoop& loop);

}  // namespace zorvane
