// Which letter a shortcut's key stands for. Applications read Ctrl+letter in the selected layout
// when it types Latin letters, else in the first enabled layout that does, so Ctrl+Z is the key
// that types "z" there: the key labelled Y on a German keyboard, W on a French one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/InputSources.h"

namespace tavix {

// The lower-case Latin letter the key types on its own; none for anything else.
std::optional<char> latinLetter(const KeyLayout& layout, uint16_t keyCode, uint32_t keyboardType);

// The first of `layouts` (the selected one first) that types Latin letters; null when none does.
const KeyLayout* shortcutLayout(const std::vector<const KeyLayout*>& layouts,
                                uint32_t keyboardType);

// Whether the key with Control or Command is the undo chord's: the key that types "z" in the
// shortcut layout, or the one where US keyboards have Z when no layout types Latin letters.
bool isUndoKey(uint16_t keyCode, const KeyLayout* shortcutLayout, uint32_t keyboardType);

}  // namespace tavix
