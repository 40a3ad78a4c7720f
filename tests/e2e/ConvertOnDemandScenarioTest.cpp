// Conversion on demand on the simulated desktop: the hotkey (Pause) retypes the word or the
// words just typed in the next layout, cycling through the enabled layouts; Shift+Pause retypes
// the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SettingsStore.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

// Automatic correction off: only the hotkey changes text.
SceneOptions correctionOff(std::vector<std::string> layouts = {"us", "ru"}) {
    return {.layouts = std::move(layouts), .settings = {{"autoSwitchEnabled", false}}};
}

void convert(Scene& scene) {
    scene.press(KeyCode::pause);
    scene.wait(0.5);
}

TEST(ConvertOnDemand, TheWordOrTheWordsJustTypedComeOutInTheNextLayout) {
    struct Case {
        const char* name;
        const char* typed;  // on us
        const char* expected;
    };
    const Case cases[] = {
        {"a word and its space", "ghbdtn ", "привет "},
        {"a word still being typed", "ghbdtn", "привет"},
        {"the run of words", "ghbdtn vbh ", "привет мир "},
        {"capitals and punctuation keys", "Ghbdtn? ", "Привет, "},
        {"only what follows a double space", "ghbdtn  vbh", "ghbdtn  мир"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(correctionOff());
        scene.type(c.typed, "us");
        ASSERT_EQ(scene.text(), c.typed) << "correction is off";
        convert(scene);
        EXPECT_EQ(scene.text(), c.expected);
        EXPECT_EQ(scene.layout(), "ru");
        // The run goes on from the converted text in the new layout.
        scene.type("!", "ru");
        EXPECT_EQ(scene.text(), std::string(c.expected) + "!");
    }
}

TEST(ConvertOnDemand, PressingAgainCyclesThroughTheLayouts) {
    Scene scene(correctionOff({"us", "ru", "ua"}));
    scene.type("vs ", "us");
    const char* expected[] = {"мы ", "мі ", "vs ", "мы "};
    const char* layouts[] = {"ru", "ua", "us", "ru"};
    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE(press);
        convert(scene);
        EXPECT_EQ(scene.text(), expected[press]);
        EXPECT_EQ(scene.layout(), layouts[press]);
    }
}

// Nothing to convert: the key does nothing and nothing is lost.
TEST(ConvertOnDemand, AfterAClickReturnOrPauseThereIsNothingToConvert) {
    struct Case {
        const char* name;
        void (*breakRun)(Scene&);
    };
    const Case cases[] = {
        {"a click",
         [](Scene& scene) {
             scene.clickLater(0.1);
             scene.wait(0.3);
         }},
        {"a pause of three seconds then a key that types nothing",
         [](Scene& scene) {
             scene.wait(3);
             scene.press(KeyCode::leftArrow);
         }},
        {"Return", [](Scene& scene) { scene.press(KeyCode::returnKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(correctionOff());
        scene.type("ghbdtn ", "us");
        c.breakRun(scene);
        const std::string before = scene.text();
        convert(scene);
        EXPECT_EQ(scene.text(), before);
        EXPECT_EQ(scene.layout(), "us");
        EXPECT_TRUE(scene.replacements().empty());
    }
}

// A password field's keys never reach Tavix: nothing there is ever converted.
TEST(ConvertOnDemand, APasswordFieldIsNeverConverted) {
    Scene scene(correctionOff());
    SimTextField& password = scene.desktop().workspace().addTextField(
        scene.session->field().pid(), {.text = "", .password = true});
    scene.desktop().clickField(password);
    scene.wait(3);  // secure input is looked at every 2 s
    scene.type("ghbdtn ", "us");
    convert(scene);
    EXPECT_EQ(password.text(), "ghbdtn ");
    EXPECT_EQ(scene.layout(), "us");
    EXPECT_TRUE(scene.replacements().empty());
}

// The last word is converted even after a long pause: a pause starts a new run only with the
// next key.
TEST(ConvertOnDemand, APauseBeforeTheHotkeyKeepsTheWord) {
    Scene scene(correctionOff());
    scene.type("ghbdtn ", "us");
    scene.wait(10);
    convert(scene);
    EXPECT_EQ(scene.text(), "привет ");
}

// Undone with Ctrl-Z within five seconds: the application's undo restores the text, the layout
// goes back, and nothing is learned.
TEST(ConvertOnDemand, UndoRestoresTheLayoutAndTeachesNothing) {
    Scene scene(correctionOff());
    scene.type("ghbdtn ", "us");
    convert(scene);
    ASSERT_EQ(scene.text(), "привет ");
    scene.press(KeyCode::z, EventFlags::control);
    scene.wait(0.5);
    EXPECT_NE(scene.text(), "привет ");
    EXPECT_EQ(scene.layout(), "us");
    EXPECT_TRUE(scene.session->settings().arrayForKey("noSwitchWords").empty());
}

// With correction on the hotkey still converts what correction left alone, and the record says
// it was asked for.
TEST(ConvertOnDemand, WithCorrectionOnAWordLeftAloneIsConvertedAndRecordedAsAConversion) {
    Scene scene({.recordStatistics = true});
    scene.type("hello ", "us");
    ASSERT_EQ(scene.text(), "hello ");
    convert(scene);
    EXPECT_EQ(scene.text(), "руддщ ");
    ASSERT_EQ(scene.replacements().size(), 1u);
    EXPECT_EQ(scene.replacements()[0].kind, "convert");
    EXPECT_TRUE(scene.replacements()[0].success);
}

// The hotkey right after a correction takes it back: the user's undo of that correction, which
// teaches the word as Ctrl-Z does.
TEST(ConvertOnDemand, ConvertingACorrectionBackIsItsUndo) {
    Scene scene({.recordStatistics = true});
    scene.session->host().autoSwitcher().setLearningNoticeSink([](const std::string&) {});
    scene.type("ghbdtn ", "us");
    ASSERT_EQ(scene.text(), "привет ");
    convert(scene);
    EXPECT_EQ(scene.text(), "ghbdtn ");
    EXPECT_EQ(scene.layout(), "us");
    EXPECT_EQ(scene.session->settings().arrayForKey("noSwitchWords"),
              std::vector<std::string>{"ghbdtn"});
    scene.press(KeyCode::escape);
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ghbdtn ") << "learned: left alone";
}

TEST(ConvertOnDemand, TheHotkeyCanBeChangedOrTurnedOff) {
    {
        Scene scene(
            {.settings = {{"autoSwitchEnabled", false}, {"convertWordHotkey", "ctrl+alt+space"}}});
        scene.type("ghbdtn ", "us");
        scene.press(KeyCode::space, EventFlags::control | EventFlags::alternate);
        scene.wait(0.5);
        EXPECT_EQ(scene.text(), "привет ");
    }
    {
        Scene scene({.settings = {{"autoSwitchEnabled", false}, {"convertWordHotkey", "none"}}});
        scene.type("ghbdtn ", "us");
        convert(scene);
        EXPECT_EQ(scene.text(), "ghbdtn ");
        EXPECT_EQ(scene.layout(), "us");
    }
}

// --- The selection -------------------------------------------------------------------------

// The field holds `text` with [from, from + length) selected (UTF-16 units).
void select(Scene& scene, const std::string& text, int64_t from, int64_t length) {
    scene.session->field().setText(text);
    ASSERT_TRUE(scene.session->field().setSelection({from, length}));
}

void convertSelection(Scene& scene) {
    scene.press(KeyCode::pause, EventFlags::shift);
    scene.wait(0.5);
}

// Read and written through accessibility, or, where the field cannot be read, taken from the
// selection the application hands over and typed over.
TEST(ConvertSelection, TheSelectedTextComesOutAsTheOtherLayoutTypesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> layouts;
        const char* text;
        int64_t from, length;
        const char* expected;
        const char* layout;
    };
    const Case cases[] = {
        {"Russian typed on us", {"us", "ru"}, "ghbdtn", 0, 6, "привет", "ru"},
        {"English typed on ru", {"us", "ru"}, "Руддщб цщкдв", 0, 12, "Hello, world", "us"},
        {"part of the text", {"us", "ru"}, "hello руддщ!", 6, 5, "hello hello!", "us"},
        {"mixed text, word by word", {"us", "ru"}, "ghbdtn мир", 0, 10, "привет мир", "ru"},
        {"Cyrillic among three layouts goes to Latin",
         {"us", "ru", "ua"},
         "руддщ",
         0,
         5,
         "hello",
         "us"},
    };
    for (SimAxSupport support : {SimAxSupport::supported, SimAxSupport::unsupported}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (support == SimAxSupport::supported ? " (accessibility)" : " (typed)"));
            Scene scene({.layouts = c.layouts,
                         .settings = {{"autoSwitchEnabled", false}},
                         .recordStatistics = true});
            scene.session->field().setAccessibility(support);
            select(scene, c.text, c.from, c.length);
            convertSelection(scene);
            EXPECT_EQ(scene.text(), c.expected);
            EXPECT_EQ(scene.layout(), c.layout);
            ASSERT_EQ(scene.replacements().size(), 1u);
            EXPECT_EQ(scene.replacements()[0].kind, "convert");
            EXPECT_EQ(scene.replacements()[0].path,
                      support == SimAxSupport::supported ? "ax" : "keystroke");
        }
    }
}

// A busy application that gives no answer whether its field is editable is not taken for a
// read-only one: the selection is typed over.
TEST(ConvertSelection, AFieldThatDoesNotSayWhetherItIsEditableIsTypedOver) {
    Scene scene({.settings = {{"autoSwitchEnabled", false}}, .recordStatistics = true});
    scene.session->field().setAccessibility(SimAxSupport::busy);
    select(scene, "руддщ", 0, 5);
    convertSelection(scene);
    EXPECT_EQ(scene.text(), "hello");
    EXPECT_EQ(scene.layout(), "us");
    ASSERT_EQ(scene.replacements().size(), 1u);
    EXPECT_EQ(scene.replacements()[0].path, "keystroke");
}

// Pressed again right away, the same text goes on to the next layout and back to where it was.
TEST(ConvertSelection, PressingAgainCyclesThroughTheLayouts) {
    Scene scene(correctionOff({"us", "ru", "ua"}));
    select(scene, "ds!", 0, 2);
    const char* expected[] = {"вы!", "ві!", "ds!", "вы!"};
    const char* layouts[] = {"ru", "ua", "us", "ru"};
    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE(press);
        convertSelection(scene);
        EXPECT_EQ(scene.text(), expected[press]);
        EXPECT_EQ(scene.layout(), layouts[press]);
    }
    // Typing ends the cycle: the caret stands after the converted text.
    scene.type("f", "us");
    EXPECT_EQ(scene.text(), "выа!");
}

// Nothing happens and nothing is lost where there is nothing to convert or the text must not be
// touched.
TEST(ConvertSelection, NothingSelectedOrNothingToTouchLeavesTheTextAlone) {
    struct Case {
        const char* name;
        SimFieldOptions field;
        int64_t from, length;
        const char* bundleID = "org.example.editor";
    };
    const Case cases[] = {
        {"nothing selected", {.text = "ghbdtn"}, 6, 0},
        {"nothing selected where the field cannot be read",
         {.text = "ghbdtn", .accessibility = SimAxSupport::unsupported},
         6,
         0},
        {"only digits selected", {.text = "2026"}, 0, 4},
        {"a password field", {.text = "ghbdtn", .password = true}, 0, 6},
        {"a terminal, where typing leaves the selection alone",
         {.text = "ghbdtn", .accessibility = SimAxSupport::unsupported},
         0,
         6,
         "com.apple.Terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene({.settings = {{"autoSwitchEnabled", false}},
                     .recordStatistics = true,
                     .bundleID = c.bundleID});
        SimTextField& field =
            scene.desktop().workspace().addTextField(scene.session->field().pid(), c.field);
        scene.desktop().clickField(field);
        scene.wait(3);  // secure input is looked at every 2 s
        ASSERT_TRUE(field.setSelection({c.from, c.length}));
        convertSelection(scene);
        EXPECT_EQ(field.text(), c.field.text);
        EXPECT_EQ(field.selection(), (TextRange{c.from, c.length}));
        EXPECT_EQ(scene.layout(), "us");
        EXPECT_TRUE(scene.replacements().empty());
    }
}

TEST(ConvertSelection, UndoRestoresTheTextAndTheLayout) {
    Scene scene(correctionOff());
    select(scene, "ghbdtn vbh", 0, 10);
    convertSelection(scene);
    ASSERT_EQ(scene.text(), "привет мир");
    ASSERT_EQ(scene.layout(), "ru");
    scene.press(KeyCode::z, EventFlags::control);
    scene.wait(0.5);
    EXPECT_EQ(scene.text(), "ghbdtn vbh");
    EXPECT_EQ(scene.layout(), "us");
    EXPECT_TRUE(scene.session->settings().arrayForKey("noSwitchWords").empty());
}

TEST(ConvertSelection, TheHotkeyCanBeChangedOrTurnedOff) {
    {
        Scene scene({.settings = {{"autoSwitchEnabled", false},
                                  {"convertSelectionHotkey", "ctrl+alt+shift+space"}}});
        select(scene, "ghbdtn", 0, 6);
        scene.press(KeyCode::space,
                    EventFlags::control | EventFlags::alternate | EventFlags::shift);
        scene.wait(0.5);
        EXPECT_EQ(scene.text(), "привет");
    }
    {
        Scene scene(
            {.settings = {{"autoSwitchEnabled", false}, {"convertSelectionHotkey", "none"}}});
        select(scene, "ghbdtn", 0, 6);
        convertSelection(scene);
        EXPECT_EQ(scene.text(), "ghbdtn");
        EXPECT_EQ(scene.layout(), "us");
    }
}

}  // namespace
}  // namespace tavix
