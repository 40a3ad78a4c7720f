// The tap manager with the whole pipeline running: the layout hotkey, and keys the pipeline
// never heard.
#include <gtest/gtest.h>

#include "input/EventTapManager.h"
#include "support/SettingsStore.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

TEST(TapScenario, DoubleShiftSelectsTheNextLayoutAndTypesNothing) {
    Scene scene({.settings = {{"skipAfterManualSwitch", true}}, .keyInterval = 0.1});
    scene.type("ghb", "us");
    scene.press(KeyCode::shift);
    scene.press(KeyCode::shift);
    EXPECT_EQ(scene.layout(), "ru");
    EXPECT_EQ(scene.text(), "ghb");
    // The word in progress ended, and the switch counts as the user's own: the next word is
    // left alone.
    EXPECT_TRUE(scene.switcher().buffer().empty());
    EXPECT_TRUE(scene.switcher().suppressesNextWord());

    scene.press(KeyCode::shift);
    scene.press(KeyCode::shift);
    EXPECT_EQ(scene.layout(), "us") << "round the enabled layouts";
}

TEST(TapScenario, TheModeFollowsTheSetting) {
    Scene scene({.settings = {{"hotkeyModifier", "cmdSpace"}}});
    EXPECT_EQ(scene.tap().hotkeyMode(), HotkeyMode::cmdSpace);
    scene.press(KeyCode::shift);
    scene.press(KeyCode::shift);
    EXPECT_EQ(scene.layout(), "us") << "double Shift is no hotkey now";
    scene.press(KeyCode::space, EventFlags::command);
    EXPECT_EQ(scene.layout(), "ru");
    EXPECT_EQ(scene.text(), "") << "the Space of the chord was swallowed";

    scene.session->settings().registerDefaults({{"hotkeyModifier", "nonsense"}});
    scene.session->host().applySettings();
    EXPECT_EQ(scene.tap().hotkeyMode(), HotkeyMode::doubleShift);
}

// Keys that passed while secure input was on (or the screen was locked, or the tap was down)
// never reached the pipeline: the word it was building is not what stands on screen, and where
// the word being typed began is unknown. It leaves that word alone instead of judging, and
// erasing, a word made of the keys it happened to see, and hears the next word whole.
TEST(TapScenario, KeysThePipelineNeverHeardEndItsWord) {
    Scene scene({.keyInterval = 0.1});
    scene.type("ghb", "us");
    ASSERT_EQ(scene.switcher().buffer().size(), 3u);
    scene.desktop().secureInput().setHeldByOtherClient(true);
    scene.session->host().secureInput().refresh();
    scene.wait(0.1);
    scene.type("dt", "us");
    scene.desktop().secureInput().setHeldByOtherClient(false);
    scene.session->host().secureInput().refresh();
    scene.wait(0.1);
    scene.type("n", "us");
    EXPECT_TRUE(scene.switcher().buffer().empty());
    scene.type(" ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ") << "nothing was corrected from a partial word";
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn привет ");
}

// A password typed and ended with Return while secure input is on: the next word is a word of its
// own and is heard whole.
TEST(TapScenario, AfterAPasswordEndedByReturnTheNextWordIsHeardWhole) {
    Scene scene({.keyInterval = 0.1});
    scene.desktop().secureInput().setHeldByOtherClient(true);
    scene.session->host().secureInput().refresh();
    scene.wait(0.1);
    scene.type("secret", "us");
    scene.press(KeyCode::returnKey);
    scene.desktop().secureInput().setHeldByOtherClient(false);
    scene.session->host().secureInput().refresh();
    scene.wait(0.1);
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "secret\nпривет ");
}

}  // namespace
}  // namespace tavix
