#include "tests/pipeline/PipelineTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/PipelineHost.h"
#include "records/IncidentLog.h"
#include "support/Unicode.h"

namespace tavix::pipelinetest {
namespace {

LanguageProfileData profileOf(const std::string& code, const std::string& layout,
                              const std::vector<std::string>& words,
                              std::vector<std::string> abbreviations = {}) {
    LanguageProfileData data;
    data.profile = LanguageProfile{code, code + " (fixture)", {layout}};
    data.abbreviations = std::move(abbreviations);
    std::map<std::string, double> bigrams;
    std::map<std::string, double> trigrams;
    for (const std::string& word : words) {
        const std::u32string letters = decodeUtf8(word);
        auto& list = letters.size() == 1   ? data.words1
                     : letters.size() == 2 ? data.words2
                                           : data.commonWords;
        list.push_back(word);
        for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
            bigrams[encodeUtf8(letters.substr(i, 2))] = 0.05;
        }
        for (std::size_t i = 0; i + 2 < letters.size(); ++i) {
            trigrams[encodeUtf8(letters.substr(i, 3))] = 0.05;
        }
    }
    data.bigrams.assign(bigrams.begin(), bigrams.end());
    data.trigrams.assign(trigrams.begin(), trigrams.end());
    return data;
}

}  // namespace

std::vector<LanguageProfileData> fixtureProfiles() {
    return {
        profileOf("en", "us",
                  {"a",       "i",     "to",    "of",   "in",   "it",     "is",    "we",
                   "me",      "hello", "world", "the",  "and",  "you",    "are",   "good",
                   "morning", "text",  "type",  "word", "keys", "this",   "check", "weather",
                   "call",    "then",  "let",   "done", "fine", "thanks", "today"},
                  {"USB", "PDF"}),
        profileOf("ru", "ru",
                  {"и",      "в",   "я",   "да",   "на",   "не",     "он",      "мы",
                   "привет", "мир", "как", "дела", "все",  "хорошо", "спасибо", "слово",
                   "текст",  "это", "нет", "она",  "день", "добрый", "утро",    "сегодня"},
                  {"США"}),
        profileOf("uk", "ua",
                  {"і",      "в",    "я",    "та",     "на",    "не",      "він",   "ми",
                   "привіт", "світ", "як",   "справи", "добре", "дякую",   "слово", "текст",
                   "це",     "ні",   "вона", "день",   "ранок", "сьогодні"}),
    };
}

AutoSwitcher::ProfileLoader fixtureLoader() {
    return
        [](const std::set<std::string>& layoutIDs, const std::vector<LayoutSnapshot>& snapshots) {
            auto manager = std::make_shared<LanguageProfileManager>("/nonexistent");
            for (const LanguageProfileData& data : fixtureProfiles()) {
                if (layoutIDs.contains(data.profile.inputSourceIDs.front())) {
                    manager->registerProfile(data);
                }
            }
            manager->detectConflicts(snapshots);
            return std::shared_ptr<const LanguageProfileManager>(std::move(manager));
        };
}

void writeFixtureProfiles(const std::string& directory) {
    auto object = [](const std::vector<std::pair<std::string, double>>& weights) {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [key, weight] : weights) json[key] = weight;
        return json;
    };
    for (const LanguageProfileData& data : fixtureProfiles()) {
        nlohmann::ordered_json json;
        json["code"] = data.profile.code;
        json["displayName"] = data.profile.displayName;
        json["inputSourceIDs"] = data.profile.inputSourceIDs;
        json["words1"] = data.words1;
        json["words2"] = data.words2;
        json["commonWords"] = data.commonWords;
        if (!data.abbreviations.empty()) json["abbreviations"] = data.abbreviations;
        json["bigrams"] = object(data.bigrams);
        json["trigrams"] = object(data.trigrams);
        std::ofstream(directory + "/" + data.profile.code + ".json") << json.dump();
    }
}

const AutoSwitcher::ProfileLoader* shippedLoader() {
    static const std::optional<AutoSwitcher::ProfileLoader> loader =
        []() -> std::optional<AutoSwitcher::ProfileLoader> {
        const char* sourceDir = std::getenv("TAVIX_TEST_SOURCE_DIR");
        const std::string directory =
            std::string(sourceDir ? sourceDir : ".") + "/resources/profiles";
        if (!std::filesystem::exists(directory + "/en.json")) return std::nullopt;
        return sharedProfileLoader(directory);
    }();
    return loader ? &*loader : nullptr;
}

Scene::Scene(SceneOptions options) {
    SimulatedSession::Config config;
    config.layouts = options.layouts;
    config.start = options.start;
    config.settings = options.settings;
    config.keyInterval = options.keyInterval;
    config.recordsDirectory = directory.path();
    config.profileLoader = options.profileLoader ? options.profileLoader : fixtureLoader();
    if (options.profileLoadSeconds > 0) {
        // The first load runs while the session is being built, before it can be slowed.
        config.profileLoader = [this, load = config.profileLoader,
                                seconds = options.profileLoadSeconds](
                                   const std::set<std::string>& layoutIDs,
                                   const std::vector<LayoutSnapshot>& snapshots) {
            if (session) session->desktop().dispatch().clock().sleepFor(seconds);
            return load(layoutIDs, snapshots);
        };
    }
    config.recordStatistics = options.recordStatistics;
    config.realTime = options.realTime;
    config.bundleID = options.bundleID;
    std::string error;
    session = SimulatedSession::create(config, error);
    if (!session) throw std::runtime_error(error);
}

Scene::~Scene() {
    timers_.clear();
}

void Scene::type(std::string_view text, const std::string& layout) {
    auto strokes = desktop().keyStrokesFor(text, layout);
    ASSERT_TRUE(strokes) << "layout " << layout << " cannot type \"" << text << "\"";
    session->press(*strokes);
}

void Scene::press(uint16_t keyCode, uint64_t modifiers) {
    desktop().pressKey(keyCode, modifiers);
}

void Scene::burst(std::string_view text, const std::string& layout) {
    auto strokes = desktop().keyStrokesFor(text, layout);
    ASSERT_TRUE(strokes) << "layout " << layout << " cannot type \"" << text << "\"";
    SimEventStream& events = desktop().events();
    for (const SimKeyStroke& stroke : *strokes) {
        Event event;
        event.keyCode = stroke.keyCode;
        event.flags = stroke.modifiers;
        event.type = EventType::keyDown;
        events.postHardware(event);
        event.type = EventType::keyUp;
        events.postHardware(event);
    }
    desktop().settle();
}

void Scene::typeLater(std::string_view text, const std::string& layout, double delay,
                      double interval) {
    auto strokes = desktop().keyStrokesFor(text, layout);
    ASSERT_TRUE(strokes) << "layout " << layout << " cannot type \"" << text << "\"";
    pressLater(*strokes, delay, interval);
}

void Scene::pressLater(const std::vector<SimKeyStroke>& strokes, double delay, double interval) {
    SimEventStream* events = &desktop().events();
    for (const SimKeyStroke& stroke : strokes) {
        later(delay, [events, stroke] {
            Event event;
            event.keyCode = stroke.keyCode;
            event.flags = stroke.modifiers;
            event.type = EventType::keyDown;
            events->postHardware(event);
            event.type = EventType::keyUp;
            events->postHardware(event);
        });
        delay += interval;
    }
}

void Scene::clickLater(double delay) {
    SimEventStream* events = &desktop().events();
    SimTextField* field = &session->field();
    later(delay, [events, field] {
        Event event;
        event.type = EventType::leftMouseDown;
        event.location = SimDesktop::pointInField(*field, field->clusterCount());
        events->postHardware(event);
        event.type = EventType::leftMouseUp;
        events->postHardware(event);
    });
}

void Scene::later(double delay, std::function<void()> block) {
    timers_.push_back(desktop().dispatch().mainQueue().asyncAfter(delay, std::move(block)));
}

std::vector<WordAnalysisEvent> Scene::analyses() const {
    return session->wordAnalyses();
}

std::vector<ReplacementEvent> Scene::replacements() const {
    std::vector<ReplacementEvent> events;
    for (const StatisticsRecord& record : session->records()) {
        if (const auto* event = std::get_if<ReplacementEvent>(&record)) events.push_back(*event);
    }
    return events;
}

std::vector<nlohmann::json> Scene::incidents() {
    session->incidents().flush();
    std::vector<nlohmann::json> lines;
    for (const std::string& line : session->incidents().recent(1000)) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

}  // namespace tavix::pipelinetest
