// Reloading the language profiles when the enabled layouts change: nothing is judged while a
// load runs, and only the newest of overlapping loads becomes active. A load takes virtual
// time here, so what happens meanwhile is scheduled ahead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SettingsStore.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

using Codes = std::vector<std::string>;

TEST(ProfileLoading, KeysTypedDuringALoadPassUncorrectedAndAreNotCollected) {
    Scene scene({.profileLoadSeconds = 2.0});
    ASSERT_TRUE(scene.switcher().isReady());
    const int generation = scene.switcher().profileLoadGeneration();
    scene.typeLater("ghbdtn ", "us", 0.1, 0.12);
    bool readyWhileTyping = true;
    std::size_t bufferWhileTyping = 99;
    scene.later(0.8, [&] {
        readyWhileTyping = scene.switcher().isReady();
        bufferWhileTyping = scene.switcher().buffer().size();
    });
    scene.later(0.05, [&] { scene.desktop().inputSources().enableLayout("ua"); });
    scene.wait(3.0);

    EXPECT_FALSE(readyWhileTyping);
    EXPECT_EQ(bufferWhileTyping, 0u);
    EXPECT_EQ(scene.text(), "ghbdtn ");
    EXPECT_TRUE(scene.analyses().empty());
    ASSERT_TRUE(scene.switcher().isReady());
    EXPECT_EQ(scene.switcher().profileLoadGeneration(), generation + 1);
    EXPECT_EQ(scene.controls().publishedLanguageCodes(), (Codes{"en", "ru", "uk"}));

    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn привет ");
}

TEST(ProfileLoading, OnlyTheNewestOfOverlappingLoadsBecomesActive) {
    Scene scene({.profileLoadSeconds = 1.0});
    const int generation = scene.switcher().profileLoadGeneration();
    SimInputSources& sources = scene.desktop().inputSources();
    // Load 1 (us, ru, ua) runs from 0.0 to 1.0 s, load 2 (us, ru) from 1.0 to 2.0 s.
    scene.later(0.0, [&] { sources.enableLayout("ua"); });
    scene.later(0.5, [&] { sources.disable("ua"); });
    // The same set again starts nothing.
    scene.later(0.6, [&] { sources.disable("ua"); });
    scene.later(0.6, [&] { scene.session->settings().setObject("sensitivityMode", "aggressive"); });
    int deferralLimitWhileLoading = 0;
    scene.later(0.9, [&] { deferralLimitWhileLoading = scene.switcher().maxDeferredWords(); });
    bool readyAfterTheFirstLoad = true;
    Codes codesAfterTheFirstLoad;
    scene.later(1.5, [&] {
        readyAfterTheFirstLoad = scene.switcher().isReady();
        codesAfterTheFirstLoad = scene.controls().publishedLanguageCodes();
    });
    scene.wait(3.0);

    EXPECT_EQ(deferralLimitWhileLoading, 2);
    EXPECT_FALSE(readyAfterTheFirstLoad);
    EXPECT_EQ(codesAfterTheFirstLoad, (Codes{"en", "ru"}));  // still those of the initial load
    ASSERT_TRUE(scene.switcher().isReady());
    EXPECT_EQ(scene.switcher().profileLoadGeneration(), generation + 2);
    EXPECT_EQ(scene.controls().publishedLanguageCodes(), (Codes{"en", "ru"}));
    EXPECT_EQ(scene.switcher().scorer()->sensitivityMode(), SensitivityMode::aggressive);
}

}  // namespace
}  // namespace tavix
