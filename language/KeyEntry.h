// One key press of the word being typed: its key code and the modifier flags that matter
// for what it types.
#pragma once

#include <cstdint>

namespace tavix {

struct KeyEntry {
    // Only caps lock, shift and option are kept: they change the character a key types.
    static constexpr uint64_t kRelevantFlags = 0x10000 | 0x20000 | 0x80000;

    uint16_t keyCode = 0;
    uint64_t flags = 0;

    static KeyEntry fromEvent(uint16_t keyCode, uint64_t eventFlags) {
        return KeyEntry{keyCode, eventFlags & kRelevantFlags};
    }
    bool operator==(const KeyEntry&) const = default;
};

}  // namespace tavix
