#include "platform/ShortcutLetters.h"

#include "platform/Events.h"

namespace tavix {

std::optional<char> latinLetter(const KeyLayout& layout, uint16_t keyCode, uint32_t keyboardType) {
    uint32_t deadKeyState = 0;
    std::u16string produced;
    const int status = layout.translate(keyCode, KeyLayout::KeyAction::down, 0, keyboardType,
                                        deadKeyState, 4, produced);
    if (status != KeyLayout::kStatusOK || produced.size() != 1) return std::nullopt;
    const char16_t c = produced[0];
    if (c >= u'a' && c <= u'z') return static_cast<char>(c);
    if (c >= u'A' && c <= u'Z') return static_cast<char>(c - u'A' + u'a');
    return std::nullopt;
}

const KeyLayout* shortcutLayout(const std::vector<const KeyLayout*>& layouts,
                                uint32_t keyboardType) {
    for (const KeyLayout* layout : layouts) {
        // The key where US keyboards have A types a Latin letter in every Latin layout (A or Q).
        if (layout && latinLetter(*layout, KeyCode::a, keyboardType)) return layout;
    }
    return nullptr;
}

bool isUndoKey(uint16_t keyCode, const KeyLayout* shortcutLayout, uint32_t keyboardType) {
    if (!shortcutLayout) return keyCode == KeyCode::z;
    return latinLetter(*shortcutLayout, keyCode, keyboardType) == 'z';
}

}  // namespace tavix
