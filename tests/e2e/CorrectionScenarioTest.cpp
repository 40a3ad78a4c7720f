// What a person sees on the simulated desktop: real xkb layouts, the whole pipeline, fixture
// language profiles (English on us, Russian on ru, Ukrainian on ua).
#include <gtest/gtest.h>

#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

TEST(CorrectionScenario, RussianTypedOnUsIsRetypedAndTheLayoutSwitched) {
    Scene scene;
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "привет ");
    EXPECT_EQ(scene.layout(), "ru");
}

TEST(CorrectionScenario, AWordInTheRightLayoutIsLeftAlone) {
    Scene scene;
    scene.type("hello ", "us");
    EXPECT_EQ(scene.text(), "hello ");
    EXPECT_EQ(scene.layout(), "us");
    EXPECT_TRUE(scene.replacements().empty());
}

}  // namespace
}  // namespace tavix
