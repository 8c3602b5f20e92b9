// Bytes that may be read past their end. The scanner classifies whole
// blocks of 64 bytes and lines are copied in whole steps of 64, which the
// compiler turns into a few vector moves instead of a library call per
// piece: the last block or step of a stretch runs past its end. Every
// buffer read that way keeps kReadPadding readable bytes behind its
// contents, and says so by handing them out as PaddedBytes; what lies in
// the padding is never taken into account.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace zorvane {

inline constexpr size_t kReadPadding = 64;

// Lines are copied in whole steps of this size; whatever they are copied
// into keeps this much room behind them too.
inline constexpr size_t kCopyStep = 64;
static_assert(kCopyStep <= kReadPadding);

// `size` bytes from `data`, with at least kReadPadding more behind them
// that may be read. Checked once, where a buffer hands its bytes out; any
// part of them has the same padding behind it and more. Two words, so that
// it is passed in registers.
class PaddedBytes {
public:
    // No bytes.
    PaddedBytes() : PaddedBytes(kNothing, 0, sizeof kNothing) {}

    // `capacity` bytes from `data` may be read.
    PaddedBytes(const char* data, size_t size, size_t capacity) : data_(data), size_(size) {
        if (capacity < size + kReadPadding) {
            throw std::logic_error("bytes to scan without room to read past them");
        }
    }

    const char* data() const { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

    // The `count` bytes from `first`, which lie within these.
    PaddedBytes part(size_t first, size_t count) const {
        return PaddedBytes(data_ + first, count, Within{});
    }
    PaddedBytes from(size_t first) const { return part(first, size_ - first); }

private:
    static constexpr char kNothing[kReadPadding] = {};

    struct Within {};
    PaddedBytes(const char* data, size_t size, Within) : data_(data), size_(size) {}

    const char* data_;
    size_t size_;
};

// Copies `from` to `to` in whole steps of `Step` bytes, reading into its
// padding and writing as far past `to + from.size()`, which must be room
// too. Returns the end of the bytes copied.
template <size_t Step = kCopyStep>
inline char* CopyInSteps(char* to, PaddedBytes from) {
    static_assert(Step <= kCopyStep);
    for (size_t done = 0; done < from.size(); done += Step) {
        std::memcpy(to + done, from.data() + done, Step);
    }
    return to + from.size();
}

}  // namespace zorvane
