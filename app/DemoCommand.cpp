// `tavix demo`: a short show on the simulated desktop, in virtual time. A person types a few
// sentences without looking at the layout; the demo prints what the keys typed, what Tavix made
// of every word, and which layout it left selected.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Commands.h"
#include "app/SimulatedSession.h"
#include "platform/Paths.h"
#include "support/Log.h"

namespace tavix {
namespace {

struct Scene {
    std::string text;
    std::string meant;  // the layout the person has in mind
};

// The winning rendering of a switched word: the highest score among the renderings.
std::string targetRendering(const WordAnalysisEvent& analysis) {
    const ScoringDetail* best = nullptr;
    for (const ScoringDetail& detail : analysis.scoringDetails) {
        if (!best || detail.score > best->score) best = &detail;
    }
    return best ? best->word : std::string();
}

class Demo {
public:
    explicit Demo(std::unique_ptr<SimulatedSession> session) : session_(std::move(session)) {}

    void introduce() {
        std::cout << "Enabled layouts:";
        const char* separator = " ";
        for (const auto& source : session_->desktop().inputSources().enabledInputSources()) {
            std::cout << separator << source->id() << " (" << source->localizedName() << ')';
            separator = ", ";
        }
        std::cout << "\nA person types into an editor without watching the layout; it starts as "
                  << session_->currentLayout() << ".\n";
        if (session_->languageCodes().empty()) {
            std::cout << "No language profiles are installed for these layouts, so Tavix cannot "
                         "judge any word: nothing below gets corrected.\n";
        }
    }

    void play(const Scene& scene, int number) {
        const std::string before = session_->currentLayout();
        const std::size_t recordsBefore = session_->records().size();
        const std::size_t fieldBefore = session_->field().text().size();
        SimulatedTypist typist(session_->keyLayouts(), scene.meant);
        auto strokes = typist.keyStrokes(scene.text);
        if (!std::holds_alternative<std::vector<SimKeyStroke>>(strokes)) return;
        session_->press(std::get<std::vector<SimKeyStroke>>(strokes));
        session_->wait(1.0);

        std::cout << "\n"
                  << number << ". Means " << scene.meant << ", types \"" << scene.text << "\"";
        if (before != scene.meant) std::cout << " - but " << before << " is selected";
        std::cout << "\n";
        // Words too short to judge alone wait; when a clear word follows, the waiting words are
        // retyped together with it (each gets its own record, the waiting ones without scores).
        std::vector<std::pair<std::string, std::string>> waiting;  // on screen, meant
        const std::vector<StatisticsRecord> records = session_->records();
        for (std::size_t i = recordsBefore; i < records.size(); ++i) {
            const auto* analysis = std::get_if<WordAnalysisEvent>(&records[i]);
            if (!analysis) continue;
            const std::string rendering = targetRendering(*analysis);
            if (analysis->decision == SwitchDecision::deferred) {
                std::cout << "   appeared \"" << analysis->word
                          << "\"  ->  too short to judge alone: waits for the next word\n";
                waiting.emplace_back(analysis->word, rendering);
                continue;
            }
            if (analysis->targetLayoutID && rendering.empty()) continue;
            std::cout << "   appeared \"" << analysis->word << "\"";
            if (analysis->targetLayoutID) {
                std::string typed, meant;
                for (const auto& [word, target] : waiting) {
                    typed += word + " ";
                    meant += target + " ";
                }
                std::cout << "  ->  Tavix retyped \"" << typed << analysis->word << "\" as \""
                          << meant << rendering << "\" and switched to "
                          << *analysis->targetLayoutID << "\n";
            } else {
                std::cout << "  ->  left alone (" << switchDecisionName(analysis->decision)
                          << ")\n";
            }
            waiting.clear();
        }
        std::cout << "   the field now ends in \"" << session_->field().text().substr(fieldBefore)
                  << "\"; layout " << session_->currentLayout() << "\n";
    }

    void conclude() {
        std::cout << "\nFinal text: \"" << session_->field().text() << "\"\n"
                  << session_->completedReplacements() << " corrections, layout "
                  << session_->currentLayout() << ".\n";
    }

private:
    std::unique_ptr<SimulatedSession> session_;
};

}  // namespace

int runDemoCommand(const Args&) {
    std::cout << "tavix demo: the correction pipeline on a simulated desktop with real xkb "
                 "layouts, in virtual time.\n\n";
    std::string pattern = Paths::fromEnvironment().tempDir + "/tavix-demo-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::cerr << "tavix demo: cannot create a temporary directory\n";
        return 1;
    }
    const std::string directory = pattern;
    log::setLevel(LogLevel::error);

    int status = 0;
    {
        SimulatedSession::Config config;
        config.layouts = {"us", "ru"};
        config.start = "us";
        config.recordsDirectory = directory;
        config.keyInterval = 0.15;
        config.profileLoader = sharedProfileLoader();
        std::string error;
        std::unique_ptr<SimulatedSession> session = SimulatedSession::create(config, error);
        if (!session) {
            std::cerr << "tavix demo: " << error << " (is xkb-data installed?)\n";
            status = 1;
        } else {
            Demo demo(std::move(session));
            demo.introduce();
            const Scene scenes[] = {
                // A clear word; short words that wait for the next ones; the typist
                // switching languages each time without touching the layout.
                {"Привет, как дела? ", "ru"},
                {"I am on my way home. ", "us"},
                {"На улице идёт снег. ", "ru"},
                {"See you at the station at six. ", "us"},
            };
            int number = 1;
            for (const Scene& scene : scenes) demo.play(scene, number++);
            demo.conclude();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return status;
}

}  // namespace tavix
