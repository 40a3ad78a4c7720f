// The running pipeline corrects through the accessibility route where the field supports it
// and the setting allows it, and through keystrokes otherwise, with the reason recorded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/SimTextField.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

struct RouteCase {
    std::string name;
    std::optional<bool> settingOn;  // none: the setting was never set
    SimAxSupport support;
    std::string path;
    bool verified;
    std::optional<std::string> axFallback;
};

class PipelineRoute : public ::testing::TestWithParam<RouteCase> {
protected:
    void SetUp() override {
        // Other fixtures in this binary point these at directories they remove again.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            setenv(variable, home.path().c_str(), 1);
        }
    }
    test::TempDir home;
};

TEST_P(PipelineRoute, WordTypedInTheWrongLayoutIsCorrectedByTheExpectedRoute) {
    const RouteCase& c = GetParam();
    SceneOptions options;
    if (c.settingOn) options.settings.emplace_back("axReplacementEnabled", *c.settingOn);
    Scene scene(options);
    scene.session->field().setAccessibility(c.support);

    scene.type("ghbdtn ", "us");
    scene.wait(1.0);

    EXPECT_EQ(scene.text(), "привет ");
    EXPECT_EQ(scene.layout(), "ru");
    std::vector<ReplacementEvent> replacements = scene.replacements();
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_TRUE(replacements[0].success);
    EXPECT_EQ(replacements[0].path, c.path);
    EXPECT_EQ(replacements[0].verified, c.verified);
    EXPECT_EQ(replacements[0].axFallback, c.axFallback);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PipelineRoute,
    ::testing::Values(RouteCase{"settingAbsent_inPlace", std::nullopt, SimAxSupport::supported,
                                "ax", true, std::nullopt},
                      RouteCase{"settingOn_inPlace", true, SimAxSupport::supported, "ax", true,
                                std::nullopt},
                      RouteCase{"settingOff_keystrokes", false, SimAxSupport::supported,
                                "keystroke", false, "ax_disabled"},
                      RouteCase{"fieldWithoutTextAccess_keystrokes", std::nullopt,
                                SimAxSupport::unsupported, "keystroke", false, "unsupported"}),
    caseName<RouteCase>);

// Words waiting across ", " or "? " are converted with the punctuation the key types in the
// target layout, the same on both routes: "no? we go there" typed on ru reads "тщ, цу пщ еруку"
// (the key of "?" types "," there).
class RunAcrossPunctuation : public PipelineRoute {};

TEST_P(RunAcrossPunctuation, IsConvertedWithTheTargetLayoutsPunctuation) {
    const RouteCase& c = GetParam();
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    Scene scene({.layouts = {"us", "ru"}, .start = "ru", .profileLoader = *loader});
    scene.session->field().setAccessibility(c.support);

    scene.type("no? we go there ", "us");
    scene.wait(3.0);

    EXPECT_EQ(scene.text(), "no? we go there ");
    EXPECT_EQ(scene.layout(), "us");
    const std::vector<ReplacementEvent> replacements = scene.replacements();
    ASSERT_FALSE(replacements.empty());
    EXPECT_EQ(replacements.back().path, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RunAcrossPunctuation,
    ::testing::Values(RouteCase{"inPlace", std::nullopt, SimAxSupport::supported, "ax", true,
                                std::nullopt},
                      RouteCase{"keystrokes", std::nullopt, SimAxSupport::unsupported, "keystroke",
                                false, "unsupported"}),
    caseName<RouteCase>);

}  // namespace
}  // namespace tavix
