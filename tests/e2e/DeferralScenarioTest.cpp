// Short and doubtful words wait for the words that follow; a run that clearly belongs to
// another layout is converted in one replacement, a word that contradicts it drops the window.
// Fixture profiles: English on us, Russian on ru, Ukrainian on ua. Two-letter words are never
// switched alone ("lf" is Russian "да", "yf" is "на", "vs" is "мы").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "records/SwitchStatistics.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

std::vector<DeferredWindowEvent> windows(const Scene& scene) {
    std::vector<DeferredWindowEvent> events;
    for (const StatisticsRecord& record : scene.session->records()) {
        if (const auto* event = std::get_if<DeferredWindowEvent>(&record)) events.push_back(*event);
    }
    return events;
}

std::vector<std::string> wordsWith(const Scene& scene, SwitchDecision decision) {
    std::vector<std::string> words;
    for (const WordAnalysisEvent& event : scene.analyses()) {
        if (event.decision == decision) words.push_back(event.word);
    }
    return words;
}

std::string describe(const Scene& scene) {
    std::string text;
    for (const WordAnalysisEvent& event : scene.analyses()) {
        text += event.word + ":" + std::string(switchDecisionName(event.decision)) + " ";
    }
    for (const DeferredWindowEvent& event : windows(scene)) {
        text += "[" + std::to_string(event.windowSize) + " " + event.windowOutcome + "] ";
    }
    return text;
}

// "ри" and "ве" are bigrams of the fixture's Russian words but no words: each is doubtful on
// its own and the two together still score too little for Russian.
TEST(DeferralScenario, TwoAmbiguousWordsAndAClearOneAreConvertedTogether) {
    Scene scene({.settings = {{"statisticsEnabled", true}}, .recordStatistics = true});
    scene.type("ри ве ", "ru");
    // Still waiting: nothing on screen has changed.
    EXPECT_EQ(scene.text(), "hb dt ");
    EXPECT_EQ(scene.switcher().deferredWords().size(), 2u);

    scene.type("привет ", "ru");
    EXPECT_EQ(scene.text(), "ри ве привет ") << describe(scene);
    EXPECT_EQ(scene.layout(), "ru");
    EXPECT_EQ(wordsWith(scene, SwitchDecision::deferred), (std::vector<std::string>{"hb", "dt"}));
    EXPECT_EQ(wordsWith(scene, SwitchDecision::switched),
              (std::vector<std::string>{"hb", "dt", "ghbdtn"}));
    const auto replacements = scene.replacements();
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_TRUE(replacements[0].success);
    EXPECT_EQ(replacements[0].wordLength, 10);  // every key of the three words
    const auto closed = windows(scene);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].windowSize, 2);
    EXPECT_EQ(closed[0].windowOutcome, "converted");
    EXPECT_FALSE(closed[0].seededByRescue);
    // Each converted word counts as a switch.
    const SessionSummary summary = scene.session->statistics().summary();
    EXPECT_EQ(summary.switchesPerformed, 3);
    EXPECT_EQ(summary.switchesByDecision.at(SwitchDecision::deferred), 2);
    // An undo refers to the words that waited, not to the one that decided the run.
    EXPECT_EQ(scene.controls().lastReplacement().sourceWords,
              (std::vector<std::string>{"hb", "dt"}));
}

// How a window ends, what it recorded, and what stays on screen.
TEST(DeferralScenario, WindowEndings) {
    using Act = std::function<void(Scene&)>;
    auto typing = [](std::vector<std::pair<std::string, std::string>> parts) -> Act {
        return [parts](Scene& scene) {
            for (const auto& [text, layout] : parts) scene.type(text, layout);
        };
    };
    const std::vector<std::pair<std::string, nlohmann::json>> returnTriggers = {
        {"triggerEnter", true}};
    struct Case {
        const char* name;
        SceneOptions options;
        Act act;
        int windowSize;
        const char* outcome;
        bool seeded;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"a Return-ended word cannot extend the window", {.settings = returnTriggers},
         typing({{"ри ве ри\n", "ru"}}), 2, "broken_by_current_word", false, "hb dt hb\n"},
        {"a Return-ended word can complete the run", {.settings = returnTriggers},
         typing({{"ри ве привет\n", "ru"}}), 2, "converted", false, "ри ве привет\n"},
        {"Return that is no trigger resets", {}, typing({{"ри ве ри\n", "ru"}}), 2, "reset",
         false, "hb dt hb\n"},
        {"a word right as typed breaks the run", {}, typing({{"ри ве ", "ru"}, {"hello ", "us"}}),
         2, "broken_by_current_word", false, "hb dt hello "},
        {"a word no layout knows breaks a full window", {}, typing({{"ри ве ет ив ок ", "ru"}}), 4,
         "broken_by_current_word", false, "hb dt tn bd jr "},
        {"a second space", {}, typing({{"ри ве  ", "ru"}}), 2, "empty_trigger", false, "hb dt  "},
        {"Escape", {},
         [](Scene& scene) {
             scene.type("ри ве ", "ru");
             scene.press(KeyCode::escape);
         },
         2, "reset", false, "hb dt "},
        {"a click elsewhere in the text", {},
         [](Scene& scene) {
             scene.type("ри ве ", "ru");
             scene.desktop().clickField(scene.session->field(), 0);
             scene.type("привет ", "ru");
         },
         2, "reset", false, "привет hb dt "},
        {"a pause in typing", {},
         [](Scene& scene) {
             scene.type("ри ве ", "ru");
             scene.wait(3);
             scene.type("hello ", "us");
         },
         2, "stale_gap", false, "hb dt hello "},
        {"a clear word of a third layout", {.layouts = {"us", "ru", "ua"}},
         typing({{"мы ве ", "ru"}, {"привіт ", "ua"}}), 2, "misalign", false, "vs dt привіт "},
        // ua types "ри ве" as ru does: converted there, they read as meant.
        {"words the third layout types alike go with it", {.layouts = {"us", "ru", "ua"}},
         typing({{"ри ве ", "ru"}, {"привіт ", "ua"}}), 2, "converted", false, "ри ве привіт "},
        {"a full window forgets its oldest word", {.settings = {{"sensitivityMode", "aggressive"}}},
         typing({{"ри ве ет привет ", "ru"}}), 2, "converted", false, "hb ве ет привет "},
        {"a run holding a word the user deleted after its correction", {},
         [](Scene& scene) {
             scene.type("привет ", "ru");
             for (int i = 0; i < 7; ++i) scene.press(KeyCode::deleteKey);
             // Switches back to us by itself, so the deleted word stays ignored.
             scene.type("hello ", "us");
             scene.type("ри ве привет ", "ru");
         },
         2, "ignored_word", false, "hello hb dt ghbdtn "},
        {"a below-threshold word seeds a window", {}, typing({{"утр привет ", "ru"}}), 1,
         "converted", true, "утр привет "},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.options);
        c.act(scene);
        EXPECT_EQ(scene.text(), c.text) << describe(scene);
        const auto closed = windows(scene);
        ASSERT_EQ(closed.size(), 1u) << describe(scene);
        EXPECT_EQ(closed[0].windowSize, c.windowSize);
        EXPECT_EQ(closed[0].windowOutcome, c.outcome);
        EXPECT_EQ(closed[0].seededByRescue, c.seeded);
    }
}

TEST(DeferralScenario, BackspaceBringsTheWaitingWordBack) {
    {
        Scene scene;
        scene.type("утр ", "ru");
        ASSERT_EQ(scene.switcher().deferredWords().size(), 1u) << describe(scene);
        scene.press(KeyCode::deleteKey);
        EXPECT_TRUE(scene.switcher().deferredWords().empty());
        EXPECT_EQ(scene.switcher().buffer().size(), 3u);
        // Typing on evaluates the whole word again: "утро" is a word of its own.
        scene.type("о ", "ru");
        EXPECT_EQ(scene.text(), "утро ") << describe(scene);
        EXPECT_TRUE(windows(scene).empty());
    }
    {
        // A window emptied by Backspace leaves nothing behind for the next one.
        Scene scene;
        scene.type("утр ", "ru");
        for (int i = 0; i < 4; ++i) scene.press(KeyCode::deleteKey);
        scene.type("ри ве привет ", "ru");
        EXPECT_EQ(scene.text(), "ри ве привет ") << describe(scene);
        const auto closed = windows(scene);
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0].windowOutcome, "converted");
        EXPECT_FALSE(closed[0].seededByRescue);
    }
}

}  // namespace
}  // namespace tavix
