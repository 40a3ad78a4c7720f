// One key press of the word being typed: its key code and the modifier flags that matter
// for what it types.
#pragma once

#include <cstdint>

#include "platform/Events.h"

namespace tavix {

struct KeyEntry {
    // Only caps lock, shift and option are kept: they change the character a key types.
    static constexpr uint64_t kRelevantFlags =
        EventFlags::alphaShift | EventFlags::shift | EventFlags::alternate;

    uint16_t keyCode = 0;
    uint64_t flags = 0;

    static KeyEntry fromEvent(uint16_t keyCode, uint64_t eventFlags) {
        return KeyEntry{keyCode, eventFlags & kRelevantFlags};
    }
    bool operator==(const KeyEntry&) const = default;
};

}  // namespace tavix
