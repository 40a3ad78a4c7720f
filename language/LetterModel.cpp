#include "language/LetterModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "language/WordSet.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

// Learning from every form of a large dictionary (a million Ukrainian ones) takes too long on
// the loading thread; an even sample of this many words teaches the same letter trigrams.
constexpr std::size_t kMaxLearnedWords = 150000;
// The indexed characters must cover this share of the dictionary's letters, else its alphabet
// is too large for the table (Hangul syllables) and the language gets no model.
constexpr double kMinCoverage = 0.99;
// A character counts toward the alphabet size random letters are drawn from when it makes up
// at least this share of the dictionary's letters.
constexpr double kAlphabetShare = 0.001;
// The probability of a letter after two letters blends the trigram, bigram and letter
// frequencies: an unseen trigram is unusual, not impossible.
constexpr double kTrigramShare = 0.6;
constexpr double kBigramShare = 0.3;
constexpr double kLetterShare = 0.1;

constexpr char32_t kHyphen = U'-';

// Calls f(part) for each non-empty part of the word between hyphens.
template <typename F>
void forEachPart(std::u32string_view word, F&& f) {
    while (!word.empty()) {
        const std::size_t hyphen = word.find(kHyphen);
        const std::u32string_view part = word.substr(0, hyphen);
        if (!part.empty()) f(part);
        if (hyphen == std::u32string_view::npos) break;
        word.remove_prefix(hyphen + 1);
    }
}

// Calls character(symbol, codePoint) for every character of an even sample of the set's words,
// read in the set's own encoding (decoding every word costs more than the counting), and
// partEnd() after each non-empty part between hyphens. An escaped character comes with
// WordSet::kEscape.
template <typename Character, typename PartEnd>
void forEachSampledCharacter(const WordSet& words, Character&& character, PartEnd&& partEnd) {
    const std::size_t stride = std::max<std::size_t>(1, words.size() / kMaxLearnedWords);
    const uint8_t hyphen = words.symbolOf(kHyphen);
    std::size_t index = 0;
    words.forEachEncoded([&](std::string_view encoded) {
        if (index++ % stride != 0) return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(encoded.data());
        std::size_t partLength = 0;
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            const uint8_t symbol = bytes[i];
            if (symbol == WordSet::kEscape && i + 3 < encoded.size()) {
                character(symbol, static_cast<char32_t>((bytes[i + 1] << 16) | (bytes[i + 2] << 8) |
                                                        bytes[i + 3]));
                i += 3;
            } else if (symbol == hyphen) {
                if (partLength > 0) partEnd();
                partLength = 0;
                continue;
            } else {
                character(symbol, words.codePointOf(symbol));
            }
            ++partLength;
        }
        if (partLength > 0) partEnd();
    });
}

}  // namespace

std::optional<LetterModel> LetterModel::learn(const WordSet& words) {
    if (words.size() < kMinWords) return std::nullopt;

    std::array<std::size_t, 256> symbolCounts{};
    std::unordered_map<char32_t, std::size_t> escapedCounts;
    std::size_t letters = 0;
    forEachSampledCharacter(
        words,
        [&](uint8_t symbol, char32_t codePoint) {
            if (symbol == WordSet::kEscape)
                ++escapedCounts[codePoint];
            else
                ++symbolCounts[symbol];
            ++letters;
        },
        [] {});
    std::vector<std::pair<char32_t, std::size_t>> byCount(escapedCounts.begin(),
                                                          escapedCounts.end());
    for (std::size_t symbol = 0; symbol < symbolCounts.size(); ++symbol)
        if (symbolCounts[symbol] > 0)
            byCount.emplace_back(words.codePointOf(static_cast<uint8_t>(symbol)),
                                 symbolCounts[symbol]);
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second > b.second || (a.second == b.second && a.first < b.first);
    });

    LetterModel model;
    std::size_t covered = 0;
    std::size_t alphabet = 0;
    uint8_t next = kRare + 1;
    for (const auto& [codePoint, count] : byCount) {
        const uint8_t index = next < kIndices ? next++ : kRare;
        if (index != kRare) covered += count;
        if (static_cast<double>(count) >= kAlphabetShare * static_cast<double>(letters)) ++alphabet;
        if (codePoint < model.smallIndex_.size())
            model.smallIndex_[codePoint] = index;
        else
            model.largeIndex_.emplace(codePoint, index);
    }
    if (letters == 0 || static_cast<double>(covered) < kMinCoverage * static_cast<double>(letters))
        return std::nullopt;

    // Counts of each letter (and the end) after the two before it, the first letter coming
    // after two boundaries.
    constexpr std::size_t n = kIndices;
    std::vector<uint32_t> trigrams(n * n * n);
    std::vector<uint32_t> bigrams(n * n);
    std::vector<uint32_t> unigrams(n);
    auto count = [&](uint8_t a, uint8_t b, uint8_t c) {
        ++trigrams[(a * n + b) * n + c];
        ++bigrams[b * n + c];
        ++unigrams[c];
    };
    std::array<uint8_t, 256> indexOfSymbol{};
    for (std::size_t symbol = 1; symbol <= words.alphabetSize() && symbol < 256; ++symbol)
        indexOfSymbol[symbol] = model.indexOf(words.codePointOf(static_cast<uint8_t>(symbol)));
    uint8_t a = kBoundary;
    uint8_t b = kBoundary;
    forEachSampledCharacter(
        words,
        [&](uint8_t symbol, char32_t codePoint) {
            const uint8_t c =
                symbol == WordSet::kEscape ? model.indexOf(codePoint) : indexOfSymbol[symbol];
            count(a, b, c);
            a = b;
            b = c;
        },
        [&] {
            count(a, b, kBoundary);
            a = kBoundary;
            b = kBoundary;
        });

    std::vector<double> contexts2(n * n);
    std::vector<double> contexts1(n);
    double total = 0;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            for (std::size_t c = 0; c < n; ++c)
                contexts2[a * n + b] += trigrams[(a * n + b) * n + c];
    for (std::size_t b = 0; b < n; ++b)
        for (std::size_t c = 0; c < n; ++c) contexts1[b] += bigrams[b * n + c];
    for (std::size_t c = 0; c < n; ++c) total += unigrams[c];

    const double randomLetter = std::log(static_cast<double>(std::max<std::size_t>(alphabet, 1)));
    model.table_.assign(n * n * n, 0.0f);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            const double context2 = contexts2[a * n + b];
            const double context1 = contexts1[b];
            for (std::size_t c = 0; c < n; ++c) {
                const double trigram =
                    context2 > 0 ? trigrams[(a * n + b) * n + c] / context2 : 0.0;
                const double bigram = context1 > 0 ? bigrams[b * n + c] / context1 : 0.0;
                const double letter = (unigrams[c] + 1.0) / (total + static_cast<double>(n));
                const double p =
                    kTrigramShare * trigram + kBigramShare * bigram + kLetterShare * letter;
                model.at(static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                         static_cast<uint8_t>(c)) = static_cast<float>(std::log(p) + randomLetter);
            }
        }
    }
    return model;
}

uint8_t LetterModel::indexOf(char32_t codePoint) const {
    if (codePoint < smallIndex_.size()) {
        const uint8_t index = smallIndex_[codePoint];
        return index == 0 ? kUnseen : index;
    }
    auto found = largeIndex_.find(codePoint);
    return found == largeIndex_.end() ? kUnseen : found->second;
}

double LetterModel::wordEvidence(std::u32string_view word) const {
    uint8_t a = kBoundary;
    uint8_t b = kBoundary;
    double sum = 0;
    for (char32_t codePoint : word) {
        const uint8_t c = indexOf(codePoint);
        sum += at(a, b, c);
        a = b;
        b = c;
    }
    return sum + at(a, b, kBoundary);
}

double LetterModel::evidence(std::u32string_view lowerCase) const {
    while (!lowerCase.empty() && !isLetter(lowerCase.front())) lowerCase.remove_prefix(1);
    while (!lowerCase.empty() && !isLetter(lowerCase.back())) lowerCase.remove_suffix(1);
    double sum = 0;
    forEachPart(lowerCase, [&](std::u32string_view part) { sum += wordEvidence(part); });
    return sum;
}

}  // namespace tavix
