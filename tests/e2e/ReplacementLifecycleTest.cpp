// A replacement in flight on the simulated desktop: what happens to keys typed meanwhile, to a
// worker that is late, to a second word dispatched before the first worker returned, and what
// the records say about it. Timing is virtual: the secure-input query the replacer makes
// before each of its keys is made slow to stall the worker at a chosen moment; the keystroke
// route is used where the timeline matters.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "records/StatisticsFileLogger.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

using pipelinetest::keyCodesOf;
using pipelinetest::Scene;
using pipelinetest::SceneOptions;

std::vector<nlohmann::json> incidentsOfKind(Scene& scene, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& line : scene.incidents()) {
        if (line.value("kind", "") == kind) found.push_back(line);
    }
    return found;
}

// --- Keys typed while the word is being replaced ------------------------------------------

struct CarryCase {
    const char* name;
    std::vector<SimKeyStroke> during;  // reach the system while the replacement runs
    bool clickFirst;                   // a click reaches it before those keys
    std::vector<uint16_t> carried;     // the next word's keys afterwards
    const char* text;                  // the field afterwards
};

class KeysTypedDuringReplacement : public testing::TestWithParam<CarryCase> {};

TEST_P(KeysTypedDuringReplacement, StartTheNextWordAndAreReplayedInOrder) {
    const CarryCase& c = GetParam();
    Scene scene;
    scene.type("ghbdtn", "us");
    // All of it arrives before the worker, which waits 20 ms first, changes anything.
    if (c.clickFirst) scene.clickLater(0.003);
    scene.pressLater(c.during, 0.005, 0.002);
    scene.type(" ", "us");
    scene.wait(1.0);

    EXPECT_EQ(scene.text(), c.text);
    EXPECT_EQ(scene.layout(), "ru");
    EXPECT_EQ(keyCodesOf(scene.switcher().buffer()), c.carried);
    EXPECT_FALSE(scene.switcher().isCurrentlyReplacing());
    EXPECT_FALSE(scene.tap().isBlocking());
}

const SimKeyStroke A{KeyCode::a, 0}, B{KeyCode::s, 0}, C{KeyCode::c, 0};
const SimKeyStroke Delete{KeyCode::deleteKey, 0}, Space{KeyCode::space, 0};
const SimKeyStroke Left{KeyCode::leftArrow, 0}, CommandC{KeyCode::c, EventFlags::command};

INSTANTIATE_TEST_SUITE_P(
    Pipeline, KeysTypedDuringReplacement,
    testing::Values(
        CarryCase{
            "LettersAndDelete", {A, B, Delete, C}, false, {KeyCode::a, KeyCode::c}, "привет фс"},
        CarryCase{"SpaceEndsTheCarriedWord", {A, Space, C}, false, {KeyCode::c}, "привет ф с"},
        CarryCase{"ArrowBreaksTheContext", {A, Left, C}, false, {KeyCode::c}, "привет сф"},
        CarryCase{"ChordBreaksTheContext", {A, CommandC, C}, false, {KeyCode::c}, "привет фс"},
        CarryCase{"ClickEmptiesTheCarryOver", {}, true, {}, "привет "},
        // The click, replayed before them, puts the caret where it pointed: after the sixth
        // character of the field as it was then.
        CarryCase{
            "KeysAfterAClickStartAfresh", {A, C}, true, {KeyCode::a, KeyCode::c}, "приветфс "}),
    caseName<CarryCase>);

// --- A late worker -------------------------------------------------------------------------

struct TimeoutCase {
    const char* name;
    // Seconds after the trigger: a check the replacer starts between stallAt and resumeAt
    // takes 2.5 s. It waits 20 ms, checks the focus, passes the mutation gate and then checks
    // before each Backspace, 5 ms apart.
    double stallAt;
    double resumeAt;
    bool mutated;        // the stall comes after the first Backspace
    const char* text;    // the field afterwards
    const char* layout;  // selected afterwards
    bool success;        // the replacement record
    bool superseded;
};

class LateWorker : public testing::TestWithParam<TimeoutCase> {};

TEST_P(LateWorker, TimeOutEndsTheBlockOrLetsTheTransactionFinish) {
    const TimeoutCase& c = GetParam();
    Scene scene({.settings = {{"playSwitchSound", true}, {"axReplacementEnabled", false}}});
    scene.type("ghbdtn", "us");
    SimSecureInput& secure = scene.desktop().secureInput();
    scene.later(c.stallAt, [&secure] { secure.setQueryDelay(2.5); });
    scene.later(c.resumeAt, [&secure] { secure.setQueryDelay(0); });
    scene.type(" ", "us");
    scene.wait(6.0);

    EXPECT_EQ(scene.text(), c.text);
    EXPECT_EQ(scene.layout(), c.layout);
    const std::vector<nlohmann::json> timeouts = incidentsOfKind(scene, "replacement_timeout");
    ASSERT_EQ(timeouts.size(), 1u);
    const nlohmann::json& incident = timeouts[0];
    EXPECT_EQ(incident["timeout_s"], 2.0);
    EXPECT_EQ(incident["mutated"], c.mutated);
    // Before the mutation it says how much input was held: the Space's key-up.
    EXPECT_EQ(incident.value("pending", -1), c.mutated ? -1 : 1);

    const std::vector<ReplacementEvent> replacements = scene.replacements();
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].success, c.success);
    EXPECT_EQ(replacements[0].superseded.value_or(false), c.superseded);
    // The sound confirms only a replacement that went through.
    EXPECT_EQ(scene.desktop().sound().played().size(), c.success ? 1u : 0u);
    EXPECT_FALSE(scene.switcher().isCurrentlyReplacing());
    EXPECT_FALSE(scene.tap().isBlocking());
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, LateWorker,
    testing::Values(
        // The word stays as typed; the swallowed Space is typed once, by the time-out.
        TimeoutCase{"BeforeMutation", 0.01, 0.03, false, "ghbdtn ", "us", false, true},
        // The layout switch, made 2.5 s after the dispatch, is still the pipeline's own.
        TimeoutCase{"AfterMutation", 0.031, 0.05, true, "привет ", "ru", true, false}),
    caseName<TimeoutCase>);

TEST(ReplacementInFlight, TheLateResultOfAnAbandonedReplacementIsSupersededAndChangesNothing) {
    Scene scene({.settings = {{"axReplacementEnabled", false}}});
    scene.type("ghbdtn", "us");
    SimSecureInput& secure = scene.desktop().secureInput();
    // The first worker stalls from 0.02 s, before it changes anything; its time-out at 2.0 s
    // types the Space it swallowed. The second word is dispatched at 2.25 s, while the first
    // worker is still asleep, and its worker stalls from 2.27 s to 3.27 s. (Workers that sleep
    // at the same time wake in reverse order on the simulated dispatch, so the first one's
    // result arrives right after the second one's.)
    scene.later(0.01, [&secure] { secure.setQueryDelay(2.5); });
    scene.later(0.03, [&secure] { secure.setQueryDelay(0); });
    scene.typeLater("vbh ", "us", 2.1, 0.05);
    scene.later(2.26, [&secure] { secure.setQueryDelay(1.0); });
    scene.later(2.28, [&secure] { secure.setQueryDelay(0); });
    bool secondInFlight = false;
    scene.later(2.6, [&scene, &secondInFlight] {
        secondInFlight = scene.switcher().isCurrentlyReplacing() && scene.tap().isBlocking() &&
                         scene.switcher().replacementGeneration() == 3;
    });
    scene.type(" ", "us");
    scene.wait(6.0);

    EXPECT_TRUE(secondInFlight);
    // One Space after each word: the abandoned worker typed nothing and re-posted nothing.
    EXPECT_EQ(scene.text(), "ghbdtn мир ");
    EXPECT_EQ(scene.layout(), "ru");
    const std::vector<ReplacementEvent> replacements = scene.replacements();
    ASSERT_EQ(replacements.size(), 2u);
    EXPECT_EQ(replacements[0].superseded, false);
    EXPECT_TRUE(replacements[0].success);
    EXPECT_EQ(replacements[0].wordLength, 3);
    EXPECT_EQ(replacements[1].superseded, true);
    EXPECT_FALSE(replacements[1].success);
    EXPECT_EQ(replacements[1].path, "none");
    EXPECT_EQ(scene.switcher().replacementGeneration(), 3);  // two dispatches and one time-out
    EXPECT_FALSE(scene.switcher().isCurrentlyReplacing());
    EXPECT_TRUE(scene.switcher().buffer().empty());
}

// --- Records -------------------------------------------------------------------------------

TEST(ReplacementRecords, ACorrectionWritesItsAnalysisAndReplacementLines) {
    Scene scene({.settings = {{"statisticsEnabled", true}, {"axReplacementEnabled", false}},
                 .recordStatistics = true});
    scene.type("ghbdtn vbh ", "us");
    scene.wait(1.0);

    std::ifstream file(scene.directory.path() + "/" + std::string(StatisticsFileLogger::kFileName));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);

    const nlohmann::json& analysis = lines[0];
    EXPECT_EQ(analysis["word"], "ghbdtn");
    EXPECT_EQ(analysis["wordLength"], 6);
    EXPECT_EQ(analysis["currentLayoutID"], "us");
    EXPECT_EQ(analysis["decision"], "switched");
    EXPECT_EQ(analysis["targetLayoutID"], "ru");
    EXPECT_EQ(analysis["frontApp"], "org.example.editor");
    EXPECT_FALSE(analysis["scoringDetails"].empty());
    EXPECT_EQ(analysis["id"].get<std::string>().size(), 36u);

    const nlohmann::json& replacement = lines[1];
    EXPECT_EQ(replacement["wordLength"], 6);
    EXPECT_EQ(replacement["sourceLayoutID"], "us");
    EXPECT_EQ(replacement["targetLayoutID"], "ru");
    EXPECT_EQ(replacement["success"], true);
    EXPECT_EQ(replacement["path"], "keystroke");
    EXPECT_EQ(replacement["superseded"], false);
    EXPECT_GT(replacement["durationMs"].get<double>(), 0.0);

    // The next word comes out right on ru: no target, nothing switched.
    const nlohmann::json& next = lines[2];
    EXPECT_EQ(next["word"], "мир");
    EXPECT_EQ(next["currentLayoutID"], "ru");
    EXPECT_FALSE(next.contains("targetLayoutID"));
}

}  // namespace
}  // namespace tavix
