#include "chart_build.h"

#include <utility>

namespace zorvane {

ChartBuild::ChartBuild(Work work)
    : thread_([this, work = std::move(work)] {
          try {
              work(stop_);
          } catch (...) {
              error_ = CurrentExceptionAsIoError();
          }
          done_.store(true, std::memory_order_release);
      }) {}

ChartBuild::~ChartBuild() {
    stop_.request();
    thread_.join();
}

}  // namespace zorvane
