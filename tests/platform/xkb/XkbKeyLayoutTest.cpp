#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/xkb/KeyCodeTable.h"
#include "platform/xkb/XkbKeyLayout.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/Events.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

// xkb reads layouts, compose files and the registry from the user's directories too. The tests
// give it an empty home of their own and a fixed UTF-8 locale; this runs before main, ahead of
// the process-wide compose table and registry.
class HermeticEnvironment {
public:
    HermeticEnvironment() {
        std::string pattern = (fs::temp_directory_path() / "tavix-xkb-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        config_ = root_ / "config";
        fs::create_directories(config_);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        for (const char* name : {"XCOMPOSEFILE", "XKB_CONFIG_ROOT", "XKB_CONFIG_EXTRA_PATH",
                                 "XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_OPTIONS"}) {
            unsetenv(name);
        }
    }
    ~HermeticEnvironment() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& configHome() const { return config_; }

private:
    fs::path root_;
    fs::path config_;
};
const HermeticEnvironment hermeticEnvironment;

// libxkbcommon 1.5 leaks the file names it tries in a user xkb directory, so a test that has
// one keeps those allocations out of the leak report.
struct IgnoreLibraryLeaks {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
#endif
};

constexpr uint32_t kShift = KeyLayout::kShiftState;
constexpr uint32_t kCaps = KeyLayout::kAlphaLockState;
constexpr uint32_t kOption = KeyLayout::kOptionState;

// The macOS key codes of the keys that carry these characters on a US keyboard.
uint16_t usKey(char c) {
    static const std::map<char, uint16_t> codes = {
        {'a', 0},  {'b', 11},  {'c', 8},   {'d', 2},  {'e', 14}, {'f', 3},  {'g', 5},  {'h', 4},
        {'i', 34}, {'j', 38},  {'k', 40},  {'l', 37}, {'m', 46}, {'n', 45}, {'o', 31}, {'p', 35},
        {'q', 12}, {'r', 15},  {'s', 1},   {'t', 17}, {'u', 32}, {'v', 9},  {'w', 13}, {'x', 7},
        {'y', 16}, {'z', 6},   {'1', 18},  {'2', 19}, {'3', 20}, {'4', 21}, {'5', 23}, {'6', 22},
        {'7', 26}, {'8', 28},  {'9', 25},  {'0', 29}, {'-', 27}, {'=', 24}, {'[', 33}, {']', 30},
        {';', 41}, {'\'', 39}, {'\\', 42}, {',', 43}, {'.', 47}, {'/', 44}, {'`', 50}, {' ', 49},
    };
    return codes.at(c);
}

struct Stroke {
    uint16_t keyCode;
    uint32_t modifierState;
};
using Strokes = std::vector<Stroke>;

Strokes keys(std::string_view usKeys, uint32_t modifierState = 0) {
    Strokes strokes;
    for (char c : usKeys) strokes.push_back({usKey(c), modifierState});
    return strokes;
}

Strokes codes(std::initializer_list<uint16_t> keyCodes, uint32_t modifierState = 0) {
    Strokes strokes;
    for (uint16_t code : keyCodes) strokes.push_back({code, modifierState});
    return strokes;
}

Strokes operator+(Strokes first, const Strokes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::shared_ptr<const XkbKeyLayout> loaded(const std::string& name) {
    auto layout = XkbKeyLayout::load(name);
    if (!layout) ADD_FAILURE() << "layout " << name << " did not load";
    return layout;
}

// Types the keys one after another as a word is rendered: one dead-key state for the word.
std::u16string typeKeys(const KeyLayout& layout, const Strokes& strokes) {
    std::u16string text;
    uint32_t deadKeyState = 0;
    for (const Stroke& stroke : strokes) {
        std::u16string out;
        const int status = layout.translate(stroke.keyCode, KeyLayout::KeyAction::down,
                                            stroke.modifierState, 0, deadKeyState, 8, out);
        EXPECT_EQ(status, KeyLayout::kStatusOK) << "key " << stroke.keyCode;
        text += out;
    }
    return text;
}

struct TypingCase {
    const char* layout;
    Strokes strokes;
    std::u16string expected;
    const char* what;
};

TEST(XkbKeyLayout, TypesWhatTheLayoutTypes) {
    const TypingCase cases[] = {
        {"ru", keys("ghbdtn"), u"привет", "Russian letters"},
        {"us", keys("ghbdtn"), u"ghbdtn", "Latin letters"},
        {"ru", keys(",.;'[]`"), u"бюжэхъё", "punctuation keys that are letters in Russian"},
        {"ru", keys("g", kShift) + keys("hbdtn"), u"Привет", "shift"},
        {"ru", keys("ghbdtn", kCaps), u"ПРИВЕТ", "caps lock upper-cases Cyrillic"},
        {"ru", keys("ghbdtn", kShift | kCaps), u"привет", "shift cancels caps lock on letters"},
        {"us", keys("ab1-", kCaps), u"AB1-", "caps lock leaves digits and punctuation"},
        {"us", keys("a1", kShift | kCaps), u"a!", "shift with caps lock"},
        {"us", keys("ab", kOption), u"ab", "option on a layout without a third level"},
        {"ru", keys("ghbdtn", 0x01 | 0x10), u"привет", "command and control bits are ignored"},
        {"ua", keys("s]") + keys("s]", kShift), u"іїІЇ", "Ukrainian letters"},
        {"by", keys("o"), u"ў", "Belarusian letters"},
        {"fr", keys("qaz;m"), u"aqwm,", "AZERTY"},
        {"de(nodeadkeys)", keys("yz"), u"zy", "QWERTZ"},
        {"de(nodeadkeys)", keys("qe", kOption), u"@€", "AltGr"},
        {"de(nodeadkeys)", keys("=e"), u"´e", "an accent key that is not dead"},
        {"de", keys("=e"), u"é", "the same key dead"},
        {"us(intl)", keys("q5", kOption), u"ä€", "AltGr"},
        {"us(intl)", keys("q", kOption | kShift), u"Ä", "AltGr with shift"},
        {"us(intl)", keys("'e"), u"é", "dead acute composes"},
        {"us(intl)", keys("'") + keys("e", kShift), u"É", "dead acute composes upper case"},
        {"us(intl)", keys("'", kShift) + keys("e"), u"ë", "dead diaeresis"},
        {"us(intl)", keys("`a"), u"à", "dead grave"},
        {"us(intl)", keys("6", kShift) + keys("'e"), u"ế", "two dead keys compose"},
        {"us(intl)", keys("'"), u"", "a dead key at the end types nothing"},
        {"us(intl)", keys("e'"), u"e", "a pending accent at the end is dropped"},
        {"us(intl)", keys("' "), u"'", "dead key then space is the accent"},
        {"us(intl)", keys("'x"), u"'x", "no composition: accent then the key"},
        {"us(intl)", keys("`'e"), u"`é", "no composition with another dead key: it starts anew"},
        {"us(intl)", keys("'") + codes({KeyCode::shift}) + keys("e"), u"é",
         "a modifier key leaves the accent pending"},
        {"us",
         codes({KeyCode::returnKey, KeyCode::tab, KeyCode::deleteKey, KeyCode::escape,
                KeyCode::forwardDelete, KeyCode::keypadEnter}),
         u"\r\t\b\x1b\x7f\r", "control keys"},
        {"us", codes({83, 84, 65}), u"12.", "the keypad types digits"},
        {"us", codes({KeyCode::leftArrow, KeyCode::home, 122}), u"", "keys without text"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + ": " + c.what);
        const auto layout = loaded(c.layout);
        if (!layout) continue;
        EXPECT_EQ(typeKeys(*layout, c.strokes), c.expected);
    }
}

// Caps lock may change which character a key types, never make a typing key type nothing
// (some xkbcommon versions upper-case ß under AltGr and caps lock into a keysym with no text).
TEST(XkbKeyLayout, CapsLockKeepsEveryCharacter) {
    for (const char* name : {"us(intl)", "fr", "de", "ru", "ua"}) {
        const auto layout = loaded(name);
        if (!layout) continue;
        for (uint16_t keyCode = 0; keyCode < 128; ++keyCode) {
            if (!evdevFromMacKeyCode(keyCode)) continue;
            for (uint32_t state : {0u, kShift, kOption, kShift | kOption}) {
                if (typeKeys(*layout, {{keyCode, state}}).empty()) continue;
                EXPECT_NE(typeKeys(*layout, {{keyCode, state | kCaps}}), u"")
                    << name << " key " << keyCode << " state " << state;
            }
        }
    }
}

TEST(XkbKeyLayout, TranslateStatusAndDeadKeyState) {
    const auto intl = loaded("us(intl)");
    ASSERT_TRUE(intl);
    using Action = KeyLayout::KeyAction;
    const uint16_t acute = usKey('\'');
    const uint16_t e = usKey('e');
    const uint16_t x = usKey('x');

    uint32_t pending = 0;
    std::u16string out = u"stale";
    ASSERT_EQ(intl->translate(acute, Action::down, 0, 0, pending, 8, out), KeyLayout::kStatusOK);
    EXPECT_EQ(out, u"");
    ASSERT_NE(pending, 0u);

    struct Case {
        const char* what;
        uint16_t keyCode;
        Action action;
        std::size_t maxLength;
        int status;
        std::u16string text;
        bool keepsAccent;  // deadKeyState comes back unchanged, else cleared
    };
    const Case cases[] = {
        {"key up", e, Action::up, 8, KeyLayout::kStatusOK, u"", true},
        {"display shows the key", e, Action::display, 8, KeyLayout::kStatusOK, u"e", true},
        {"display of a dead key", acute, Action::display, 8, KeyLayout::kStatusOK, u"'", true},
        {"unassigned Mac key code", 52, Action::down, 8, KeyLayout::kStatusUnknownKey, u"", true},
        {"key code past the table", 300, Action::down, 8, KeyLayout::kStatusUnknownKey, u"", true},
        {"accent and key need two units", x, Action::down, 1, KeyLayout::kStatusBufferTooSmall, u"",
         true},
        {"auto-repeat composes", e, Action::autoKey, 8, KeyLayout::kStatusOK, u"é", false},
        {"composed key fits", e, Action::down, 1, KeyLayout::kStatusOK, u"é", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t state = pending;
        out = u"stale";
        EXPECT_EQ(intl->translate(c.keyCode, c.action, 0, 0, state, c.maxLength, out), c.status);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(state, c.keepsAccent ? pending : 0u);
    }
}

TEST(XkbKeyLayout, ForeignDeadKeyStateIsHarmless) {
    const auto us = loaded("us");
    ASSERT_TRUE(us);
    for (uint32_t garbage : {0xFFFFFFFFu, 0x00FF0000u, 0x01000000u}) {
        uint32_t state = garbage;
        std::u16string out;
        EXPECT_EQ(us->translate(usKey('a'), KeyLayout::KeyAction::down, 0, 0, state, 8, out),
                  KeyLayout::kStatusOK);
        EXPECT_EQ(out, u"a") << std::hex << garbage;
        EXPECT_EQ(state, 0u);
    }
}

TEST(XkbKeyLayout, LoadsByXkbName) {
    for (const char* name : {"us", "ru", "ua", "by", "fr", "de(nodeadkeys)", "us(intl)"}) {
        const auto layout = XkbKeyLayout::load(name);
        ASSERT_TRUE(layout) << name;
        EXPECT_EQ(layout->name(), name);
    }
    for (const char* name : {"xx", "us(bogus)", "", "us,ru", "us(", "(intl)", "us(intl", "us()",
                             "us(intl)x", "../us", "us intl", "us+ru", "us(intl)(alt)"}) {
        EXPECT_EQ(XkbKeyLayout::load(name), nullptr) << '"' << name << '"';
    }
}

TEST(XkbKeyLayout, UserInstalledLayoutLoadsUnderItsOwnName) {
    const fs::path xkbDir = hermeticEnvironment.configHome() / "xkb";
    fs::create_directories(xkbDir / "symbols");
    // A layout the registry does not list: "us" with A typing x.
    std::ofstream(xkbDir / "symbols" / "tavixtest") << "default partial alphanumeric_keys\n"
                                                       "xkb_symbols \"basic\" {\n"
                                                       "    include \"us(basic)\"\n"
                                                       "    key <AC01> { [ x, X ] };\n"
                                                       "};\n";
    std::shared_ptr<const XkbKeyLayout> custom;
    {
        [[maybe_unused]] IgnoreLibraryLeaks ignoreLeaks;
        custom = XkbKeyLayout::load("tavixtest");
    }
    fs::remove_all(xkbDir);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->displayName(), "tavixtest");
    EXPECT_EQ(typeKeys(*custom, keys("ab")), u"xb");
}

TEST(XkbKeyLayout, DisplayNamesComeFromTheRegistry) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru", "Russian"},
        {"us", "English (US)"},
        {"ua", "Ukrainian"},
        {"de(nodeadkeys)", "German (no dead keys)"},
    };
    for (const auto& [name, displayName] : cases) {
        const auto layout = loaded(name);
        if (!layout) continue;
        EXPECT_EQ(layout->displayName(), displayName) << name;
    }
}

TEST(XkbKeyLayout, KeyStrokeForACharacter) {
    using Stroke = XkbKeyLayout::KeyStroke;
    struct Case {
        const char* layout;
        char32_t character;
        std::optional<Stroke> stroke;
    };
    const Case cases[] = {
        {"ru", U'П', Stroke{KeyCode::g, kShift}},
        {"ru", U'п', Stroke{KeyCode::g, 0}},
        {"us", U'1', Stroke{18, 0}},  // the digit row, not the keypad
        // Shift and the main block, not the keypad's decimal key, which types it unshifted.
        {"ru", U',', Stroke{usKey('/'), kShift}},
        {"us", U' ', Stroke{KeyCode::space, 0}},
        {"de(nodeadkeys)", U'@', Stroke{usKey('q'), kOption}},
        {"us(intl)", U'é', Stroke{usKey('e'), kOption}},  // AltGr, not the dead key
        {"us(intl)", U'Ä', Stroke{usKey('q'), kOption | kShift}},
        {"ru", U'q', std::nullopt},
        {"us", U'😀', std::nullopt},
        {"us", U'\0', std::nullopt},
        {"us", char32_t{0xD800}, std::nullopt},
        {"us", char32_t{0x110000}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " U+" << std::hex << uint32_t(c.character));
        const auto layout = loaded(c.layout);
        if (!layout) continue;
        const auto stroke = layout->keyStrokeFor(c.character);
        ASSERT_EQ(stroke.has_value(), c.stroke.has_value());
        if (!stroke) continue;
        EXPECT_EQ(stroke->keyCode, c.stroke->keyCode);
        EXPECT_EQ(stroke->modifierState, c.stroke->modifierState);
    }
}

// Whatever a plain or shifted key types, keyStrokeFor finds a way to type it back, without
// caps lock.
TEST(XkbKeyLayout, KeyStrokesTypeTheirCharacter) {
    for (const char* name : {"us", "ru", "de(nodeadkeys)", "us(intl)", "fr"}) {
        const auto layout = loaded(name);
        if (!layout) continue;
        for (uint16_t keyCode = 0; keyCode < 128; ++keyCode) {
            if (!evdevFromMacKeyCode(keyCode)) continue;
            for (uint32_t state : {0u, kShift}) {
                const std::u16string typed = typeKeys(*layout, {{keyCode, state}});
                if (typed.size() != 1 || typed[0] < 0x20) continue;
                SCOPED_TRACE(testing::Message()
                             << name << " key " << keyCode << " state " << state);
                const auto stroke = layout->keyStrokeFor(typed[0]);
                ASSERT_TRUE(stroke);
                EXPECT_EQ(stroke->modifierState & kCaps, 0u);
                EXPECT_EQ(typeKeys(*layout, {{stroke->keyCode, stroke->modifierState}}), typed);
            }
        }
    }
}

TEST(XkbKeyLayout, TranslatesFromSeveralThreadsAtOnce) {
    const auto intl = loaded("us(intl)");
    const auto ru = loaded("ru");
    ASSERT_TRUE(intl && ru);
    const Strokes accented = keys("'e'x`a");
    const Strokes russian = keys("ghbdtn");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::u16string text;
                uint32_t state = 0;
                for (const Stroke& s : accented) {
                    std::u16string out;
                    intl->translate(s.keyCode, KeyLayout::KeyAction::down, 0, 0, state, 8, out);
                    text += out;
                }
                std::u16string word;
                for (const Stroke& s : russian) {
                    std::u16string out;
                    ru->translate(s.keyCode, KeyLayout::KeyAction::down, 0, 0, state, 8, out);
                    word += out;
                }
                failures[t] += text != u"é'xà" || word != u"привет";
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_THAT(failures, testing::Each(0));
}

}  // namespace
}  // namespace tavix
