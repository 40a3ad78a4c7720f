// Key intake on the simulated desktop: which keys build the word, remove from it or throw it
// away, the stale-typing gap, and the revert count after a correction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/SettingsStore.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

using pipelinetest::keyCodesOf;
using pipelinetest::Scene;
using pipelinetest::SceneOptions;

// --- What each key does to the word --------------------------------------------------------

struct IntakeCase {
    const char* name;
    SimKeyStroke key;                // pressed after "ghb" typed on us
    std::vector<uint16_t> expected;  // the buffer afterwards
};

class KeyAfterThreeLetters : public testing::TestWithParam<IntakeCase> {};

TEST_P(KeyAfterThreeLetters, LeavesTheBufferAsExpected) {
    Scene scene;
    scene.type("ghb", "us");
    scene.press(GetParam().key.keyCode, GetParam().key.modifiers);
    EXPECT_EQ(keyCodesOf(scene.switcher().buffer()), GetParam().expected);
    EXPECT_TRUE(scene.replacements().empty());
}

constexpr uint16_t kG = 5, kH = 4, kB = 11;

INSTANTIATE_TEST_SUITE_P(
    Pipeline, KeyAfterThreeLetters,
    testing::Values(
        IntakeCase{"Letter", {KeyCode::d, 0}, {kG, kH, kB, KeyCode::d}},
        IntakeCase{"ShiftedLetter", {KeyCode::d, EventFlags::shift}, {kG, kH, kB, KeyCode::d}},
        IntakeCase{"Delete", {KeyCode::deleteKey, 0}, {kG, kH}},
        IntakeCase{"OptionDelete", {KeyCode::deleteKey, EventFlags::alternate}, {}},
        IntakeCase{"LeftArrow", {KeyCode::leftArrow, 0}, {}},
        IntakeCase{"Escape", {KeyCode::escape, 0}, {}},
        IntakeCase{"CommandC", {KeyCode::c, EventFlags::command}, {}},
        IntakeCase{"CommandShiftZ", {KeyCode::z, EventFlags::command | EventFlags::shift}, {}},
        // Tab is no trigger by default, and Shift-Tab never is: a boundary that ends the text.
        IntakeCase{"ShiftTab", {KeyCode::tab, EventFlags::shift}, {}},
        IntakeCase{"Return", {KeyCode::returnKey, 0}, {}},
        // F1 types nothing: its output is unknown, so the word is given up.
        IntakeCase{"FunctionKey", {122, 0}, {}}),
    caseName<IntakeCase>);

TEST(KeyIntake, NothingIsCollectedInAnExcludedApplication) {
    Scene scene({.settings = {{"excludedApps", nlohmann::json::array({"org.example.editor"})}}});
    scene.type("ghbdtn", "us");
    EXPECT_TRUE(scene.switcher().buffer().empty());
    scene.type(" ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ");
    EXPECT_TRUE(scene.analyses().empty());
}

// --- Stale typing gap ----------------------------------------------------------------------

struct GapCase {
    const char* name;
    double pause;    // between the correction's last key and the next letter
    bool stateKept;  // the word and the revert tracking survive
};

class TypingGap : public testing::TestWithParam<GapCase> {};

TEST_P(TypingGap, OnlyAPauseLongerThanTwoSecondsClearsTheTypingState) {
    const GapCase& c = GetParam();
    Scene scene({.keyInterval = 0});
    scene.type("ghbdtn ", "us");
    ASSERT_EQ(scene.switcher().lastReplacedWord(), "ghbdtn");
    scene.type("vb", "us");
    scene.wait(c.pause);
    scene.type("h", "us");

    EXPECT_EQ(scene.switcher().buffer().size(), c.stateKept ? 3u : 0u);
    EXPECT_EQ(scene.switcher().lastReplacedWord().has_value(), c.stateKept);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, TypingGap,
                         testing::Values(GapCase{"Short", 1.99, true},
                                         GapCase{"Long", 2.01, false}),
                         caseName<GapCase>);

// After a long pause inside a word the rest of the word is not collected: judged alone, it would
// be erased and retyped by its own count while the start of the word stands before it.
TEST(TypingGapBoundary, APauseInsideAWordLeavesThatWordAlone) {
    Scene scene({.keyInterval = 0});
    scene.type("z", "us");
    scene.wait(2.5);
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "zghbdtn ") << "not half converted to \"zпривет\"";
    EXPECT_TRUE(scene.replacements().empty());
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "zghbdtn привет ") << "the next word is heard whole";
}

// An application switch reported while a word is being typed (late, as a desktop that polls the
// focus reports it): the letters after it are the rest of a word, not a word of their own.
TEST(TypingGapBoundary, ASwitchReportedInsideAWordLeavesItsRestAlone) {
    Scene scene({.keyInterval = 0.03});
    scene.type("ghb", "us");
    scene.desktop().dispatch().mainQueue().async([&] {
        scene.session->host().autoSwitcher().noteFrontmostApplication(
            scene.desktop().workspace().frontmostApplication(), true);
    });
    scene.type("dtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ") << "not half converted to \"ghbвет \"";
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn привет ") << "the next word is heard whole";
}

// The same with the notices a desktop sends late: another window (its first letter already typed
// there), then a layout switch back (after our own switch to "ru").
TEST(TypingGapBoundary, LateNoticesInsideAWordNeverHalfConvertIt) {
    Scene scene({.keyInterval = 0.03});
    scene.type("ghbdtn ", "us");
    ASSERT_EQ(scene.text(), "привет ");
    scene.desktop().inputSources().selectByHand("us");
    scene.type("g", "us");
    scene.desktop().dispatch().mainQueue().async([&] {
        scene.session->host().autoSwitcher().noteFrontmostApplication(
            scene.desktop().workspace().frontmostApplication(), true);
    });
    scene.type("hbdt", "us");
    scene.desktop().dispatch().mainQueue().async(
        [&] { scene.session->host().autoSwitcher().noteSelectedLayoutChanged(std::string("us")); });
    scene.type("n ", "us");
    scene.wait(1.0);
    EXPECT_EQ(scene.text(), "привет ghbdtn ");
}

// Watching that resumes inside a word the pipeline did not read (its first letters passed while
// correction was off, or the application was excluded): the rest
// is not a word of its own.
struct ResumeCase {
    const char* name;
    std::vector<std::pair<std::string, nlohmann::json>> settings;  // at the start
    std::function<void(Scene&)> resume;                            // after "ghb"
};

class WatchingResumed : public testing::TestWithParam<ResumeCase> {};

TEST_P(WatchingResumed, InsideAWordLeavesItsRestAlone) {
    Scene scene({.settings = GetParam().settings, .keyInterval = 0.03});
    scene.type("ghb", "us");
    GetParam().resume(scene);
    scene.wait(0.3);
    scene.type("dtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ") << "not half converted to \"ghbвет \"";
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn привет ") << "the next word is heard whole";
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, WatchingResumed,
    testing::Values(ResumeCase{"CorrectionSwitchedOn",
                               {{"autoSwitchEnabled", false}},
                               [](Scene& scene) {
                                   scene.session->settings().setBool("autoSwitchEnabled", true);
                               }},
                    ResumeCase{"ApplicationNoLongerExcluded",
                               {{"excludedApps", nlohmann::json::array({"org.example.editor"})}},
                               [](Scene& scene) {
                                   scene.session->settings().setObject("excludedApps",
                                                                       nlohmann::json::array());
                               }}),
    caseName<ResumeCase>);

TEST(TypingGapBoundary, ExactlyTwoSecondsIsNoGap) {
    Scene scene;
    auto switcher = scene.switcher();
    EXPECT_TRUE(switcher.checkTypingGap(100.0));  // the first key after a long time
    EXPECT_FALSE(switcher.checkTypingGap(102.0));
    EXPECT_TRUE(switcher.checkTypingGap(104.01));
}

// --- Deleting a correction by hand ---------------------------------------------------------

struct RevertCase {
    const char* name;
    const char* typed;  // on us, corrected to ru
    int deletes;        // pressed right after the correction
    bool learned;       // the source word is now never corrected in this typing run
    bool stillTracked;  // more Deletes would still count
};

class DeletingACorrection : public testing::TestWithParam<RevertCase> {};

TEST_P(DeletingACorrection, CountsTowardsIgnoringTheWord) {
    const RevertCase& c = GetParam();
    Scene scene;
    scene.type(std::string(c.typed) + " ", "us");
    ASSERT_EQ(scene.layout(), "ru");
    for (int i = 0; i < c.deletes; ++i) scene.press(KeyCode::deleteKey);

    EXPECT_EQ(scene.switcher().ignoredWords().contains(c.typed), c.learned);
    EXPECT_EQ(scene.switcher().lastReplacedWord().has_value(), c.stillTracked);
    EXPECT_TRUE(scene.switcher().isEditingExistingText());
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, DeletingACorrection,
    testing::Values(
        // "привет" put 6 characters on screen: the fifth Delete judges it reverted.
        RevertCase{"FourDeletesAreNotEnough", "ghbdtn", 4, false, true},
        RevertCase{"FiveDeletesRevert", "ghbdtn", 5, true, false},
        // "мир" is judged after two, but a short word is never learned.
        RevertCase{"ShortWordIsNotLearned", "vbh", 2, false, false}),
    caseName<RevertCase>);

}  // namespace
}  // namespace tavix
