// Ten thousand keys through the whole keyboard path at random intervals, with corrections,
// clicks, secure input coming and going, slow pipeline callbacks and tap time-outs. At the end
// the field must hold every word exactly as its keys type it in one of the two layouts (as typed,
// or as corrected), in order, one space apart: a key lost, doubled or reordered anywhere shows
// as a word that is neither. The run is seeded; the seed is printed on failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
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

class StressRun {
public:
    StressRun(uint32_t seed, int keys) : seed_(seed), keys_(keys), rng_(seed) {}

    void run() {
        Scene scene({.settings = {}, .keyInterval = 0});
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
            // A click mid-word makes the rest a word of its own, rightly: clicks come between
            // words here, where they change nothing on screen.
            if (chance(0.05)) click(desktop);
            for (const SimKeyStroke& stroke : strokes) {
                decideSlowness(stroke);
                post(desktop, stroke);
                const double pause = interval();
                if (std::getenv("TAVIX_STRESS_TRACE")) {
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
        desktop.wait(10);
        desktop.settle();
        text_ = scene.text();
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
        tap.performOnTapThread([this, &tap, clock] {
            auto pipeline = tap.onKeyEvent;
            tap.onKeyEvent = [this, pipeline, clock](const Event& event,
                                                     EventType type) -> std::optional<Event> {
                const double seconds = slowSeconds_.exchange(0);
                if (type == EventType::keyDown && seconds > 0) clock->sleepFor(seconds);
                return pipeline(event, type);
            };
        });
        scene.desktop().settle();
    }

    void decideSlowness(const SimKeyStroke& stroke) {
        if (stroke.keyCode == KeyCode::space) return;
        if (timeOuts_ < 2 && chance(0.0005)) {
            ++timeOuts_;
            slowSeconds_ = 1.3;
        } else if (chance(0.02)) {
            slowSeconds_ = uniform(0.05, 0.3);
        }
    }

    // Between words, with nothing in flight: secure input and the field's accessibility.
    void maybeChangeTheSurroundings(Scene& scene) {
        SimDesktop& desktop = scene.desktop();
        const bool flipSecure = chance(0.02);
        const bool flipAccessibility = chance(0.02);
        const bool resume = chance(0.01);
        if (!flipSecure && !flipAccessibility && !resume) return;
        waitUntilIdle(scene);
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
        for (int i = 0; i < 100; ++i) {
            scene.desktop().settle();
            if (!scene.switcher().isCurrentlyReplacing() && !scene.tap().isBlocking()) return;
            scene.desktop().wait(0.1);
        }
        FAIL() << "the pipeline never came to rest";
    }

    void post(SimDesktop& desktop, const SimKeyStroke& stroke) {
        Event event;
        event.keyCode = stroke.keyCode;
        event.flags = stroke.modifiers;
        event.type = EventType::keyDown;
        desktop.events().postHardware(event);
        event.type = EventType::keyUp;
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

    double interval() {
        if (chance(0.03)) return uniform(0.3, 2.5);
        return uniform(0.02, 0.2);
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
    std::mt19937 rng_;
    Scene* scene_ = nullptr;
    std::vector<Word> words_;
    std::vector<const Word*> typedWords_;
    std::atomic<double> slowSeconds_{0};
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
    StressRun run(seed, 10000);
    run.run();
    EXPECT_EQ(run.mismatch(), "");
}

}  // namespace
}  // namespace tavix
