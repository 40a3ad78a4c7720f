// One word as the correction handles it: the keys the user pressed, the key that ended the word,
// the word as it stands on screen and as it should read. A single-word correction is one
// segment, a joint correction of several words one per word, and a word waiting for its
// neighbours keeps its segment until the run is decided.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/KeyEntry.h"

namespace tavix {

struct WordSegment {
    std::vector<KeyEntry> entries;  // the keys of the word as typed
    uint16_t triggerKeyCode = 0;    // the key that ended this word
    uint64_t triggerFlags = 0;      // its modifier flags, masked like KeyEntry flags
    // What the trigger key types in the target layout; typed in its place when present. Empty:
    // nothing is typed (a conversion the user asked for has no swallowed key to deliver).
    std::optional<std::string> triggerChar;
    std::optional<std::string> targetWord;  // the word converted to the target layout
    std::optional<std::string> sourceWord;  // the word as typed and shown on screen
    // What the trigger key produced on screen (source layout), when it is already there.
    std::optional<std::string> triggerSourceChar;
    // Typed after the trigger before the next word (the space after a comma); it stands on
    // screen and is the same in every layout.
    std::string afterTrigger;
    bool operator==(const WordSegment&) const = default;
};

}  // namespace tavix
