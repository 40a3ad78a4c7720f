// Loading the English and Russian profiles with conflict detection: what the pipeline does
// every time the enabled layouts change. Goal: 150 ms and 60 MB of peak memory growth.
//
// Profiles come from resources/profiles, or from $TAVIX_BENCH_PROFILES when set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "language/KeyboardLayoutManager.h"
#include "language/LanguageProfileManager.h"
#include "platform/sim/SimDesktop.h"
#include "support/Log.h"

namespace tavix {
namespace {

std::string profileDirectory() {
    const char* custom = std::getenv("TAVIX_BENCH_PROFILES");
    return custom && *custom ? custom : std::string(TAVIX_SOURCE_DIR) + "/resources/profiles";
}

// Kilobytes of a /proc/self/status field ("VmRSS", "VmHWM").
long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return 0;
}

// Starts a new peak: the kernel resets VmHWM to the current RSS.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Layouts {
    Layouts() {
        desktop.enableLayouts({"us", "ru"});
        manager = KeyboardLayoutManager::create(desktop.dispatch(), desktop.inputSources());
        snapshots = LanguageProfileManager::buildLayoutSnapshots(manager);
    }
    SimDesktop desktop;
    std::shared_ptr<KeyboardLayoutManager> manager;
    std::vector<LayoutSnapshot> snapshots;
};

void runLoad(benchmark::State& state, bool withConflicts) {
    log::setOutput(LogOutput::none);
    Layouts layouts;
    const std::string directory = profileDirectory();
    double peakGrowth = 0;
    std::size_t words = 0;
    std::size_t conflicts = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKilobytes("VmRSS");
        {
            LanguageProfileManager manager(directory);
            manager.loadProfiles({"us", "ru"});
            if (withConflicts) manager.detectConflicts(layouts.snapshots);
            state.PauseTiming();
            peakGrowth = std::max(peakGrowth, (statusKilobytes("VmHWM") - before) / 1024.0);
            words = 0;
            for (const std::string& code : manager.languageCodes()) {
                for (const WordSet* set : {manager.words1Set(code), manager.words2Set(code),
                                           manager.commonWordSet(code)}) {
                    words += set->size();
                }
            }
            conflicts = manager.conflictWords().size();
        }
        state.ResumeTiming();
    }
    if (words == 0) state.SkipWithError(("no en/ru profiles in " + directory).c_str());
    state.counters["peak_rss_growth_MB"] = peakGrowth;
    state.counters["words"] = static_cast<double>(words);
    state.counters["conflict_words"] = static_cast<double>(conflicts);
}

void BM_LoadEnglishRussianWithConflicts(benchmark::State& state) {
    runLoad(state, true);
}
void BM_LoadEnglishRussian(benchmark::State& state) {
    runLoad(state, false);
}

void BM_DetectConflictsEnglishRussian(benchmark::State& state) {
    log::setOutput(LogOutput::none);
    Layouts layouts;
    LanguageProfileManager manager(profileDirectory());
    manager.loadProfiles({"us", "ru"});
    for (auto _ : state) manager.detectConflicts(layouts.snapshots);
    state.counters["conflict_words"] = static_cast<double>(manager.conflictWords().size());
}

BENCHMARK(BM_LoadEnglishRussianWithConflicts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadEnglishRussian)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DetectConflictsEnglishRussian)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tavix
