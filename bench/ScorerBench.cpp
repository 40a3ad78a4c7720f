// The scorer's per-key questions (run for every keystroke) and the analysis of one word (run
// at every trigger). Goals: isTriggerKey and isDualRoleKey 0.5 µs per key; analyze of a
// six-letter word with two layouts 20 µs (median).
//
// Profiles come from resources/profiles, or from $TAVIX_BENCH_PROFILES when set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/ScorerWorkbench.h"
#include "language/LanguageScorer.h"
#include "support/Log.h"

namespace tavix {
namespace {

std::string profileDirectory() {
    const char* custom = std::getenv("TAVIX_BENCH_PROFILES");
    return custom && *custom ? custom : std::string(TAVIX_SOURCE_DIR) + "/resources/profiles";
}

// A desktop with the layouts enabled and a scorer over their shipped profiles.
ScorerWorkbench workbench(std::initializer_list<std::string> layoutIDs) {
    log::setOutput(LogOutput::none);
    return ScorerWorkbench(layoutIDs, profileDirectory());
}

// Letters, digits and punctuation of a typical line of text.
const std::vector<uint16_t> kTypingKeys = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                           14, 15, 16, 17, 31, 32, 34, 35, 37, 38, 40, 45, 46,
                                           41, 43, 47, 49, 39, 18, 19, 44, 33, 30, 42};

void BM_IsTriggerKey(benchmark::State& state) {
    ScorerWorkbench setup = workbench({"us", "ru"});
    const InputSourceRef us = setup.desktop().inputSources().find("us");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            setup.scorer().isTriggerKey(kTypingKeys[i++ % kTypingKeys.size()], 0, us));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsTriggerKey);

void BM_IsDualRoleKey(benchmark::State& state) {
    ScorerWorkbench setup = workbench({"us", "ru"});
    const InputSourceRef us = setup.desktop().inputSources().find("us");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            setup.scorer().isDualRoleKey(kTypingKeys[i++ % kTypingKeys.size()], 0, us));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsDualRoleKey);

// "привет" typed with the us layout selected: the pipeline's work at the trigger.
void analyzeSixLetters(benchmark::State& state, std::initializer_list<std::string> layoutIDs) {
    ScorerWorkbench setup = workbench(layoutIDs);
    const std::vector<KeyEntry> entries =
        setup.keysFor("привет", "ru").value_or(std::vector<KeyEntry>{});
    for (auto _ : state) benchmark::DoNotOptimize(setup.scorer().analyze(entries, "us"));
    state.counters["profiles"] = static_cast<double>(setup.profiles().profiles().size());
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
