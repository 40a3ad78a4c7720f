// Ten thousand keys through the whole keyboard path at random intervals, with corrections,
// clicks, secure input coming and going, slow pipeline callbacks and tap time-outs. At the end
// the field must hold every word exactly as its keys type it in one of the two layouts (as typed,
// or as corrected), in order, one space apart: a key lost, doubled or reordered anywhere shows
// as a word that is neither. The run is seeded; the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/EventTapManager.h"
#include "input/SecureInputMonitor.h"
#include "platform/sim/SimDesktop.h"
#include "platform/xkb/XkbKeyLayout.h"
#include "support/Unicode.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;
using pipelinetest::SceneOptions;

// Words of the fixture profiles whose keys are letters on both layouts (no Russian letter that
// sits on a punctuation key of us), so every key of a word belongs to the word.
const std::vector<std::pair<std::string, std::string>> kWords = {
    {"hello", "us"},   {"world", "us"}, {"text", "us"},    {"type", "us"},    {"word", "us"},
    {"keys", "us"},    {"this", "us"},  {"check", "us"},   {"weather", "us"}, {"call", "us"},
    {"then", "us"},    {"let", "us"},   {"done", "us"},    {"fine", "us"},    {"thanks", "us"},
    {"today", "us"},   {"good", "us"},  {"morning", "us"}, {"the", "us"},     {"and", "us"},
    {"you", "us"},     {"are", "us"},   {"is", "us"},      {"it", "us"},      {"привет", "ru"},
    {"мир", "ru"},     {"как", "ru"},   {"дела", "ru"},    {"все", "ru"},     {"слово", "ru"},
    {"текст", "ru"},   {"нет", "ru"},   {"она", "ru"},     {"день", "ru"},    {"утро", "ru"},
    {"сегодня", "ru"}, {"да", "ru"},    {"на", "ru"},      {"не", "ru"},      {"мы", "ru"},
};

// What the keys type on a layout (plain keys: no modifier, no dead key among these).
std::string render(const XkbKeyLayout& layout, const std::vector<SimKeyStroke>& strokes) {
    std::u16string text;
    for (const SimKeyStroke& stroke : strokes) {
        uint32_t dead = 0;
        std::u16string out;
        layout.translate(stroke.keyCode, KeyLayout::KeyAction::down, 0, 40, dead, 8, out);
        text += out;
    }
    return utf16ToUtf8(text);
}

struct Word {
    std::vector<SimKeyStroke> strokes;
    std::string onUs;
    std::string onRu;
};

// How the typist's time passes: virtual seconds as a person types, or real milliseconds.
struct Pace {
    double minInterval, maxInterval;  // between two keys, mostly
    double longPause;                 // now and then (3%)
    double gapChance;                 // a pause of more than 2 s inside a word
    double slowMin, slowMax;          // a slow pipeline callback (2% of letters)
};
constexpr Pace kVirtualPace{0.02, 0.2, 2.5, 0.03, 0.05, 0.3};
constexpr Pace kRealPace{0.001, 0.01, 0.05, 0.0005, 0.01, 0.05};

class StressRun {
public:
    StressRun(uint32_t seed, int keys, bool realTime)
        : seed_(seed),
          keys_(keys),
          realTime_(realTime),
          pace_(realTime ? kRealPace : kVirtualPace),
          rng_(seed) {}

    void run() {
        Scene scene({.settings = {}, .keyInterval = 0, .realTime = realTime_});
        scene_ = &scene;
        SimDesktop& desktop = scene.desktop();
        desktop.events().setTapTimeout(1.0);
        prepareWords(desktop);
        installSlowHandler(scene);

        int typed = 0;
        while (typed < keys_) {
            maybeChangeTheSurroundings(scene);
            const Word& word = words_[pick(words_.size())];
            typedWords_.push_back(&word);
            std::vector<SimKeyStroke> strokes = word.strokes;
            strokes.push_back({KeyCode::space, 0});
            for (const SimKeyStroke& stroke : strokes) {
                post(desktop, stroke, slowness(stroke));
                const double pause = interval(stroke);
                if (!realTime_ && std::getenv("TAVIX_STRESS_TRACE")) {
                    std::string tail = scene.text();
                    std::u32string chars = decodeUtf8(tail);
                    if (chars.size() > 20) chars = chars.substr(chars.size() - 20);
                    std::cerr << desktop.now() << " key " << stroke.keyCode << " layout "
                              << scene.layout() << " buffer " << scene.switcher().buffer().size()
                              << " replacing " << scene.switcher().isCurrentlyReplacing()
                              << " text [" << encodeUtf8(chars) << "] next in " << pause << "\n";
                }
                desktop.wait(pause);
                ++typed;
            }
        }
        desktop.wait(realTime_ ? 1.0 : 10.0);
        quiet_ = desktop.settleWithin(60);
        text_ = scene.text();
        for (const nlohmann::json& line : scene.incidents()) {
            ++incidentKinds_[line.value("kind", std::string("?"))];
        }
        if (std::getenv("TAVIX_STRESS_DUMP")) {
            for (const nlohmann::json& line : scene.incidents()) std::cerr << line.dump() << "\n";
            for (const StatisticsRecord& record : scene.session->records()) {
                std::cerr << toJson(record).dump() << "\n";
            }
            std::cerr << text_ << "\n";
        }
        scene_ = nullptr;
    }

    // Empty when the field holds what it must; otherwise where and how it differs.
    std::string mismatch() const {
        if (!quiet_) return "the desktop never came to rest (a deadlock?)";
        std::string found = wordMismatch();
        if (found.empty()) return found;
        found += "; incidents:";
        for (const auto& [kind, count] : incidentKinds_) {
            found += " " + kind + "×" + std::to_string(count);
        }
        return found;
    }

    std::string wordMismatch() const {
        std::vector<std::string> tokens;
        std::string token;
        for (char c : text_) {
            if (c == ' ') {
                tokens.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        if (!token.empty()) return "the text does not end in a space: \"" + token + "\"";
        std::ostringstream out;
        if (tokens.size() != typedWords_.size()) {
            out << tokens.size() << " words on screen for " << typedWords_.size() << " typed; ";
        }
        for (std::size_t i = 0; i < std::min(tokens.size(), typedWords_.size()); ++i) {
            const Word& word = *typedWords_[i];
            if (tokens[i] == word.onUs || tokens[i] == word.onRu) continue;
            out << "word " << i << " is \"" << tokens[i] << "\", typed as \"" << word.onUs
                << "\" / \"" << word.onRu << "\"";
            return out.str();
        }
        return out.str();
    }

    int corrections() const { return corrections_; }

private:
    void prepareWords(SimDesktop& desktop) {
        auto us = desktop.inputSources().find("us")->xkbLayout();
        auto ru = desktop.inputSources().find("ru")->xkbLayout();
        for (const auto& [text, layout] : kWords) {
            Word word;
            word.strokes = *desktop.keyStrokesFor(text, layout);
            word.onUs = render(*us, word.strokes);
            word.onRu = render(*ru, word.strokes);
            words_.push_back(std::move(word));
        }
    }

    // Some letters take the pipeline a while; rarely longer than the system allows.
    void installSlowHandler(Scene& scene) {
        EventTapManager& tap = scene.tap();
        Clock* clock = &scene.desktop().dispatch().clock();
        tap.performOnTapThread([&tap, clock] {
            auto pipeline = tap.onKeyEvent;
            // The key carries how slow its callback is (milliseconds, in a field nothing else
            // reads on key events), so the delay lands on that key and no other.
            tap.onKeyEvent = [pipeline, clock](const Event& event,
                                               EventType type) -> std::optional<Event> {
                if (type == EventType::keyDown && event.sourceUserData > 0) {
                    clock->sleepFor(static_cast<double>(event.sourceUserData) / 1000.0);
                }
                return pipeline(event, type);
            };
        });
        scene.desktop().settle();
    }

    // How long the pipeline takes over a letter, in milliseconds (0: no time at all). A
    // trigger is never slow here: one whose answer comes after the system gave up on the tap
    // would have its swallowing ignored, a hazard of the system's own tap, not of ours.
    int64_t slowness(const SimKeyStroke& stroke) {
        if (stroke.keyCode == KeyCode::space) return 0;
        if (timeOuts_ < 2 && chance(0.0005)) {
            ++timeOuts_;
            return 1300;  // past the system's 1 s: the tap is disabled
        }
        if (chance(0.02)) return std::llround(1000 * uniform(pace_.slowMin, pace_.slowMax));
        return 0;
    }

    // Between words, with nothing in flight: secure input and the field's accessibility.
    void maybeChangeTheSurroundings(Scene& scene) {
        SimDesktop& desktop = scene.desktop();
        const bool flipSecure = chance(0.02);
        const bool flipAccessibility = chance(0.02);
        const bool resume = chance(0.01);
        // A click that reaches the application before the correction in flight holds the
        // mouse abandons that correction and its trigger, by design: clicks come at rest here,
        // past the end of the text, where they change nothing on screen.
        const bool clicks = chance(0.05);
        if (!flipSecure && !flipAccessibility && !resume && !clicks) return;
        waitUntilIdle(scene);
        if (clicks) click(desktop);
        if (flipSecure) {
            secure_ = !secure_;
            desktop.secureInput().setHeldByOtherClient(secure_);
            scene.session->host().secureInput().refresh();
        }
        if (flipAccessibility) {
            SimTextField& field = scene.session->field();
            field.setAccessibility(field.accessibility() == SimAxSupport::supported
                                       ? SimAxSupport::unsupported
                                       : SimAxSupport::supported);
        }
        if (resume) scene.tap().resumeTap();
        desktop.settle();
    }

    void waitUntilIdle(Scene& scene) {
        if (realTime_) {
            // Quiet means no block queued or running anywhere: no replacement is in flight.
            if (!scene.desktop().settleWithin(30)) quiet_ = false;
            return;
        }
        for (int i = 0; i < 100; ++i) {
            scene.desktop().settle();
            if (!scene.switcher().isCurrentlyReplacing() && !scene.tap().isBlocking()) return;
            scene.desktop().wait(0.1);
        }
        quiet_ = false;
    }

    void post(SimDesktop& desktop, const SimKeyStroke& stroke, int64_t slowMs) {
        Event event;
        event.keyCode = stroke.keyCode;
        event.flags = stroke.modifiers;
        event.type = EventType::keyDown;
        event.sourceUserData = slowMs;
        desktop.events().postHardware(event);
        event.type = EventType::keyUp;
        event.sourceUserData = 0;
        desktop.events().postHardware(event);
    }

    // A click past the end of the text: the caret stays where typing goes on.
    void click(SimDesktop& desktop) {
        Event event;
        event.type = EventType::leftMouseDown;
        event.location = {1e6, scene_->session->field().frame().y + 1};
        desktop.events().postHardware(event);
        event.type = EventType::leftMouseUp;
        desktop.events().postHardware(event);
    }

    double interval(const SimKeyStroke& stroke) {
        // A pause of more than 2 s inside a word ends what the pipeline knows of it.
        if (stroke.keyCode != KeyCode::space && chance(pace_.gapChance)) return uniform(2.05, 2.3);
        if (chance(0.03)) return uniform(pace_.minInterval, pace_.longPause);
        return uniform(pace_.minInterval, pace_.maxInterval);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    double uniform(double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(rng_);
    }
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    uint32_t seed_;
    int keys_;
    bool realTime_;
    Pace pace_;
    std::mt19937 rng_;
    bool quiet_ = true;
    std::map<std::string, int> incidentKinds_;
    Scene* scene_ = nullptr;
    std::vector<Word> words_;
    std::vector<const Word*> typedWords_;
    int timeOuts_ = 0;
    bool secure_ = false;
    int corrections_ = 0;
    std::string text_;
};

uint32_t stressSeed() {
    if (const char* fixed = std::getenv("TAVIX_STRESS_SEED")) {
        return static_cast<uint32_t>(std::strtoul(fixed, nullptr, 10));
    }
    return std::random_device{}();
}

TEST(TypingStress, TenThousandKeysInVirtualTime) {
    const uint32_t seed = stressSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TAVIX_STRESS_SEED reruns it)");
    StressRun run(seed, 10000, false);
    run.run();
    EXPECT_EQ(run.mismatch(), "");
}

// The same on real threads: the tap thread, the replacement worker, the health queue, the
// secure-input queue and the main thread all at work at once (and under ThreadSanitizer in CI).
TEST(TypingStress, TenThousandKeysInRealTime) {
    const uint32_t seed = stressSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TAVIX_STRESS_SEED reruns it)");
    StressRun run(seed, 10000, true);
    run.run();
    EXPECT_EQ(run.mismatch(), "");
}

}  // namespace
}  // namespace tavix
