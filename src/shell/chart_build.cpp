/*
 * Runs the work on the build's thread, turning whatever it throws into a stored error.
 */
#include "chart_build.h"

#include <utility>

namespace zorvane {

ChartBuild::ChartBuild(Work work, std::function<void()> ended)
    : thread_([this, work = std::move(work), ended = std::move(ended)] {
          try {
              work(stop_);
          } catch (...) {
              error_ = CurrentExceptionAsIoError();
          }
          // Pairs with the acquire in done(): whoever reads true also sees error_ complete.
          done_.store(true, std::memory_order_release);
          ended();
      }) {}

ChartBuild::~ChartBuild() {
    // Asked first, or join would wait for the whole work.
    stop_.request();
    thread_.join();
}

}  // namespace zorvane
