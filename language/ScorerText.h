// A rendered word split into code points and user-perceived characters, the units the scorer
// counts in. Internal to the scorer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class ScorerText {
public:
    // Malformed UTF-8 reads as U+FFFD. With `lowerCase`, each code point takes its simple
    // lower-case mapping (the one the word sets use).
    ScorerText(std::string_view utf8, bool lowerCase);

    const std::u32string& codePoints() const { return codePoints_; }
    std::size_t scalarCount() const { return codePoints_.size(); }
    std::size_t characterCount() const { return starts_.size(); }
    // The first code point of character i.
    char32_t leadOf(std::size_t i) const { return codePoints_[starts_[i]]; }
    std::u32string_view character(std::size_t i) const;

    std::size_t distinctCharacterCount() const;
    bool allUppercaseLetters() const;
    bool allLetters() const;
    bool anyUppercaseAfterFirst() const;
    bool anyNumeric() const;

private:
    std::u32string codePoints_;
    std::vector<uint32_t> starts_;
};

}  // namespace tavix
