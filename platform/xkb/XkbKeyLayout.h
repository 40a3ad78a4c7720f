// Real keyboard layouts from xkb names ("us", "ru", "de(nodeadkeys)", "us(intl)") through
// libxkbcommon, with dead keys composed through xkb compose. Used by every backend.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/InputSources.h"

namespace tavix {

// The modifier state bits (KeyLayout::kShiftState …) mapped onto xkb: shift → Shift,
// alpha lock → Lock (caps lock), option → the level-3 shifter (AltGr); other bits are ignored.
//
// Dead keys compose through the process's compose table (the locale's, as applications use):
// a dead key types nothing and leaves its keysym in deadKeyState (up to four pending dead
// keys, oldest in the low byte, each as its offset from XKB_KEY_dead_grave plus one); the next
// key types the composed character. When the keys compose to nothing, the pending accents
// type as they would before Space (their spacing forms) followed by the key's own text, so no
// keystroke is lost. Modifier keys leave a pending dead key pending.
//
// translate is const and may be called from several threads at once.
class XkbKeyLayout : public KeyLayout {
public:
    // Compiles the keymap for an xkb layout name "layout" or "layout(variant)" with the
    // "evdev" rules and "pc105" model (no options). nullptr when xkb does not know the layout
    // or the name is not of that form (names are letters, digits, '_' and '-').
    static std::shared_ptr<const XkbKeyLayout> load(const std::string& xkbName);

    ~XkbKeyLayout() override;
    // keyboardType is ignored. up types nothing; display gives the key's own text (a dead
    // key's accent) without touching deadKeyState. A key code outside the key code table is
    // kStatusUnknownKey; more than maxLength units is kStatusBufferTooSmall with deadKeyState
    // unchanged.
    int translate(uint16_t keyCode, KeyAction action, uint32_t modifierState, uint32_t keyboardType,
                  uint32_t& deadKeyState, std::size_t maxLength,
                  std::u16string& out) const override;
    const std::string& name() const override;

    // The layout's human name from the xkb registry ("Russian", "English (US)"), or the xkb
    // name itself when the registry does not list it.
    const std::string& displayName() const;

    // Which key (macOS key code) and modifier state type this character in this layout, if any
    // (searching plain, shift, option, option+shift). Used by simulated typists.
    struct KeyStroke {
        uint16_t keyCode = 0;
        uint32_t modifierState = 0;
    };
    std::optional<KeyStroke> keyStrokeFor(char32_t character) const;

    struct Impl;

private:
    explicit XkbKeyLayout(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavix
