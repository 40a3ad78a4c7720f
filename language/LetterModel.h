// How much a rendering reads like a word of a language rather than keys pressed at random: a
// letter trigram model learned from the language's dictionary. The profiles' n-gram weights
// cannot tell this: they are tuned to tell a language from wrong-layout typing, so common
// letter pairs that wrong-layout typing shares ("ск", "th") carry no weight, random letters
// collect points from a dense table, and a name like "Иркутск" scores next to nothing.
//
// The profile manager learns one per language when it registers the language's words; a model
// is immutable once learned and may be read from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavix {

class WordSet;

class LetterModel {
public:
    // Fewer dictionary words than this teach nothing reliable (the small profiles of tests and
    // tools); such a language has no model and its renderings no evidence.
    static constexpr std::size_t kMinWords = 10000;

    // None when the set is too small.
    static std::optional<LetterModel> learn(const WordSet& words);

    // The log-likelihood ratio, in nats, of the lower-cased word (start and end included) under
    // the model against letters of the language's alphabet drawn at random. Positive: it reads
    // like a word of the language; a real word of six letters gets about 6, random letters
    // about -6. What is no letter before and after the word (a comma typed after it, a quote
    // before) is no part of it; a hyphen joins two words, each judged on its own.
    double evidence(std::u32string_view lowerCase) const;

private:
    LetterModel() = default;
    // 0 is the word boundary, 1 a character the dictionary never uses, 2 one it uses rarely.
    static constexpr uint8_t kBoundary = 0;
    static constexpr uint8_t kUnseen = 1;
    static constexpr uint8_t kRare = 2;
    static constexpr std::size_t kIndices = 48;

    uint8_t indexOf(char32_t codePoint) const;
    double wordEvidence(std::u32string_view word) const;
    float& at(uint8_t a, uint8_t b, uint8_t c) {
        return table_[(std::size_t{a} * kIndices + b) * kIndices + c];
    }
    float at(uint8_t a, uint8_t b, uint8_t c) const {
        return table_[(std::size_t{a} * kIndices + b) * kIndices + c];
    }

    std::array<uint8_t, 0x800> smallIndex_{};  // code points below U+0800; 0: not indexed
    std::unordered_map<char32_t, uint8_t> largeIndex_;
    // log p(c | a b) + log(alphabet size), by index triple.
    std::vector<float> table_;
};

}  // namespace tavix
