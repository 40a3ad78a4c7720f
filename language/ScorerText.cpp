#include "language/ScorerText.h"

#include <utf8proc.h>

#include "support/Unicode.h"

namespace tavix {

ScorerText::ScorerText(std::string_view utf8, bool lowerCase) {
    codePoints_.reserve(utf8.size());
    for (std::size_t position = 0; position < utf8.size();) {
        const char32_t codePoint = nextCodePoint(utf8, position);
        codePoints_.push_back(lowerCase ? static_cast<char32_t>(utf8proc_tolower(
                                              static_cast<utf8proc_int32_t>(codePoint)))
                                        : codePoint);
    }
    starts_.reserve(codePoints_.size());
    utf8proc_int32_t state = 0;
    for (std::size_t i = 0; i < codePoints_.size(); ++i) {
        if (i == 0 ||
            utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(codePoints_[i - 1]),
                                             static_cast<utf8proc_int32_t>(codePoints_[i]), &state))
            starts_.push_back(static_cast<uint32_t>(i));
    }
}

std::u32string_view ScorerText::character(std::size_t i) const {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : codePoints_.size();
    return std::u32string_view(codePoints_).substr(starts_[i], end - starts_[i]);
}

std::size_t ScorerText::distinctCharacterCount() const {
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) seen = character(j) == character(i);
        if (!seen) ++distinct;
    }
    return distinct;
}

bool ScorerText::allUppercaseLetters() const {
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        const char32_t lead = leadOf(i);
        if (!isLetter(lead) || !isUppercase(lead)) return false;
    }
    return true;
}

bool ScorerText::allLetters() const {
    for (std::size_t i = 0; i < starts_.size(); ++i)
        if (!isLetter(leadOf(i))) return false;
    return true;
}

bool ScorerText::anyUppercaseAfterFirst() const {
    for (std::size_t i = 1; i < starts_.size(); ++i)
        if (isUppercase(leadOf(i))) return true;
    return false;
}

bool ScorerText::anyNumeric() const {
    for (char32_t codePoint : codePoints_)
        if (isNumeric(codePoint)) return true;
    return false;
}

}  // namespace tavix
