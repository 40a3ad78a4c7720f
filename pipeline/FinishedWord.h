// A word the user has just finished with a trigger key, as the pipeline judges it: the keys of
// the word, the keys after it that stay punctuation, the trigger, and the scorer's analysis in
// the layout that was selected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/KeyEntry.h"
#include "language/SwitchDecision.h"

namespace tavix {

struct FinishedWord {
    // The scorer's analysis of `entries` in the current layout.
    SwitchAnalysis analysis;
    // The keys of the word, trailing punctuation keys split off.
    std::vector<KeyEntry> entries;
    // Keys after the word that stay punctuation (a comma after a Latin word), and what they
    // type in the current layout.
    int trailingCount = 0;
    std::vector<std::string> trailingChars;
    uint16_t triggerKeyCode = 0;
    uint64_t triggerFlags = 0;  // masked like KeyEntry flags
    // What the trigger typed in the current layout; none for Return, Tab and keypad Enter.
    std::optional<std::string> triggerChar;
    std::string currentLayoutID;

    // The word as it stands on screen.
    const std::string& sourceWord() const { return analysis.currentWord; }
};

}  // namespace tavix
