// A behaviour that a test must be able to put aside, because it would wait
// for a user or reach outside the test: a modal box, a browser, a dialog.
// The program runs the behaviour it was made with; a test replaces it for a
// while and puts the one it got back in place afterwards.
#pragma once

#include <functional>
#include <utility>

namespace zorvane {

// `Function` is the std::function type the seam's header names, so that
// its signature is spelled once.
template <typename Function>
class Replaceable {
public:
    explicit Replaceable(Function initial) : current_(std::move(initial)) {}

    template <typename... Arguments>
    decltype(auto) operator()(Arguments&&... arguments) const {
        return current_(std::forward<Arguments>(arguments)...);
    }

    // Returns the behaviour replaced.
    Function replace(Function replacement) {
        return std::exchange(current_, std::move(replacement));
    }

private:
    Function current_;
};

}  // namespace zorvane
