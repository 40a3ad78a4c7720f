// Typing into a simulated field: real xkb translation, grapheme-wise deletion, caret keys,
// chords and undo, driven key by key as a person types.
#include <gtest/gtest.h>

#include "tests/platform/sim/SimDesktopFixture.h"

namespace tavix {
namespace {

using TypingTest = SimDesktopFixture;

TEST_F(TypingTest, SameKeysTypeWhatTheCurrentLayoutSays) {
    struct Case {
        const char* layout;
        const char* keysAsOnUs;  // the keys pressed, named by what they type on us
        const char* expected;
    };
    const Case cases[] = {
        {"us", "ghbdtn ", "ghbdtn "}, {"ru", "ghbdtn ", "привет "},
        {"ru", "Ghbdtn", "Привет"},   {"us", "Hello, World!\n", "Hello, World!\n"},
        {"de", "yz", "zy"},
    };
    ASSERT_TRUE(desktop.enableLayouts({"de"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.keysAsOnUs);
        field->setText("");
        ASSERT_TRUE(desktop.inputSources().selectByHand(c.layout));
        ASSERT_TRUE(desktop.typeText(c.keysAsOnUs, "us"));
        EXPECT_EQ(field->text(), c.expected);
    }
}

TEST_F(TypingTest, TypeTextRoundTripsOnTheCurrentLayout) {
    const std::pair<const char*, const char*> cases[] = {
        {"us", "Hello, World! 42"},
        {"ru", "Привет, мир! Ёж."},
        {"de", "Größe: 5 €"},
    };
    ASSERT_TRUE(desktop.enableLayouts({"de"}));
    for (const auto& [layout, text] : cases) {
        SCOPED_TRACE(layout);
        field->setText("");
        ASSERT_TRUE(desktop.inputSources().selectByHand(layout));
        ASSERT_TRUE(desktop.typeText(text));
        EXPECT_EQ(field->text(), text);
    }
}

TEST_F(TypingTest, TextTheLayoutCannotTypeIsRefusedWhole) {
    EXPECT_FALSE(desktop.typeText("abcж"));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(desktop.typeText("x", "no-such-layout"));
}

TEST_F(TypingTest, BackspaceRemovesOneGraphemeCluster) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"plain letter", "ab", "a"},
        {"combining accent", "cafe\u0301", "caf"},
        {"emoji with skin tone", "ok\U0001F44D\U0001F3FD", "ok"},
        {"family joined by ZWJ", "a\U0001F468\u200D\U0001F469\u200D\U0001F467", "a"},
        {"flag", "\U0001F1F7\U0001F1FA", ""},
        {"nothing left", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(c.before);
        desktop.pressKey(KeyCode::deleteKey);
        EXPECT_EQ(field->text(), c.after);
    }
}

TEST_F(TypingTest, CaretKeysAndChords) {
    const SimKeyStroke left{KeyCode::leftArrow, 0},
        shiftLeft{KeyCode::leftArrow, EventFlags::shift};
    const SimKeyStroke home{KeyCode::home, 0}, forwardDelete{KeyCode::forwardDelete, 0};
    const SimKeyStroke backspace{KeyCode::deleteKey, 0}, bigX{KeyCode::x, EventFlags::shift};
    struct Case {
        const char* name;
        std::vector<SimKeyStroke> keys;
        const char* expected;
        int64_t caret;
    };
    const std::vector<Case> cases = {
        {"left twice, then type", {left, left, bigX}, "helXlo", 4},
        {"home, then type", {home, bigX}, "Xhello", 1},
        {"shift-left selects, backspace removes it", {shiftLeft, shiftLeft, backspace}, "hel", 3},
        {"typing replaces the selection", {shiftLeft, bigX}, "hellX", 5},
        {"left collapses a selection to its start",
         {shiftLeft, shiftLeft, left, bigX},
         "helXlo",
         4},
        {"forward delete at the start", {home, forwardDelete}, "ello", 0},
        {"return and tab", {{KeyCode::returnKey, 0}, {KeyCode::tab, 0}}, "hello\n\t", 7},
        {"escape types nothing", {{KeyCode::escape, 0}}, "hello", 5},
        {"command and control chords type nothing",
         {{KeyCode::s, EventFlags::command}, {KeyCode::c, EventFlags::control}},
         "hello",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText("hello");
        for (const auto& key : c.keys) desktop.pressKey(key.keyCode, key.modifiers);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(field->selection(), (TextRange{c.caret, 0}));
    }
}

TEST_F(TypingTest, DeadKeysComposeWithTheNextKey) {
    ASSERT_TRUE(desktop.enableLayouts({"us(intl)"}));
    ASSERT_TRUE(desktop.inputSources().selectByHand("us(intl)"));
    const uint16_t apostrophe = 39, e = 14, u = 32;
    desktop.pressKey(apostrophe);  // dead acute: nothing yet
    EXPECT_EQ(field->text(), "");
    desktop.pressKey(e);
    desktop.pressKey(apostrophe, EventFlags::shift);  // dead diaeresis
    desktop.pressKey(u);
    EXPECT_EQ(field->text(), "éü");
}

TEST_F(TypingTest, CapsLockTypesCapitalsUntilReleased) {
    desktop.pressKey(KeyCode::capsLock);
    EXPECT_EQ(desktop.events().currentHardwareFlags(), EventFlags::alphaShift);
    desktop.typeText("ab", "us");
    desktop.pressKey(KeyCode::capsLock);
    desktop.typeText("c", "us");
    EXPECT_EQ(field->text(), "ABc");
    EXPECT_EQ(desktop.events().currentHardwareFlags(), 0u);
}

TEST_F(TypingTest, UndoRevertsTheLastRunOfOneSourceAsAWhole) {
    // The user types on the wrong layout; a program erases the word and retypes it.
    desktop.typeText("ghbdtn", "us");
    auto source = desktop.events().createPrivateEventSource();
    auto post = [&](const Event& event) { desktop.events().post(event, TapLocation::session); };
    for (int i = 0; i < 6; ++i) {
        post(source->makeKeyEvent(KeyCode::deleteKey, true, 0));
        post(source->makeKeyEvent(KeyCode::deleteKey, false, 0));
    }
    post(source->makeUnicodeEvent(u"привет", true));
    post(source->makeUnicodeEvent(u"привет", false));
    post(source->makeKeyEvent(KeyCode::space, true, 0));
    desktop.settle();
    ASSERT_EQ(field->text(), "привет ");

    desktop.pressKey(KeyCode::z, EventFlags::command);
    EXPECT_EQ(field->text(), "ghbdtn");
    desktop.pressKey(KeyCode::z, EventFlags::control);
    EXPECT_EQ(field->text(), "");
    desktop.pressKey(KeyCode::z, EventFlags::command);  // nothing left to undo
    EXPECT_EQ(field->text(), "");
}

}  // namespace
}  // namespace tavix
