// Undo and learning on the simulated desktop: the undo chord, corrections deleted or switched
// back by hand, the never-switch list, the popover's action, the per-application exclusion and
// the word left alone after a manual layout switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "support/SettingsStore.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;
using pipelinetest::Scene;
using pipelinetest::SceneOptions;
using Counts = std::map<std::string, std::int64_t>;
using Words = std::vector<std::string>;

// A scene that keeps the lines the pipeline prints about what it learned.
class UndoScene : public Scene {
public:
    explicit UndoScene(SceneOptions options = {}) : Scene(std::move(options)) {
        session->host().autoSwitcher().setLearningNoticeSink(
            [this](const std::string& line) { notices.push_back(line); });
    }

    // Lets virtual time pass until `seconds` after the last correction started.
    void waitUntilAfterCorrection(double seconds) {
        const double elapsed = desktop().now() - controls().lastReplacement().timestamp;
        ASSERT_LT(elapsed, seconds);
        wait(seconds - elapsed);
    }
    void chord(uint16_t keyCode, uint64_t modifiers) {
        press(keyCode, modifiers);
        wait(0.3);
    }
    void backspaces(int count) {
        for (int i = 0; i < count; ++i) press(KeyCode::deleteKey);
        wait(0.3);
    }
    void switchByHand(const std::string& layout) {
        desktop().inputSources().selectByHand(layout);
        wait(0.1);
    }
    std::string frontmostBundleID() {
        auto front = desktop().workspace().frontmostApplication();
        return front ? front->bundleID : std::string();
    }

    SettingsStore& settings() { return session->settings(); }
    Words noSwitchWords() { return settings().arrayForKey("noSwitchWords"); }
    Words learnedWords() { return settings().arrayForKey("learnedWords"); }
    Counts undoCounts() { return settings().dictionaryForKey("undoCounts"); }
    std::vector<UndoEvent> undos() const {
        std::vector<UndoEvent> events;
        for (const StatisticsRecord& record : session->records()) {
            if (const auto* event = std::get_if<UndoEvent>(&record)) events.push_back(*event);
        }
        return events;
    }
    bool endsWith(const std::string& suffix) {
        const std::string all = text();
        return all.size() >= suffix.size() &&
               all.compare(all.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    Words notices;
};

const std::string kLearnedLine = "AutoSwitcher: Learned explicit undo 'ghbdtn' into noSwitchWords";

TEST(UndoScenario, TheUndoChordWithinFiveSecondsLearnsTheCorrectedWord) {
    struct Case {
        const char* name;
        uint64_t modifiers;
        double at;             // seconds after the correction
        bool typeLetterFirst;  // the user typed on after the correction
        bool recordsUndo;
        bool learns;
        const char* layoutAfter;
    };
    const uint64_t control = EventFlags::control;
    const Case cases[] = {
        {"Ctrl-Z at 4.9 s", control, 4.9, false, true, true, "us"},
        {"Super-Z", EventFlags::command, 1.0, false, true, true, "us"},
        {"Ctrl-Z at 5.1 s", control, 5.1, false, true, false, "ru"},
        {"Ctrl-Z after a letter", control, 1.0, true, true, false, "ru"},
        {"Ctrl-Shift-Z", control | EventFlags::shift, 1.0, false, false, false, "ru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoScene scene;
        scene.type("ghbdtn ", "us");
        ASSERT_EQ(scene.text(), "привет ");
        if (c.typeLetterFirst) scene.type("а", "ru");
        scene.waitUntilAfterCorrection(c.at);
        const std::string before = scene.text();
        scene.chord(KeyCode::z, c.modifiers);

        // The chord reaches the application, whose undo restores the text; the layout the
        // word was typed in comes back with it.
        EXPECT_EQ(scene.text() != before, c.recordsUndo);
        EXPECT_EQ(scene.layout(), c.layoutAfter);
        const std::vector<UndoEvent> undos = scene.undos();
        ASSERT_EQ(undos.size(), c.recordsUndo ? 1u : 0u);
        if (c.recordsUndo) {
            EXPECT_EQ(undos[0].word,
                      c.learns ? std::optional<std::string>("ghbdtn") : std::nullopt);
            EXPECT_EQ(undos[0].frontApp, "org.example.editor");
        }
        EXPECT_EQ(scene.noSwitchWords(), c.learns ? Words{"ghbdtn"} : Words{});
        EXPECT_EQ(scene.notices, c.learns ? Words{kLearnedLine} : Words{});

        // In another typing run (Escape ends this one) the word is left alone only once learned.
        scene.switchByHand("us");
        scene.press(KeyCode::escape);
        scene.type("ghbdtn ", "us");
        EXPECT_TRUE(scene.endsWith(c.learns ? "ghbdtn " : "привет ")) << scene.text();
    }
}

// Applications read Ctrl+letter in the selected layout when it types Latin letters, else in the
// first one listed that does (here: after the correction to "ru"): the undo chord is the key
// that types "z" there. Where US keyboards have Z, a German keyboard has Y (Ctrl-Y: redo) and a
// French one W (Ctrl-W: close the tab): neither undoes the correction or teaches the word.
TEST(UndoScenario, TheUndoChordIsTheKeyThatTypesZWhereShortcutsAreRead) {
    constexpr uint16_t kUsY = 16, kUsW = 13;  // the keys where US keyboards have Y and W
    struct Case {
        const char* name;
        std::vector<std::string> layouts;  // "ghbdtn" is typed on the first, corrected to ru
        uint16_t key;
        bool undoes;
    };
    const Case cases[] = {
        {"us: Z", {"us", "ru"}, KeyCode::z, true},
        {"de: the key labelled Y", {"de", "ru"}, KeyCode::z, false},
        {"de: the key labelled Z", {"de", "ru"}, kUsY, true},
        {"fr: the key labelled W", {"fr", "ru"}, KeyCode::z, false},
        {"fr: the key labelled Z", {"fr", "ru"}, kUsW, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoScene scene({.layouts = c.layouts, .start = c.layouts[0]});
        scene.type("ghbdtn ", c.layouts[0]);
        ASSERT_EQ(scene.text(), "привет ");
        scene.chord(c.key, EventFlags::control);
        // The application reads the chord the same way: its undo acted, or it did not.
        EXPECT_EQ(scene.text() != "привет ", c.undoes);
        EXPECT_EQ(scene.layout(), c.undoes ? c.layouts[0] : "ru");
        EXPECT_EQ(scene.noSwitchWords(), c.undoes ? Words{"ghbdtn"} : Words{});
    }
}

// "ри" and "ве" are doubtful alone and wait; "привет" decides the run and all three are converted.
TEST(UndoScenario, TheUndoChordAfterARunLearnsTheWordsThatWaited) {
    UndoScene scene;
    scene.type("ри ве привет ", "ru");
    ASSERT_EQ(scene.text(), "ри ве привет ");
    scene.waitUntilAfterCorrection(2.0);
    scene.chord(KeyCode::z, EventFlags::control);

    EXPECT_EQ(scene.noSwitchWords(), (Words{"dt", "hb"}));
    EXPECT_EQ(scene.switcher().ignoredWords(), (std::set<std::string>{"dt", "hb"}));
    EXPECT_EQ(scene.notices,
              (Words{"AutoSwitcher: Learned explicit undo 'hb' into noSwitchWords",
                     "AutoSwitcher: Learned explicit undo 'dt' into noSwitchWords"}));
    const std::vector<UndoEvent> undos = scene.undos();
    ASSERT_EQ(undos.size(), 1u);
    EXPECT_EQ(undos[0].word, "hb");
}

TEST(UndoScenario, AWordDeletedAfterItsCorrectionInTwoTypingRunsIsLearnedTheSecondTime) {
    UndoScene scene;
    auto correctAndDelete = [&scene] {
        scene.type("ghbdtn ", "us");
        ASSERT_TRUE(scene.endsWith("привет ")) << scene.text();
        // The space and "тевир": one short of the whole correction is enough.
        scene.backspaces(5);
    };
    auto newTypingRunOnUs = [&scene] {
        scene.waitUntilAfterCorrection(4.5);  // past the manual-revert window
        scene.switchByHand("us");
        scene.wait(2.5);
    };

    correctAndDelete();
    EXPECT_EQ(scene.undoCounts(), (Counts{{"ghbdtn", 1}}));
    EXPECT_EQ(scene.noSwitchWords(), Words{});
    EXPECT_EQ(scene.notices, Words{"AutoSwitcher: Undo count for 'ghbdtn' is now 1/2"});

    newTypingRunOnUs();
    correctAndDelete();
    EXPECT_EQ(scene.undoCounts(), Counts{});
    EXPECT_EQ(scene.noSwitchWords(), Words{"ghbdtn"});
    ASSERT_EQ(scene.notices.size(), 2u);
    EXPECT_EQ(scene.notices[1],
              "AutoSwitcher: Auto-learned 'ghbdtn' into noSwitchWords after 2 undos");

    newTypingRunOnUs();
    scene.type("ghbdtn ", "us");
    EXPECT_TRUE(scene.endsWith("ghbdtn ")) << scene.text();
}

TEST(UndoScenario, SwitchingBackByHandWithinFourSecondsRevertsTheCorrection) {
    struct Case {
        double at;
        bool reverted;
    };
    for (const Case c : {Case{3.0, true}, Case{4.5, false}}) {
        SCOPED_TRACE(c.at);
        UndoScene scene;
        scene.type("ghbdtn ", "us");
        ASSERT_EQ(scene.layout(), "ru");
        scene.waitUntilAfterCorrection(c.at);
        scene.switchByHand("us");

        EXPECT_EQ(scene.undoCounts(), (c.reverted ? Counts{{"ghbdtn", 1}} : Counts{}));
        EXPECT_EQ(scene.switcher().ignoredWords().contains("ghbdtn"), c.reverted);
        // Typing on at once: the rest of this typing run leaves the word alone.
        scene.type("ghbdtn ", "us");
        EXPECT_EQ(scene.text(), c.reverted ? "привет ghbdtn " : "привет привет ");
        EXPECT_EQ(scene.noSwitchWords(), Words{});
    }
}

TEST(UndoScenario, TheWordAfterAManualSwitchIsLeftAloneWhenAsked) {
    struct Case {
        const char* name;
        bool skip;
        double pauseBeforeSwitch;
        const char* text;
        std::size_t analysesAfterSwitch;
    };
    const Case cases[] = {
        {"setting off", false, 0.5, "the hello hello ", 2},
        {"setting on", true, 0.5, "the руддщ hello ", 1},
        {"setting on, switch after a pause", true, 3.0, "the руддщ hello ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoScene scene({.settings = {{"skipAfterManualSwitch", c.skip}}});
        scene.type("the ", "us");
        scene.wait(c.pauseBeforeSwitch);
        scene.switchByHand("ru");
        const std::size_t analysesBefore = scene.analyses().size();
        // The user still types English: the first word comes out Cyrillic.
        scene.type("hello ", "us");
        scene.type("hello ", "us");
        EXPECT_EQ(scene.text(), c.text);
        // The word left alone is not even judged.
        EXPECT_EQ(scene.analyses().size() - analysesBefore, c.analysesAfterSwitch);
    }
}

// "Unit" typed on de moves the layout to us on a guess, and "wird" would take it back; once the
// user has chosen us by hand, no word of ours does.
TEST(UndoScenario, ALayoutChosenByHandIsNoGuessToTakeBack) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const char* de = "de(nodeadkeys)";
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "chosen by hand" : "left to Tavix");
        // The word after the switch is judged (by default it would be left alone anyway).
        UndoScene scene({.layouts = {"us", de},
                         .start = de,
                         .settings = {{"skipAfterManualSwitch", false}},
                         .profileLoader = *loader});
        scene.type("Die Unit ", de);
        ASSERT_EQ(scene.layout(), "us");
        // Long after the correction: switching by hand is no undo of it.
        scene.waitUntilAfterCorrection(6.0);
        if (byHand) {
            scene.switchByHand(de);
            scene.wait(1.0);
            scene.switchByHand("us");
            scene.wait(1.0);
        }
        scene.type("wird ", de);
        EXPECT_EQ(scene.layout(), byHand ? "us" : de);
        EXPECT_EQ(scene.text(), "Die Unit wird ");
    }
}

TEST(UndoScenario, ARepeatedReportOfTheSameManualSwitchCountsOnce) {
    struct Case {
        const char* name;
        bool sameLayout;
        bool recorded;
    };
    for (const Case c :
         {Case{"same layout again", true, false}, Case{"other layout", false, true}}) {
        SCOPED_TRACE(c.name);
        UndoScene scene({.settings = {{"skipAfterManualSwitch", true}}});
        scene.switchByHand("ru");
        ASSERT_TRUE(scene.switcher().suppressesNextWord());
        scene.type("я ", "ru");  // the word that was left alone
        ASSERT_FALSE(scene.switcher().suppressesNextWord());
        if (c.sameLayout) {
            scene.controls().noteManualLayoutSwitch();  // e.g. the hotkey's report of it
            scene.wait(0.1);
        } else {
            scene.switchByHand("us");
        }
        EXPECT_EQ(scene.switcher().suppressesNextWord(), c.recorded);
    }
}

TEST(UndoScenario, ANeverSwitchWordIsStoredLowerCasedSortedAndOnlyThere) {
    struct Case {
        const char* name;
        json noSwitch, learned, counts;
        Words expectedNoSwitch, expectedLearned;
        Counts expectedCounts;
    };
    const Case cases[] = {
        {"well-formed lists",
         {"apple", "zebra"},
         {"ghbdtn", "other", "ghbdtn"},
         {{"ghbdtn", 1}, {"vbh", 1}},
         {"apple", "ghbdtn", "zebra"},
         {"other", "ghbdtn"},
         {{"vbh", 1}}},
        {"already listed",
         json::array({"ghbdtn"}),
         json::array(),
         json::object(),
         {"ghbdtn"},
         {},
         {}},
        {"malformed values", {1, "apple"}, {"ghbdtn", 2}, {{"ghbdtn", "one"}}, {"ghbdtn"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoScene scene({.settings = {{"noSwitchWords", c.noSwitch},
                                      {"learnedWords", c.learned},
                                      {"undoCounts", c.counts}}});
        scene.controls().addNoSwitchWord("GhBdTn");
        scene.wait(0.1);
        EXPECT_EQ(scene.noSwitchWords(), c.expectedNoSwitch);
        EXPECT_EQ(scene.learnedWords(), c.expectedLearned);
        EXPECT_EQ(scene.undoCounts(), c.expectedCounts);
        // The scorer sees the list at the next word.
        scene.type("ghbdtn ", "us");
        EXPECT_EQ(scene.text(), "ghbdtn ");
    }
}

TEST(UndoScenario, ImplicitUndoCountsStayBoundedAndSurviveDamagedValues) {
    auto others = [](int count) {
        json counts = json::object();
        for (int i = 0; i < count; ++i) counts["word" + std::to_string(i)] = 1;
        return counts;
    };
    auto withWord = [](json counts) {
        Counts result = counts.get<Counts>();
        result["ghbdtn"] = 1;
        return result;
    };
    struct Case {
        const char* name;
        json stored;
        Counts expected;
        bool learns;
    };
    const Case cases[] = {
        {"first undo", json::object(), {{"ghbdtn", 1}}, false},
        {"second undo", {{"ghbdtn", 1}}, {}, true},
        {"damaged dictionary", {{"ghbdtn", "one"}, {"vbh", 1}}, {{"ghbdtn", 1}}, false},
        {"hand-edited huge count",
         {{"ghbdtn", std::numeric_limits<std::int64_t>::max()}},
         {},
         true},
        {"negative count", {{"ghbdtn", -5}}, {{"ghbdtn", 1}}, false},
        {"199 other words", others(199), withWord(others(199)), false},
        {"200 other words", others(200), {{"ghbdtn", 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoScene scene({.settings = {{"undoCounts", c.stored}}});
        scene.controls().recordImplicitUndo("GHBDTN");
        EXPECT_EQ(scene.undoCounts(), c.expected);
        EXPECT_EQ(scene.noSwitchWords(), c.learns ? Words{"ghbdtn"} : Words{});
    }
}

TEST(UndoScenario, ThePopoverActionLearnsTheRecentWordForFifteenSeconds) {
    struct Case {
        const char* name;
        bool correct;
        double at;
        bool learns;
    };
    const Case cases[] = {
        {"14 s after", true, 14.0, true},
        {"16 s after", true, 16.0, false},
        {"no correction yet", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoScene scene;
        if (c.correct) {
            scene.type("ghbdtn ", "us");
            scene.waitUntilAfterCorrection(c.at);
        }
        EXPECT_EQ(scene.controls().dontSwitchRecentWord(), c.learns);
        EXPECT_EQ(scene.noSwitchWords(), c.learns ? Words{"ghbdtn"} : Words{});
    }
}

TEST(UndoScenario, TheExclusionToggleAddsAndRemovesTheFrontmostApplication) {
    UndoScene scene;
    const std::string editor = scene.frontmostBundleID();
    ASSERT_FALSE(editor.empty());

    EXPECT_TRUE(scene.controls().toggleFrontAppExcluded());
    EXPECT_EQ(scene.settings().arrayForKey("excludedApps"), Words{editor});
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ");

    EXPECT_TRUE(scene.controls().toggleFrontAppExcluded());
    EXPECT_EQ(scene.settings().arrayForKey("excludedApps"), Words{});
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn привет ");

    // Neither this process nor the lack of any application is excluded.
    const int pid = scene.desktop().workspace().frontmostApplication()->pid;
    scene.desktop().workspace().setCurrentProcessID(pid);
    EXPECT_FALSE(scene.controls().toggleFrontAppExcluded());
    scene.desktop().workspace().quit(pid);
    EXPECT_FALSE(scene.controls().toggleFrontAppExcluded());
    EXPECT_EQ(scene.settings().arrayForKey("excludedApps"), Words{});
}

}  // namespace
}  // namespace tavix
