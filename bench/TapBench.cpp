// The keyboard tap's own cost per key: routing alone (no handler), and routing with the
// correction pipeline's intake behind it, for letters and for whole words with their trigger.
// Goal: at most 2 µs per key with the pipeline.
//
// The pipeline runs on the simulated desktop with the shipped English and Russian profiles
// (or $TAVIX_BENCH_PROFILES); the tap's callback is called directly, as the tap thread does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/PipelineHost.h"
#include "app/SimulatedSession.h"
#include "input/EventTapManager.h"
#include "support/Log.h"

namespace tavix {
namespace {

std::string profileDirectory() {
    const char* custom = std::getenv("TAVIX_BENCH_PROFILES");
    return custom && *custom ? custom : std::string(TAVIX_SOURCE_DIR) + "/resources/profiles";
}

struct Setup {
    std::string directory;
    std::unique_ptr<SimulatedSession> session;

    Setup() {
        log::setOutput(LogOutput::none);
        char pattern[] = "/tmp/tavix-bench-XXXXXX";
        directory = ::mkdtemp(pattern) ? pattern : "/tmp";
        SimulatedSession::Config config;
        config.layouts = {"us", "ru"};
        config.start = "us";
        config.recordsDirectory = directory;
        config.profileLoader = sharedProfileLoader(profileDirectory());
        std::string error;
        session = SimulatedSession::create(config, error);
        if (!session) std::abort();
    }
    EventTapManager& tap() { return session->host().tap(); }
};

Event key(EventType type, uint16_t keyCode) {
    Event event;
    event.type = type;
    event.keyCode = keyCode;
    return event;
}

// "the quick brown fox jumps" on us, letters only.
const std::vector<uint16_t> kLetters = {17, 4,  14, 12, 32, 34, 8,  40, 11, 15, 31,
                                        13, 45, 3,  31, 7,  38, 32, 46, 35, 1};
// "hello world " and "ok then ": words that stay as typed, each ended by Space.
const std::vector<uint16_t> kWords = {4, 14, 37, 37, 31, 49, 13, 31, 15, 37,
                                      2, 49, 31, 40, 49, 17, 4,  14, 45, 49};

void runKeys(benchmark::State& state, Setup& setup, const std::vector<uint16_t>& keys) {
    EventTapManager& tap = setup.tap();
    std::size_t i = 0;
    for (auto _ : state) {
        const uint16_t code = keys[i++ % keys.size()];
        benchmark::DoNotOptimize(
            tap.keyboardCallback(EventType::keyDown, key(EventType::keyDown, code)));
        benchmark::DoNotOptimize(
            tap.keyboardCallback(EventType::keyUp, key(EventType::keyUp, code)));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("per key (down and up)");
}

void BM_TapRoutingAlone(benchmark::State& state) {
    Setup setup;
    setup.tap().onKeyEvent = nullptr;
    runKeys(state, setup, kLetters);
}
BENCHMARK(BM_TapRoutingAlone);

void BM_TapWithPipelineLetters(benchmark::State& state) {
    Setup setup;
    runKeys(state, setup, kLetters);
}
BENCHMARK(BM_TapWithPipelineLetters);

void BM_TapWithPipelineWords(benchmark::State& state) {
    Setup setup;
    runKeys(state, setup, kWords);
}
BENCHMARK(BM_TapWithPipelineWords);

}  // namespace
}  // namespace tavix
