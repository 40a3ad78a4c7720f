// The letter model on a made-up language whose words alternate consonants and vowels: its own
// words read as the language, random letters do not, and what surrounds a word is no part of
// it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "language/LetterModel.h"
#include "language/WordSet.h"

namespace tavix {
namespace {

constexpr std::string_view kConsonants = "bdgklmnprst";
constexpr std::string_view kVowels = "aeiou";

// `count` words of two to four consonant-vowel syllables.
WordSet syllableWords(std::size_t count) {
    std::mt19937 random(7);
    WordSet words;
    while (words.size() < count) {
        std::string word;
        for (std::size_t syllables = 2 + random() % 3; syllables > 0; --syllables) {
            word += kConsonants[random() % kConsonants.size()];
            word += kVowels[random() % kVowels.size()];
        }
        words.insert(word);
    }
    return words;
}

TEST(LetterModel, FewWordsTeachNothing) {
    EXPECT_FALSE(LetterModel::learn(syllableWords(LetterModel::kMinWords - 1)));
    EXPECT_TRUE(LetterModel::learn(syllableWords(LetterModel::kMinWords)));
}

TEST(LetterModel, ItsLanguagesWordsReadAsWordsAndRandomLettersDoNot) {
    const std::optional<LetterModel> model = LetterModel::learn(syllableWords(20000));
    ASSERT_TRUE(model);
    // Never seen, but built like the language's words.
    EXPECT_GT(model->evidence(U"tomikulo"), 4);
    EXPECT_LT(model->evidence(U"kkpstrdu"), -4);
    EXPECT_LT(model->evidence(U"aeioubdg"), -4);
    // Letters the dictionary never uses.
    EXPECT_LT(model->evidence(U"tomixulo"), model->evidence(U"tomikulo") - 4);
}

TEST(LetterModel, WhatSurroundsAWordIsNoPartOfIt) {
    const std::optional<LetterModel> model = LetterModel::learn(syllableWords(20000));
    ASSERT_TRUE(model);
    const double word = model->evidence(U"tomiku");
    EXPECT_DOUBLE_EQ(model->evidence(U"\"tomiku,"), word);
    EXPECT_DOUBLE_EQ(model->evidence(U"(tomiku)."), word);
    // Hyphenated words are judged part by part.
    EXPECT_DOUBLE_EQ(model->evidence(U"tomiku-lasa"), word + model->evidence(U"lasa"));
    EXPECT_DOUBLE_EQ(model->evidence(U"..."), 0);
}

}  // namespace
}  // namespace tavix
