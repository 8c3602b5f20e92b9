#include "delay_with_messages.h"

#include <QEventLoop>
#include <QTimer>

namespace zorvane {

void DelayWithMessages(std::chrono::milliseconds duration, QEventLoop& loop) {
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire a little early; the pause must last its length.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(duration);
    loop.exec();
}

}  // namespace zorvane
