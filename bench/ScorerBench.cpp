// The scorer's per-key questions (run for every keystroke) and the analysis of one word (run
// at every trigger). Goals: isTriggerKey and isDualRoleKey 0.5 µs per key; analyze of a
// six-letter word with two layouts 20 µs (median).
//
// Profiles come from resources/profiles, or from $TAVIX_BENCH_PROFILES when set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "platform/sim/SimDesktop.h"
#include "support/Log.h"

namespace tavix {
namespace {

std::string profileDirectory() {
    const char* custom = std::getenv("TAVIX_BENCH_PROFILES");
    return custom && *custom ? custom : std::string(TAVIX_SOURCE_DIR) + "/resources/profiles";
}

// A desktop with the layouts enabled and a scorer over their shipped profiles.
struct ScorerSetup {
    explicit ScorerSetup(std::initializer_list<std::string> layoutIDs) {
        log::setOutput(LogOutput::none);
        desktop.enableLayouts(layoutIDs);
        layouts = KeyboardLayoutManager::create(desktop.dispatch(), desktop.inputSources());
        translator = std::make_shared<KeycodeTranslator>(layouts);
        std::weak_ptr<KeycodeTranslator> weak = translator;
        layouts->setLayoutsChangedHook([weak](const std::vector<InputSourceRef>& sources) {
            if (auto t = weak.lock()) t->rebuildCache(sources);
        });
        layouts->refresh();
        auto profiles = std::make_shared<LanguageProfileManager>(profileDirectory());
        profiles->loadProfiles(std::set<std::string>(layoutIDs));
        profiles->detectConflicts(LanguageProfileManager::buildLayoutSnapshots(layouts));
        profileCount = profiles->profiles().size();
        scorer = std::make_unique<LanguageScorer>(profiles, translator, layouts, nullptr);
    }

    std::vector<KeyEntry> keysFor(const std::string& text, const std::string& layoutID) {
        std::vector<KeyEntry> entries;
        if (auto strokes = desktop.keyStrokesFor(text, layoutID))
            for (const SimKeyStroke& stroke : *strokes)
                entries.push_back(KeyEntry::fromEvent(stroke.keyCode, stroke.modifiers));
        return entries;
    }

    SimDesktop desktop;
    std::shared_ptr<KeyboardLayoutManager> layouts;
    std::shared_ptr<KeycodeTranslator> translator;
    std::unique_ptr<LanguageScorer> scorer;
    std::size_t profileCount = 0;
};

// Letters, digits and punctuation of a typical line of text.
const std::vector<uint16_t> kTypingKeys = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                           14, 15, 16, 17, 31, 32, 34, 35, 37, 38, 40, 45, 46,
                                           41, 43, 47, 49, 39, 18, 19, 44, 33, 30, 42};

void BM_IsTriggerKey(benchmark::State& state) {
    ScorerSetup setup({"us", "ru"});
    const InputSourceRef us = setup.desktop.inputSources().find("us");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            setup.scorer->isTriggerKey(kTypingKeys[i++ % kTypingKeys.size()], 0, us));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsTriggerKey);

void BM_IsDualRoleKey(benchmark::State& state) {
    ScorerSetup setup({"us", "ru"});
    const InputSourceRef us = setup.desktop.inputSources().find("us");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            setup.scorer->isDualRoleKey(kTypingKeys[i++ % kTypingKeys.size()], 0, us));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsDualRoleKey);

// "привет" typed with the us layout selected: the pipeline's work at the trigger.
void analyzeSixLetters(benchmark::State& state, std::initializer_list<std::string> layoutIDs) {
    ScorerSetup setup(layoutIDs);
    const std::vector<KeyEntry> entries = setup.keysFor("привет", "ru");
    for (auto _ : state) benchmark::DoNotOptimize(setup.scorer->analyze(entries, "us"));
    state.counters["profiles"] = static_cast<double>(setup.profileCount);
}

void BM_AnalyzeSixLettersTwoLayouts(benchmark::State& state) {
    analyzeSixLetters(state, {"us", "ru"});
}
BENCHMARK(BM_AnalyzeSixLettersTwoLayouts)->Unit(benchmark::kMicrosecond);

void BM_AnalyzeSixLettersFourLayouts(benchmark::State& state) {
    analyzeSixLetters(state, {"us", "ru", "de", "ua"});
}
BENCHMARK(BM_AnalyzeSixLettersFourLayouts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavix
