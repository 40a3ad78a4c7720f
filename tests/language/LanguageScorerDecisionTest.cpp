// The decision procedure, row by row: each row gives every layout's rendering with the score
// its profile gives it, the current layout and the sensitivity, and the decision expected.
// Layouts: us and gb type English, de German, ru Russian, ua Ukrainian; xx has no profile.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "language/LanguageScorer.h"
#include "support/SettingsStore.h"
#include "tests/language/ScorerTestSupport.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

using test::Shown;
using D = SwitchDecision;
using M = SensitivityMode;

struct DecisionCase {
    const char* name;
    std::vector<Shown> renderings;
    std::string current;
    D expected;
    std::string target = {};  // for switched
    M mode = M::balanced;
    // Renderings that are a conflict pair: typed on one layout, a real word on the other.
    std::vector<Shown> conflict = {};
};

class DecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTable, Decides) {
    const DecisionCase& row = GetParam();
    test::ScoredProfiles scored;
    for (const Shown& shown : row.renderings) scored.add(shown);
    auto profiles = scored.build();
    if (!row.conflict.empty()) {
        profiles->detectConflicts(test::conflictSnapshots(row.conflict[0], row.conflict[1]));
        ASSERT_TRUE(profiles->isConflictWord(row.conflict[0].word));
    }
    auto scorer = test::scorerFor(profiles);
    scorer->setSensitivity(row.mode);
    std::vector<LanguageScorer::LayoutWord> words;
    for (const Shown& shown : row.renderings) words.push_back({shown.id, shown.word});

    // The fixture gives each rendering exactly the score the row states.
    for (const Shown& shown : row.renderings) {
        if (const LanguageProfile* profile = profiles->profileByInputSourceID(shown.id)) {
            ASSERT_NEAR(scorer->score(shown.word, *profile), shown.score, 1e-9) << shown.word;
        }
    }

    const TranslationAnalysis analysis = scorer->analyzeTranslations(words, row.current);
    EXPECT_EQ(switchDecisionName(analysis.decision), switchDecisionName(row.expected));
    if (row.expected == D::switched)
        EXPECT_EQ(analysis.targetLayoutID, row.target);
    else
        EXPECT_EQ(analysis.targetLayoutID, std::nullopt);
}

const Shown kMistUs{"us", "mist", 50, true};
const Shown kMistDe{"de", "nist", 51, true};

INSTANTIATE_TEST_SUITE_P(
    LanguageScorer, DecisionTable,
    ::testing::Values(
        // Same script: 0.85 × 30 points and twice the runner-up (balanced).
        DecisionCase{"balanced_below_25_5",
                     {{"us", "qwer", 0}, {"de", "asdf", 25.4}},
                     "us",
                     D::belowThreshold},
        DecisionCase{
            "balanced_at_25_6", {{"us", "qwer", 0}, {"de", "asdf", 25.6}}, "us", D::switched, "de"},
        DecisionCase{"balanced_under_twice_runner_up",
                     {{"us", "qwer", 12.9}, {"de", "asdf", 25.6}},
                     "us",
                     D::ambiguous},
        DecisionCase{"balanced_twice_runner_up",
                     {{"us", "qwer", 12.7}, {"de", "asdf", 25.6}},
                     "us",
                     D::switched,
                     "de"},
        DecisionCase{"cautious_below_34",
                     {{"us", "qwer", 0}, {"de", "asdf", 33.9}},
                     "us",
                     D::belowThreshold,
                     "",
                     M::cautious},
        DecisionCase{"cautious_at_34_1",
                     {{"us", "qwer", 0}, {"de", "asdf", 34.1}},
                     "us",
                     D::switched,
                     "de",
                     M::cautious},
        DecisionCase{"cautious_under_2_5_times",
                     {{"us", "qwer", 13.7}, {"de", "asdf", 34.1}},
                     "us",
                     D::ambiguous,
                     "",
                     M::cautious},
        DecisionCase{"aggressive_at_17_1",
                     {{"us", "qwer", 0}, {"de", "asdf", 17.1}},
                     "us",
                     D::switched,
                     "de",
                     M::aggressive},
        DecisionCase{"aggressive_below_17",
                     {{"us", "qwer", 0}, {"de", "asdf", 16.9}},
                     "us",
                     D::belowThreshold,
                     "",
                     M::aggressive},

        // One- and two-letter words never switch alone.
        DecisionCase{
            "one_letter_valid", {{"us", "f", 0}, {"ru", "а", 100, true}}, "us", D::ambiguous},
        DecisionCase{"one_letter_invalid", {{"ru", "ы", 0}, {"us", "s", 0}}, "us", D::tooShort},
        DecisionCase{
            "two_letters_valid", {{"us", "yf", 0}, {"ru", "на", 80, true}}, "us", D::ambiguous},
        DecisionCase{
            "two_letters_one_point", {{"us", "yf", 0}, {"ru", "ны", 1.0}}, "us", D::ambiguous},
        DecisionCase{
            "two_letters_under_one_point", {{"us", "yf", 0}, {"ru", "ны", 0.5}}, "us", D::tooShort},

        // All capitals of 2 to 4 letters (USA, NATO typed on ru) are only ambiguous.
        DecisionCase{
            "capitals_three", {{"ru", "ГЫФ", 0}, {"us", "USA", 70, true}}, "ru", D::ambiguous},
        DecisionCase{
            "capitals_four", {{"ru", "ТФЕЩ", 0}, {"us", "NATO", 70, true}}, "ru", D::ambiguous},
        DecisionCase{"capitals_five_judged",
                     {{"ru", "ТФЕЩЫ", 0}, {"us", "NATOS", 70, true}},
                     "ru",
                     D::switched,
                     "us"},

        // Code indicators.
        DecisionCase{
            "code_on_both_sides", {{"us", "a=bc", 0}, {"ru", "ф=ис", 40}}, "us", D::codeDetected},
        DecisionCase{"code_only_in_best_is_dropped",
                     {{"us", "qwer", 0}, {"de", "q/er", 40}, {"ru", "йцук", 30}},
                     "us",
                     D::switched,
                     "ru"},
        DecisionCase{"code_only_candidates_dropped",
                     {{"xx", "qwer", 0}, {"de", "q/er", 40}},
                     "xx",
                     D::noSwitch},

        // The best is already the current layout or its language.
        DecisionCase{"same_language_other_layout",
                     {{"us", "qwer", 0}, {"gb", "zxcv", 40}},
                     "us",
                     D::noSwitch},
        DecisionCase{
            "tie_keeps_current_first", {{"us", "qwer", 0}, {"ru", "йцук", 0}}, "us", D::noSwitch},
        DecisionCase{"tie_keeps_layout_order",
                     {{"ru", "йцук", 0}, {"us", "qwer", 0}},
                     "us",
                     D::belowThreshold},
        DecisionCase{
            "one_letter_tie_current_first", {{"us", "s", 0}, {"ru", "ы", 0}}, "us", D::noSwitch},

        // Cross-script gibberish: a current rendering of 3.0 points reads as real text unless
        // the best rendering is a dictionary word.
        DecisionCase{
            "gibberish_ceiling", {{"us", "ghbdtn", 3.0}, {"ru", "привет", 40}}, "us", D::ambiguous},
        DecisionCase{"below_gibberish_ceiling",
                     {{"us", "ghbdtn", 2.9}, {"ru", "привет", 40}},
                     "us",
                     D::switched,
                     "ru"},
        DecisionCase{"dictionary_beats_ceiling",
                     {{"us", "ghbdtn", 3.0}, {"ru", "привет", 60, true}},
                     "us",
                     D::switched,
                     "ru"},

        // Relaxed Latin → Cyrillic test: 10 points suffice against a dominant Cyrillic word.
        DecisionCase{"relaxed_passes",
                     {{"us", "ghbdtn", 0.5}, {"ru", "привет", 12}},
                     "us",
                     D::switched,
                     "ru"},
        DecisionCase{"relaxed_needs_10",
                     {{"us", "ghbdtn", 0.5}, {"ru", "привет", 9.9}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"relaxed_cautious_needs_13_3",
                     {{"us", "ghbdtn", 0.5}, {"ru", "привет", 12}},
                     "us",
                     D::belowThreshold,
                     "",
                     M::cautious},
        DecisionCase{"relaxed_cautious_13_4",
                     {{"us", "ghbdtn", 0.5}, {"ru", "привет", 13.4}},
                     "us",
                     D::switched,
                     "ru",
                     M::cautious},
        DecisionCase{"relaxed_not_with_inner_capital",
                     {{"us", "gHbdtn", 0.5}, {"ru", "пРивет", 12}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"relaxed_needs_3_distinct",
                     {{"us", "ggggh", 0.5}, {"ru", "ппппр", 12}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"relaxed_not_with_digit",
                     {{"us", "ghb3tn", 0.5}, {"ru", "при3ет", 12}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"relaxed_not_when_current_scores_2",
                     {{"us", "ghbdtn", 2.1}, {"ru", "привет", 12}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"relaxed_not_for_3_letters",
                     {{"us", "ghb", 0.5}, {"ru", "при", 12}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"relaxed_needs_dominant",
                     {{"us", "ghbdtn", 0.5}, {"de", "ghbdtz", 5}, {"ru", "привет", 12}},
                     "us",
                     D::belowThreshold},

        // Conflict words: 1.3 × threshold and three times the runner-up.
        DecisionCase{"conflict_margin",
                     {{"us", "mist", 55, true}, {"de", "nist", 150, true}},
                     "us",
                     D::ambiguous,
                     "",
                     M::balanced,
                     {{"us", "mist", 55, true}, {"de", "nist", 150, true}}},
        DecisionCase{"no_conflict_same_scores",
                     {{"us", "mist", 55, true}, {"de", "nist", 150, true}},
                     "us",
                     D::switched,
                     "de"},
        DecisionCase{"conflict_three_times",
                     {{"us", "mist", 55, true}, {"de", "nist", 170, true}},
                     "us",
                     D::switched,
                     "de",
                     M::balanced,
                     {{"us", "mist", 55, true}, {"de", "nist", 170, true}}},
        // Both layouts type the same text: a switch would change only the layout, so it needs
        // a dictionary word of the target language that the current language lacks.
        DecisionCase{"same_text_known_in_current",
                     {{"us", "unit", 50, true}, {"de", "unit", 160, true}},
                     "us",
                     D::noSwitch},
        DecisionCase{"same_text_unknown_in_target",
                     {{"us", "unit", 0, false}, {"de", "unit", 90, false}},
                     "us",
                     D::noSwitch},
        DecisionCase{"same_text_known_only_in_target",
                     {{"us", "unit", 0, false}, {"de", "unit", 90, true}},
                     "us",
                     D::switched,
                     "de"},
        DecisionCase{"conflict_raises_threshold",
                     {kMistUs, kMistDe},
                     "us",
                     D::belowThreshold,
                     "",
                     M::cautious,
                     {kMistUs, kMistDe}},

        // Real words in two scripts: the best needs three times the current score.
        DecisionCase{"two_real_words",
                     {{"us", "word", 55, true}, {"ru", "цщкв", 160, true}},
                     "us",
                     D::ambiguous},
        DecisionCase{"two_real_words_clear",
                     {{"us", "word", 55, true}, {"ru", "цщкв", 170, true}},
                     "us",
                     D::switched,
                     "ru"},

        // Three-letter words.
        DecisionCase{"three_known_narrow",
                     {{"us", "abc", 40}, {"de", "xyz", 68, true}},
                     "us",
                     D::ambiguous,
                     "",
                     M::aggressive},
        DecisionCase{"three_known_clear",
                     {{"us", "abc", 40}, {"de", "xyz", 73, true}},
                     "us",
                     D::switched,
                     "de",
                     M::aggressive},
        DecisionCase{"three_unknown_short_threshold",
                     {{"us", "abc", 0}, {"de", "xyz", 63}},
                     "us",
                     D::belowThreshold},
        DecisionCase{
            "three_unknown_clear", {{"us", "abc", 0}, {"de", "xyz", 64}}, "us", D::switched, "de"},
        DecisionCase{"three_cross_script_short_threshold",
                     {{"us", "ghb", 0}, {"ru", "при", 35.6}},
                     "us",
                     D::belowThreshold},
        DecisionCase{"three_cross_script_clear",
                     {{"us", "ghb", 0}, {"ru", "при", 35.8}},
                     "us",
                     D::switched,
                     "ru"},

        // Two layouts typing the same new text are one candidate, not rivals; typed text that
        // another layout types alike still has its rival (only the layout would change).
        DecisionCase{"same_new_text_on_two_layouts",
                     {{"us", "vjlf", 0}, {"ru", "мода", 60, true}, {"ua", "мода", 57, true}},
                     "us",
                     D::switched,
                     "ru"},
        DecisionCase{"same_text_as_typed_on_another_layout",
                     {{"us", "vjlf", 0}, {"ru", "мода", 38}, {"ua", "мода", 60, true}},
                     "ru",
                     D::ambiguous},

        // Nothing to judge.
        DecisionCase{"single_rendering", {{"us", "qwer", 0}}, "us", D::noProfiles},
        DecisionCase{
            "no_profile_at_all", {{"xx", "qwer", 0}, {"yy", "asdf", 0}}, "xx", D::noProfiles},
        DecisionCase{"empty_current_word", {{"us", "", 0}, {"ru", "й", 0}}, "us", D::tooShort}),
    caseName<DecisionCase>);

// Capitals typed on the wrong layout ("ГЫИ" for "USB") are switched when the other language's
// dictionary lists the rendering as an abbreviation and the typed text is nothing of the
// current language; otherwise they stay the ambiguous abbreviations they always were.
struct AbbreviationCase {
    const char* name;
    std::vector<Shown> renderings;
    std::string current;
    // The abbreviations each language's dictionary lists.
    std::map<std::string, std::vector<std::string>> listed;
    D expected;
    std::string target = {};
    // "switchKnownAbbreviations"; none: the store does not have it.
    std::optional<bool> setting = true;
    std::vector<std::string> learned = {};
};

class AbbreviationTable : public ::testing::TestWithParam<AbbreviationCase> {};

TEST_P(AbbreviationTable, Decides) {
    const AbbreviationCase& row = GetParam();
    test::ScoredProfiles scored;
    for (const Shown& shown : row.renderings) scored.add(shown);
    for (const auto& [code, words] : row.listed)
        for (const std::string& word : words) scored.addAbbreviation(code, word);
    test::ScratchDirectory directory;
    SettingsStore defaults(directory / "settings.json");
    if (row.setting) defaults.setBool("switchKnownAbbreviations", *row.setting);
    defaults.setArray("learnedWords", row.learned);
    auto scorer = test::scorerFor(scored.build(), &defaults);
    std::vector<LanguageScorer::LayoutWord> words;
    for (const Shown& shown : row.renderings) words.push_back({shown.id, shown.word});

    const TranslationAnalysis analysis = scorer->analyzeTranslations(words, row.current);
    EXPECT_EQ(switchDecisionName(analysis.decision), switchDecisionName(row.expected))
        << analysis.trace.reason;
    if (row.expected == D::switched) {
        EXPECT_EQ(analysis.targetLayoutID, row.target);
        EXPECT_NE(analysis.trace.reason.find("abbreviation"), std::string_view::npos)
            << analysis.trace.reason;
    } else {
        EXPECT_EQ(analysis.targetLayoutID, std::nullopt);
    }
}

const std::map<std::string, std::vector<std::string>> kDictionaries = {
    {"en", {"USB", "PDF", "HTTP", "GPU"}}, {"ru", {"США", "СССР", "МГУ"}}};

INSTANTIATE_TEST_SUITE_P(
    LanguageScorer, AbbreviationTable,
    ::testing::Values(
        // Typed on ru for English, also when the typed text outscores the abbreviation.
        AbbreviationCase{"usb_on_ru",
                         {{"ru", "ГЫИ", 2}, {"us", "USB", 1}},
                         "ru",
                         kDictionaries,
                         D::switched,
                         "us"},
        AbbreviationCase{"pdf_on_ru",
                         {{"ru", "ЗВА", 0}, {"us", "PDF", 0}},
                         "ru",
                         kDictionaries,
                         D::switched,
                         "us"},
        AbbreviationCase{"http_on_ru",
                         {{"ru", "РЕЕЗ", 0}, {"us", "HTTP", 0}},
                         "ru",
                         kDictionaries,
                         D::switched,
                         "us"},
        AbbreviationCase{"gpu_on_ru_with_ua_typing_alike",
                         {{"us", "GPU", 0}, {"ru", "ПЗГ", 0}, {"ua", "ПЗГ", 1}},
                         "ru",
                         kDictionaries,
                         D::switched,
                         "us"},
        // Never to a Cyrillic abbreviation: English ones its dictionary lacks, typed right,
        // are Ukrainian ones ("DCE" is "ВСУ").
        AbbreviationCase{
            "usa_on_us", {{"us", "CIF", 0}, {"ru", "США", 0}}, "us", kDictionaries, D::noSwitch},
        AbbreviationCase{"dce_typed_right_with_ua",
                         {{"us", "DCE", 0}, {"ua", "ВСУ", 1}},
                         "us",
                         {{"uk", {"ВСУ"}}},
                         D::ambiguous},

        // Typed right: the typed text is an abbreviation or a word of its language, even where
        // the other rendering is listed too.
        AbbreviationCase{"usa_typed_right",
                         {{"ru", "США", 0}, {"us", "CIF", 1}},
                         "ru",
                         {{"en", {"CIF"}}, {"ru", {"США"}}},
                         D::ambiguous},
        AbbreviationCase{"ussr_typed_right",
                         {{"ru", "СССР", 0}, {"us", "CCCH", 1}},
                         "ru",
                         {{"en", {"CCCH"}}, {"ru", {"СССР"}}},
                         D::ambiguous},
        AbbreviationCase{"msu_typed_right",
                         {{"ru", "МГУ", 0}, {"us", "VUE", 1}},
                         "ru",
                         {{"en", {"VUE"}}, {"ru", {"МГУ"}}},
                         D::ambiguous},
        AbbreviationCase{"vuz_is_a_word_in_lower_case",
                         {{"ru", "ВУЗ", 50, true}, {"us", "DEP", 60}},
                         "ru",
                         {{"en", {"DEP"}}},
                         D::ambiguous},
        AbbreviationCase{"usb_typed_right",
                         {{"us", "USB", 0}, {"ru", "ГЫИ", 1}},
                         "us",
                         {{"en", {"USB"}}, {"ru", {"ГЫИ"}}},
                         D::ambiguous},
        // Two capitals only as the list has them: the profiles take two-letter entries from a
        // short curated list ("ID"), not from the dictionary ("ФК" is "AR").
        AbbreviationCase{"two_letters_fk",
                         {{"ru", "ФК", 0}, {"us", "AR", 1}},
                         "ru",
                         {{"en", {"ID"}}},
                         D::ambiguous},
        AbbreviationCase{"two_letters_id",
                         {{"ru", "ШВ", 0}, {"us", "ID", 1}},
                         "ru",
                         {{"en", {"ID"}}},
                         D::switched,
                         "us"},
        // Punctuation around it, typed by keys that are letters on ru ("PID:" is "ЗШВЖ").
        AbbreviationCase{"pid_with_colon",
                         {{"ru", "ЗШВЖ", 0}, {"us", "PID:", 1}},
                         "ru",
                         {{"en", {"PID"}}},
                         D::switched,
                         "us"},
        AbbreviationCase{"bss_in_brackets",
                         {{"ru", "(ИЫЫ)", 0}, {"us", "(BSS)", 1}},
                         "ru",
                         {{"en", {"BSS"}}},
                         D::switched,
                         "us"},
        AbbreviationCase{"two_letters_ok",
                         {{"us", "OK", 0}, {"ru", "ЩЛ", 1}},
                         "us",
                         {{"en", {"OK"}}, {"ru", {"ЩЛ"}}},
                         D::ambiguous},
        // A word the user taught stays as typed.
        AbbreviationCase{"learned",
                         {{"ru", "ГЫИ", 0}, {"us", "USB", 1}},
                         "ru",
                         kDictionaries,
                         D::noSwitch,
                         "",
                         true,
                         {"гыи"}},
        // Only capitals, only across scripts, and only when the languages agree on one text.
        AbbreviationCase{"not_all_capitals",
                         {{"ru", "Гыи", 0}, {"us", "Usb", 1}},
                         "ru",
                         kDictionaries,
                         D::belowThreshold},
        AbbreviationCase{"same_script",
                         {{"us", "YDF", 0}, {"de", "ZDF", 1}},
                         "us",
                         {{"de", {"ZDF"}}},
                         D::ambiguous},
        AbbreviationCase{"two_languages_disagree",
                         {{"us", "CSF", 0}, {"ru", "СЫА", 1}, {"ua", "СІА", 1}},
                         "us",
                         {{"ru", {"СЫА"}}, {"uk", {"СІА"}}},
                         D::ambiguous},
        // The setting: off keeps the old verdict; absent means on.
        AbbreviationCase{"setting_off",
                         {{"ru", "ГЫИ", 0}, {"us", "USB", 1}},
                         "ru",
                         kDictionaries,
                         D::ambiguous,
                         "",
                         false},
        AbbreviationCase{"setting_absent",
                         {{"ru", "ГЫИ", 0}, {"us", "USB", 1}},
                         "ru",
                         kDictionaries,
                         D::switched,
                         "us",
                         std::nullopt}),
    caseName<AbbreviationCase>);

// Fixture: us "ghbdtn" (English, 1 point) against ru "привет" (Russian dictionary word).
class ScorerResults : public ::testing::Test {
protected:
    void SetUp() override {
        scored_.add({"us", "ghbdtn", 1});
        scored_.add({"ru", "привет", 90, true});
        profiles_ = scored_.build();
    }
    std::unique_ptr<LanguageScorer> scorer(const SettingsStore* defaults = nullptr) {
        return test::scorerFor(profiles_, defaults);
    }
    const std::vector<LanguageScorer::LayoutWord> words_{
        {"us", "ghbdtn"}, {"xx", "ghbdtn"}, {"ru", "привет"}};
    test::ScoredProfiles scored_;
    std::shared_ptr<LanguageProfileManager> profiles_;
    test::ScratchDirectory directory_;
};

TEST_F(ScorerResults, DetailsFollowLayoutOrderAndSkipLayoutsWithoutProfile) {
    const TranslationAnalysis analysis = scorer()->analyzeTranslations(words_, "us");
    EXPECT_EQ(analysis.decision, D::switched);
    EXPECT_EQ(analysis.currentWord, "ghbdtn");
    const std::vector<ScoringDetail> expected{{"en", "ghbdtn", 1, false},
                                              {"ru", "привет", 90, true}};
    EXPECT_EQ(analysis.scoringDetails, expected);
    LayoutScores scores;
    scores.set("us", 1);
    scores.set("ru", 90);
    EXPECT_EQ(analysis.perLayoutScores, scores);
}

TEST_F(ScorerResults, CurrentLayoutMissingFromRenderingsFallsBackToFirst) {
    const TranslationAnalysis analysis = scorer()->analyzeTranslations(words_, "zz");
    EXPECT_EQ(analysis.currentWord, "ghbdtn");
    EXPECT_EQ(analysis.decision, D::switched);
}

TEST_F(ScorerResults, NoSwitchWordEndsWithoutDetailsWhateverItsCase) {
    SettingsStore defaults(directory_ / "settings.json");
    // Stored lower-cased by the app; a hand-written entry with capitals matches as well.
    for (const auto& list : {std::vector<std::string>{"ghbdtn"}, {"GhbDtn"}}) {
        defaults.setArray("noSwitchWords", list);
        auto withList = scorer(&defaults);
        const TranslationAnalysis analysis = withList->analyzeTranslations(words_, "us");
        EXPECT_EQ(analysis.decision, D::noSwitch) << list[0];
        EXPECT_TRUE(analysis.scoringDetails.empty());
        EXPECT_TRUE(analysis.perLayoutScores.empty());
    }
    // A malformed list (not all strings) counts as empty.
    defaults.setObject("noSwitchWords", nlohmann::json::array({"ghbdtn", 3}));
    EXPECT_EQ(scorer(&defaults)->analyzeTranslations(words_, "us").decision, D::switched);
}

TEST_F(ScorerResults, LearnedWordGainsHundredPointsWhereItsRenderingMatches) {
    SettingsStore defaults(directory_ / "settings.json");
    defaults.setArray("learnedWords", {"Ghbdtn"});
    auto learned = scorer(&defaults);
    const TranslationAnalysis analysis = learned->analyzeTranslations(words_, "us");
    EXPECT_EQ(analysis.perLayoutScores.find("us"), 101);
    EXPECT_EQ(analysis.perLayoutScores.find("ru"), 90);
    EXPECT_EQ(analysis.decision, D::noSwitch);

    // Lists are read again only on request.
    defaults.setArray("learnedWords", {});
    EXPECT_EQ(learned->analyzeTranslations(words_, "us").decision, D::noSwitch);
    learned->reloadWordCaches();
    EXPECT_EQ(learned->analyzeTranslations(words_, "us").decision, D::switched);
}

TEST(SensitivityMode, NamesAndThresholds) {
    struct Row {
        std::string name;
        M mode;
        double threshold;
        double confidence;
    };
    for (const Row& row :
         {Row{"cautious", M::cautious, 40, 2.5}, Row{"balanced", M::balanced, 30, 2.0},
          Row{"aggressive", M::aggressive, 20, 1.6}}) {
        EXPECT_EQ(parseSensitivityMode(row.name), row.mode);
        EXPECT_EQ(sensitivityModeName(row.mode), row.name);
        LanguageScorer scorer(nullptr, nullptr, nullptr, nullptr);
        scorer.setSensitivity(row.mode);
        EXPECT_EQ(scorer.minThreshold(), row.threshold);
        EXPECT_EQ(scorer.confidenceMultiplier(), row.confidence);
    }
    for (const char* unknown : {"", "Cautious", "fast", "balanced "})
        EXPECT_EQ(parseSensitivityMode(unknown), M::balanced) << unknown;
}

TEST(SwitchDecision, RawValuesRoundTrip) {
    for (D decision : {D::switched, D::noSwitch, D::ambiguous, D::deferred, D::belowThreshold,
                       D::tooShort, D::codeDetected, D::noProfiles})
        EXPECT_EQ(parseSwitchDecision(switchDecisionName(decision)), decision);
    EXPECT_EQ(switchDecisionName(D::belowThreshold), "belowThreshold");
    EXPECT_EQ(parseSwitchDecision("Switched"), std::nullopt);
}

}  // namespace
}  // namespace tavix
