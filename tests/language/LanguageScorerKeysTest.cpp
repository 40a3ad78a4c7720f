// The scorer on a simulated desktop with real xkb layouts: which keys end a word, which keys
// are punctuation here but letters in another enabled layout, and whole words typed as keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/LanguageScorer.h"
#include "platform/Events.h"
#include "platform/sim/SimDesktop.h"
#include "support/SettingsStore.h"
#include "tests/language/ScorerTestSupport.h"

namespace tavix {
namespace {

constexpr uint16_t kComma = 43, kPeriod = 47, kSlash = 44, kSemicolon = 41, kQuote = 39;
constexpr uint16_t kOne = 18, kA = 0;
constexpr uint64_t kShift = EventFlags::shift, kCommand = EventFlags::command;

LanguageProfileData fixtureProfile(const std::string& code, const std::string& id,
                                   std::vector<std::string> words) {
    LanguageProfileData data;
    data.profile = {code, code, {id}};
    data.commonWords = std::move(words);
    return data;
}

class ScorerOnDesktop : public ::testing::Test {
protected:
    // Enables the layouts; `withProfile` lists the layouts whose language has a profile.
    void start(std::initializer_list<std::string> layoutIDs,
               std::initializer_list<std::string> withProfile,
               const SettingsStore* defaults = nullptr) {
        ASSERT_TRUE(desktop_.enableLayouts(layoutIDs));
        layouts_ = KeyboardLayoutManager::create(desktop_.dispatch(), desktop_.inputSources());
        translator_ = std::make_shared<KeycodeTranslator>(layouts_);
        std::weak_ptr<KeycodeTranslator> weak = translator_;
        layouts_->setLayoutsChangedHook([weak](const std::vector<InputSourceRef>& sources) {
            if (auto translator = weak.lock()) translator->rebuildCache(sources);
        });
        layouts_->refresh();
        auto profiles = std::make_shared<LanguageProfileManager>("/nonexistent");
        for (const std::string& id : withProfile) {
            if (id == "us") profiles->registerProfile(fixtureProfile("en", "us", {"hello"}));
            if (id == "ru") {
                LanguageProfileData ru = fixtureProfile("ru", "ru", {"привет"});
                ru.bigrams = {{"пр", 0.1}, {"ри", 0.1}, {"ив", 0.1}, {"ве", 0.1}, {"ет", 0.1}};
                profiles->registerProfile(ru);
            }
        }
        scorer_ = std::make_unique<LanguageScorer>(profiles, translator_, layouts_, defaults);
    }

    InputSourceRef source(const std::string& id) { return desktop_.inputSources().find(id); }

    std::vector<KeyEntry> keysFor(const std::string& text, const std::string& layoutID) {
        std::vector<KeyEntry> entries;
        const auto strokes = desktop_.keyStrokesFor(text, layoutID);
        EXPECT_TRUE(strokes) << text << " cannot be typed on " << layoutID;
        if (!strokes) return entries;
        for (const SimKeyStroke& stroke : *strokes)
            entries.push_back(KeyEntry::fromEvent(stroke.keyCode, stroke.modifiers));
        return entries;
    }

    SimDesktop desktop_;
    std::shared_ptr<KeyboardLayoutManager> layouts_;
    std::shared_ptr<KeycodeTranslator> translator_;
    std::unique_ptr<LanguageScorer> scorer_;
};

struct KeyCase {
    uint16_t keyCode;
    uint64_t flags;
    const char* layout;
    bool expected;
    const char* types;
};

TEST_F(ScorerOnDesktop, TriggerKeysByWhatTheyTypeInTheLayout) {
    start({"us", "ru"}, {"us", "ru"});
    const KeyCase cases[] = {
        {KeyCode::space, 0, "us", true, "space"},
        {kComma, 0, "us", true, ","},
        {kComma, 0, "ru", false, "б"},
        {kPeriod, 0, "us", true, "."},
        {kPeriod, 0, "ru", false, "ю"},
        {kSlash, 0, "us", false, "/"},
        {kSlash, 0, "ru", true, "."},
        {kSlash, kShift, "ru", true, ","},
        {kSemicolon, 0, "ru", false, "ж"},
        {kSemicolon, kShift, "us", true, ":"},
        {kOne, kShift, "us", true, "!"},
        {kA, 0, "us", false, "a"},
        {KeyCode::escape, 0, "us", false, "escape"},
        {KeyCode::returnKey, 0, "us", true, "always"},
        {KeyCode::keypadEnter, 0, "ru", true, "always"},
        {KeyCode::tab, 0, "ru", true, "always"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(scorer_->isTriggerKey(c.keyCode, c.flags, source(c.layout)), c.expected)
            << c.types << " on " << c.layout;
}

TEST_F(ScorerOnDesktop, TriggerSettingsChooseSpaceTabAndEnter) {
    test::ScratchDirectory directory;
    SettingsStore defaults(directory / "settings.json");
    start({"us", "ru"}, {"us", "ru"}, &defaults);
    struct Row {
        bool space, tab, enter;
    };
    for (const Row& row :
         {Row{true, false, false}, Row{false, true, false}, Row{false, false, true}}) {
        defaults.setBool("triggerSpace", row.space);
        defaults.setBool("triggerTab", row.tab);
        defaults.setBool("triggerEnter", row.enter);
        scorer_->reloadTriggerSettings();
        const InputSourceRef us = source("us");
        EXPECT_EQ(scorer_->isTriggerKey(KeyCode::space, 0, us), row.space);
        EXPECT_EQ(scorer_->isTriggerKey(KeyCode::tab, 0, us), row.tab);
        EXPECT_EQ(scorer_->isAlwaysTriggerKey(KeyCode::tab), row.tab);
        EXPECT_EQ(scorer_->isTriggerKey(KeyCode::returnKey, 0, us), row.enter);
        EXPECT_EQ(scorer_->isTriggerKey(KeyCode::keypadEnter, 0, us), row.enter);
        EXPECT_TRUE(scorer_->isTriggerKey(kComma, 0, us)) << "punctuation always ends a word";
    }
}

TEST_F(ScorerOnDesktop, DualRoleKeysArePunctuationHereAndLettersThere) {
    start({"us", "ru"}, {"us", "ru"});
    const KeyCase cases[] = {
        {kComma, 0, "us", true, "б on ru"},
        {kComma, kShift, "us", true, "Б on ru"},
        {kPeriod, 0, "us", true, "ю on ru"},
        {kSemicolon, 0, "us", true, "ж on ru"},
        {kQuote, 0, "us", true, "э on ru"},
        {kSlash, 0, "us", false, ". on ru ends a word there too"},
        {KeyCode::space, 0, "us", false, "space everywhere"},
        {kComma, 0, "ru", false, ", on us"},
        {kSlash, 0, "ru", true, "/ on us"},
        {kSlash, kShift, "ru", false, "? on us"},
        {kSlash, kCommand, "ru", true, "command does not change the key"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(scorer_->isDualRoleKey(c.keyCode, c.flags, source(c.layout)), c.expected)
            << c.types << " (current " << c.layout << ")";
}

TEST_F(ScorerOnDesktop, OtherLayoutWithoutProfileMakesNoDualRoleKey) {
    start({"us", "ru"}, {"us"});
    EXPECT_FALSE(scorer_->isDualRoleKey(kComma, 0, source("us")));
    EXPECT_FALSE(scorer_->isDualRoleKey(kPeriod, 0, source("us")));
}

TEST_F(ScorerOnDesktop, DualRoleAnswersLastUntilTheSourceChangesOrTheCacheIsCleared) {
    start({"us", "ru"}, {"us", "ru"});
    const InputSourceRef us = source("us");
    ASSERT_TRUE(scorer_->isDualRoleKey(kComma, 0, us));
    desktop_.inputSources().disable("ru");
    layouts_->invalidate();
    layouts_->refresh();
    EXPECT_TRUE(scorer_->isDualRoleKey(kComma, 0, us)) << "remembered for this source";
    scorer_->clearDualRoleCache();
    EXPECT_FALSE(scorer_->isDualRoleKey(kComma, 0, us)) << "ru is gone";
}

TEST_F(ScorerOnDesktop, AnalyzeRendersTheKeysInEveryLayout) {
    start({"us", "ru"}, {"us", "ru"});
    const SwitchAnalysis analysis = scorer_->analyze(keysFor("привет", "ru"), "us");
    EXPECT_EQ(analysis.decision, SwitchDecision::switched);
    EXPECT_EQ(analysis.currentWord, "ghbdtn");
    ASSERT_TRUE(analysis.target);
    EXPECT_EQ(analysis.target->id, "ru");
    EXPECT_EQ(analysis.target->source, source("ru"));
    ASSERT_EQ(analysis.scoringDetails.size(), 2u);
    EXPECT_EQ(analysis.scoringDetails[1].word, "привет");

    const SwitchAnalysis typedRight = scorer_->analyze(keysFor("привет", "ru"), "ru");
    EXPECT_EQ(typedRight.decision, SwitchDecision::noSwitch);
    EXPECT_FALSE(typedRight.target);

    EXPECT_EQ(scorer_->analyze({}, "us").decision, SwitchDecision::tooShort);
}

TEST_F(ScorerOnDesktop, AnalyzeWithOneLayoutHasNothingToCompare) {
    start({"us"}, {"us"});
    const SwitchAnalysis analysis = scorer_->analyze(keysFor("hello", "us"), "us");
    EXPECT_EQ(analysis.decision, SwitchDecision::noProfiles);
    EXPECT_EQ(analysis.currentWord, "hello");
    EXPECT_TRUE(analysis.scoringDetails.empty());
}

// The shipped profiles of us and ru (English, Russian), loaded once; nullptr when the source
// tree has none.
std::shared_ptr<LanguageProfileManager> shippedProfiles(
    const std::shared_ptr<KeyboardLayoutManager>& layouts) {
    static std::shared_ptr<LanguageProfileManager> profiles = [&] {
        const char* sourceDir = std::getenv("TAVIX_TEST_SOURCE_DIR");
        const std::string directory =
            std::string(sourceDir ? sourceDir : ".") + "/resources/profiles";
        if (!std::filesystem::exists(directory + "/en.json") ||
            !std::filesystem::exists(directory + "/ru.json"))
            return std::shared_ptr<LanguageProfileManager>();
        auto loaded = std::make_shared<LanguageProfileManager>(directory);
        loaded->loadProfiles({"us", "ru"});
        loaded->detectConflicts(LanguageProfileManager::buildLayoutSnapshots(layouts));
        return loaded;
    }();
    return profiles;
}

// The shipped profiles, when they are there: the words every user tries first.
TEST_F(ScorerOnDesktop, ShippedProfilesFixTheClassicWords) {
    start({"us", "ru"}, {});
    auto profiles = shippedProfiles(layouts_);
    if (!profiles) GTEST_SKIP() << "no shipped profiles";
    LanguageScorer scorer(profiles, translator_, layouts_, nullptr);

    struct Row {
        const char* text;
        const char* typedOn;
        const char* current;
        SwitchDecision expected;
        const char* targetWord;
    };
    const Row rows[] = {
        {"привет", "ru", "us", SwitchDecision::switched, "привет"},
        {"hello", "us", "us", SwitchDecision::noSwitch, nullptr},
        {"hello", "us", "ru", SwitchDecision::switched, "hello"},
        {"привет", "ru", "ru", SwitchDecision::noSwitch, nullptr},
    };
    for (const Row& row : rows) {
        const SwitchAnalysis analysis = scorer.analyze(keysFor(row.text, row.typedOn), row.current);
        EXPECT_EQ(switchDecisionName(analysis.decision), switchDecisionName(row.expected))
            << row.text << " with " << row.current << " current (" << analysis.currentWord << ")";
        if (!row.targetWord) continue;
        ASSERT_TRUE(analysis.target) << row.text;
        EXPECT_EQ(analysis.target->id, row.typedOn);
    }
}

// Words outside the dictionaries: a switch needs the other rendering to read as its language,
// and far better than the typed text reads as its own.
TEST_F(ScorerOnDesktop, ShippedProfilesSwitchOnlyToWhatReadsAsALanguage) {
    start({"us", "ru"}, {});
    auto profiles = shippedProfiles(layouts_);
    if (!profiles) GTEST_SKIP() << "no shipped profiles";
    LanguageScorer scorer(profiles, translator_, layouts_, nullptr);

    struct Row {
        const char* text;
        const char* typedOn;  // also the current layout
        SwitchDecision expected;
        const char* why;
    };
    const Row rows[] = {
        // Left to the words around them, which must carry any conversion.
        {"Иркутск", "ru", SwitchDecision::belowThreshold, "\"Bhrencr\" reads as no English"},
        {"Rhys", "us", SwitchDecision::belowThreshold,
         "\"Крны\" reads as Russian, but not far better than \"Rhys\" as English"},
        {"csrf", "us", SwitchDecision::belowThreshold, "gibberish both ways"},
        {"qbhtdlrq", "us", SwitchDecision::belowThreshold, "gibberish both ways"},
        {"tls", "us", SwitchDecision::ambiguous, "three letters that may be typed on purpose"},
        {"афк", "ru", SwitchDecision::ambiguous, "three letters that may be typed on purpose"},
        {"vbh", "us", SwitchDecision::switched, "three letters that are no English at all"},
        {"ghbdtn", "us", SwitchDecision::switched, "a Russian dictionary word"},
    };
    for (const Row& row : rows) {
        const SwitchAnalysis analysis = scorer.analyze(keysFor(row.text, row.typedOn), row.typedOn);
        EXPECT_EQ(switchDecisionName(analysis.decision), switchDecisionName(row.expected))
            << row.text << ": " << row.why << " (" << analysis.trace.reason << ")";
    }
}

}  // namespace
}  // namespace tavix
