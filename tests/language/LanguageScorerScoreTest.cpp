// Scores of single renderings: the dictionary values of one- and two-letter words, the n-gram
// averages of three to six letters, the length factor and geometric mean of seven and more,
// and the jamo-based Korean score.
#include <gtest/gtest.h>

#include <cmath>

#include "language/LanguageScorer.h"
#include "tests/language/ScorerTestSupport.h"

namespace tavix {
namespace {

// ln(n / 6) × 0.3 + 1
double lengthFactor(int n) {
    return std::log(n / 6.0) * 0.3 + 1;
}

struct ScoreCase {
    const char* word;
    double expected;
    const char* why;
};

class ScoreFormula : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageProfileData en;
        en.profile = {"en", "English", {"us"}};
        en.words1 = {"a"};
        en.words2 = {"of"};
        en.commonWords = {"the", "txxxxxx"};
        en.bigrams = {{"th", 0.1}, {"he", 0.2}, {"of", 0.03}};
        en.trigrams = {{"the", 0.04}, {"tht", 0.06}};
        profiles_->registerProfile(en);

        LanguageProfileData de;  // words only: missing n-gram tables count as empty
        de.profile = {"de", "German", {"de"}};
        de.commonWords = {"und"};
        profiles_->registerProfile(de);

        LanguageProfileData ko;
        ko.profile = {"ko", "Korean", {"kr"}};
        ko.words1 = {"나"};
        ko.words2 = {"한글"};
        ko.commonWords = {"한국어"};
        ko.bigrams = {{"ㅎㅏ", 0.1}, {"ㅏㄴ", 0.1}};
        ko.trigrams = {{"ㅎㅏㄴ", 0.2}};
        profiles_->registerProfile(ko);
    }

    double score(const std::string& word, const std::string& id) {
        return scorer_->score(word, *profiles_->profileByInputSourceID(id));
    }

    std::shared_ptr<LanguageProfileManager> profiles_ =
        std::make_shared<LanguageProfileManager>("/nonexistent");
    std::unique_ptr<LanguageScorer> scorer_ = test::scorerFor(profiles_);
};

TEST_F(ScoreFormula, LatinBands) {
    const double l7 = lengthFactor(7);
    const double l8 = lengthFactor(8);
    const ScoreCase cases[] = {
        {"", 0, "empty"},
        {"a", 100, "one-letter word"},
        {"A", 100, "matched lower-cased"},
        {"b", 0, "not a one-letter word"},
        {"of", 83, "two-letter word 80 + 100 × bigram 0.03"},
        {"OF", 83, "matched lower-cased"},
        {"th", 10, "not a word, bigram 0.1 × 100"},
        {"fo", 0, "neither"},
        {"th\u0301", 0, "two characters of three scalars: no bigram"},
        {"the", 145, "50 + 500 × (0.1 + 0.2) / 2 + 500 × 0.04"},
        {"THE", 145, "matched lower-cased"},
        {"thx", 25, "one hit of two bigrams keeps the full value: 500 × 0.1 / 2"},
        {"thxq", 500 * 0.1 / 3 * 0.5, "one hit of three bigrams halves the value"},
        {"the\u0301", 60, "3 characters, 4 scalars: 500 × 0.3 / 3 + 500 × 0.04 / 2"},
        {"thththt", l7 * (500 * 0.3 / 6 + 500 * 0.18 / 5), "half the bigrams hit"},
        {"thxxxxxx", l8 * 1000 * std::pow(0.051 * 1e-18, 1.0 / 7),
         "geometric mean of 0.5·b + 0.5·t + 0.001 over 7 bigrams"},
        {"txxxxxx", 50, "a known word keeps the full average even with no hit"},
    };
    for (const ScoreCase& c : cases) EXPECT_NEAR(score(c.word, "us"), c.expected, 1e-9) << c.why;
    EXPECT_EQ(score("und", "de"), 50) << "dictionary bonus only";
    EXPECT_EQ(score("xyz", "de"), 0);
}

TEST_F(ScoreFormula, KoreanScoresJamo) {
    const ScoreCase cases[] = {
        {"한", 0, "one syllable: only the one-letter list counts"},
        {"나", 100, "one-letter word"},
        // ㅎㅏㄴㄱㅡㄹ: bigrams 0.2 over 5, trigrams 0.2 over 4.
        {"한글", 80 + 500 * 0.2 / 5 + 500 * 0.2 / 4, "two-letter word"},
        // ㅎㅏㄴㄱㅜㄱㅇㅓ: bigrams 0.2 over 7, trigrams 0.2 over 6.
        {"한국어", 50 + 500 * 0.2 / 7 + 500 * 0.2 / 6, "common word"},
        // ㅎㅏㄴㅏ
        {"하나", 500 * 0.2 / 3 + 500 * 0.2 / 2, "no word, n-grams only"},
        {"ㅎㅏ", 500 * 0.1 / 1, "two jamo typed apart: one bigram, no trigram"},
    };
    for (const ScoreCase& c : cases) EXPECT_NEAR(score(c.word, "kr"), c.expected, 1e-9) << c.why;
}

TEST(HangulToJamo, SplitsSyllablesAsTwoSetKeyboardTypesThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"한", "ㅎㅏㄴ"},   {"가", "ㄱㅏ"},     {"힣", "ㅎㅣㅎ"}, {"닭", "ㄷㅏㄹㄱ"},
        {"값", "ㄱㅏㅂㅅ"}, {"않", "ㅇㅏㄴㅎ"}, {"와", "ㅇㅘ"},   {"a한b", "aㅎㅏㄴb"},
        {"ㄱ", "ㄱ"},       {"", ""},
    };
    for (const auto& [syllables, jamo] : cases)
        EXPECT_EQ(LanguageScorer::hangulToJamo(syllables), jamo) << syllables;
}

TEST(CodeIndicator, FindsProgrammingCharacters) {
    for (const char* code : {"a/b", "user@host", "{x}", "f(x)", "a<b", "a=b", "[0]", "a\\b", "a|b",
                             "#tag", "$x", "50%", "a^b", "a&b", "a*b", "~", "`x`"})
        EXPECT_TRUE(LanguageScorer::containsCodeIndicator(code)) << code;
    for (const char* text : {"hello", "привет", "it's", "e-mail", "end.", "ok!", "a,b", "a:b"})
        EXPECT_FALSE(LanguageScorer::containsCodeIndicator(text)) << text;
}

}  // namespace
}  // namespace tavix
