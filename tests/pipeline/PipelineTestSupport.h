// A scene for pipeline tests: a fresh simulated desktop (real xkb layouts, virtual time) with
// the whole correction pipeline running on small fixture language profiles, and a person at
// the keyboard. Records go to a temporary directory; XDG directories point into a private home
// (tests/support/TestSupport.cpp).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/SimulatedSession.h"
#include "input/EventTapManager.h"
#include "language/LanguageProfileManager.h"
#include "pipeline/AutoSwitcher.h"
#include "tests/support/TestSupport.h"

namespace tavix {

// The pipeline's tap-thread state, for tests. Scenes drive the simulated desktop from the one
// thread that runs every lane, so reading the state between steps is safe.
struct AutoSwitcherTestProbe {
    AutoSwitcher& switcher;

    bool isReady() const { return switcher.isReady_; }
    int profileLoadGeneration() const { return switcher.profileLoadGeneration_; }
    const KeystrokeBuffer& buffer() const { return switcher.buffer_; }
    int maxDeferredWords() const { return switcher.deferral_.capacity(); }
    const std::vector<DeferralWindow::Word>& deferredWords() const {
        return switcher.deferral_.words();
    }
    LanguageScorer* scorer() const { return switcher.scorer_.get(); }
    const std::optional<std::string>& lastReplacedWord() const {
        return switcher.lastReplacedWord_;
    }
    const std::set<std::string>& ignoredWords() const { return switcher.ignoredWords_; }
    bool isEditingExistingText() const { return switcher.isEditingExistingText_; }
    bool isCurrentlyReplacing() const { return switcher.isCurrentlyReplacing_; }
    int replacementGeneration() const { return switcher.replacementGeneration_; }
    bool suppressesNextWord() const { return switcher.suppressCorrectionAfterManualSwitch_; }
    bool checkTypingGap(double now) { return switcher.checkTypingGap(now); }
};

}  // namespace tavix

namespace tavix::pipelinetest {

// English on us, Russian on ru, Ukrainian on ua: a few dozen words each, every bigram and
// trigram of the words weighted alike, and a few abbreviations ("USB", "США"). Enough for
// clear cases ("ghbdtn" is Russian "привет").
std::vector<LanguageProfileData> fixtureProfiles();
AutoSwitcher::ProfileLoader fixtureLoader();
// The fixture profiles as the application ships them: one JSON file per language.
void writeFixtureProfiles(const std::string& directory);
// The profiles the application ships (resources/profiles of the source tree), each set of
// layouts loaded once for the whole test program; nullptr when the tree has none.
const AutoSwitcher::ProfileLoader* shippedLoader();

struct SceneOptions {
    std::vector<std::string> layouts = {"us", "ru"};
    std::string start = "us";
    std::vector<std::pair<std::string, nlohmann::json>> settings = {};
    double keyInterval = 0.12;
    bool recordStatistics = false;
    std::string bundleID = "org.example.editor";
    // Virtual seconds every profile load after the first takes.
    double profileLoadSeconds = 0;
    // On real threads instead of in virtual time.
    bool realTime = false;
    // The fixture profiles unless given.
    AutoSwitcher::ProfileLoader profileLoader = {};
};

class Scene {
public:
    explicit Scene(SceneOptions options = {});
    ~Scene();

    // A person who believes `layout` is selected types the text: its keys, one by one.
    void type(std::string_view text, const std::string& layout);
    void press(uint16_t keyCode, uint64_t modifiers = 0);
    // The keys of the text reach the system all at once (while a replacement is running, they
    // are held back), then the desktop settles.
    void burst(std::string_view text, const std::string& layout);
    // The keys of the text reach the system `delay` seconds from now and `interval` apart,
    // whatever else is running then (a replacement, a profile load).
    void typeLater(std::string_view text, const std::string& layout, double delay,
                   double interval = 0.05);
    // The same with the key presses given (Delete, arrows, chords).
    void pressLater(const std::vector<SimKeyStroke>& strokes, double delay, double interval = 0.05);
    // A click at the end of the focused field reaches the system `delay` seconds from now.
    void clickLater(double delay);
    // Runs the block on the main thread `delay` seconds from now.
    void later(double delay, std::function<void()> block);
    void wait(double seconds) { session->wait(seconds); }

    std::string text() { return session->field().text(); }
    std::string layout() { return session->currentLayout(); }
    AutoSwitcherTestProbe switcher() { return {session->host().autoSwitcher()}; }
    CorrectionControls& controls() { return session->host().controls(); }
    EventTapManager& tap() { return session->host().tap(); }
    SimDesktop& desktop() { return session->desktop(); }

    std::vector<WordAnalysisEvent> analyses() const;
    std::vector<ReplacementEvent> replacements() const;
    // The incident log's lines, parsed.
    std::vector<nlohmann::json> incidents();

    test::TempDir directory;
    std::unique_ptr<SimulatedSession> session;

private:
    std::vector<SourceToken> timers_;
};

// The key codes the buffer holds, oldest first.
inline std::vector<uint16_t> keyCodesOf(const KeystrokeBuffer& buffer) {
    std::vector<uint16_t> codes;
    for (const KeyEntry& entry : buffer.entries()) codes.push_back(entry.keyCode);
    return codes;
}

}  // namespace tavix::pipelinetest
