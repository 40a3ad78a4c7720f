// The keys of the word being typed, oldest first: key codes with the modifier flags that change
// what a key types, so the word can later be rendered in any layout. Never more than 50 keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "language/KeyEntry.h"

namespace tavix {

class KeystrokeBuffer {
public:
    static constexpr std::size_t kMaxSize = 50;

    // Keeps only caps lock, shift and option of `flags`; past kMaxSize the oldest keys go.
    void append(uint16_t keyCode, uint64_t flags);
    void append(const KeyEntry& entry) { append(entry.keyCode, entry.flags); }
    void append(const std::vector<KeyEntry>& entries);
    // Drops the newest key; nothing on an empty buffer.
    void removeLast();
    void clear() { buffer_.clear(); }

    const std::vector<KeyEntry>& entries() const { return buffer_; }
    std::size_t size() const { return buffer_.size(); }
    bool empty() const { return buffer_.empty(); }

private:
    std::vector<KeyEntry> buffer_;
};

}  // namespace tavix
