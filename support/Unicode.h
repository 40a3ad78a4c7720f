// The one Unicode codec of the system (UTF-8, UTF-16, UTF-32) and the text helpers built on it.
//
// Malformed input never fails and is never dropped: every ill-formed sequence reads as U+FFFD
// (one per maximal ill-formed subpart, the Unicode recommendation), an unpaired surrogate in
// UTF-16 and a surrogate or a value beyond U+10FFFF in UTF-32 as well. So the results are always
// well-formed, and a malformed spot still occupies a place, which keeps offsets and counts
// meaningful. A caller that must reject malformed text rather than repair it checks it first
// (toValidUtf8(text) == text).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// A Unicode scalar value: a code point that is not a surrogate.
constexpr bool isScalarValue(char32_t codePoint) {
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

namespace detail {
char32_t nextCodePointSlow(std::string_view utf8, std::size_t& position);
}

// Decodes the code point at `position` (which must be inside the text) and moves `position`
// past it. An ill-formed sequence consumes its maximal subpart (the longest prefix of a
// well-formed sequence, at least one byte) and yields U+FFFD, so "\xE2\x82" is one replacement
// and "\xC0\xAF" two. Word lookups decode every character with it, so ASCII and two-byte
// sequences (Cyrillic, Greek, accented Latin) are decoded inline.
inline char32_t nextCodePoint(std::string_view utf8, std::size_t& position) {
    const auto b0 = static_cast<unsigned char>(utf8[position]);
    if (b0 < 0x80) {
        ++position;
        return b0;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && position + 1 < utf8.size()) {
        const auto b1 = static_cast<unsigned char>(utf8[position + 1]);
        if ((b1 & 0xC0) == 0x80) {
            position += 2;
            return ((char32_t{b0} & 0x1F) << 6) | (b1 & 0x3F);
        }
    }
    return detail::nextCodePointSlow(utf8, position);
}

// Code points of a UTF-8 string.
std::u32string decodeUtf8(std::string_view utf8);
// UTF-8 for one code point; a surrogate or a value beyond U+10FFFF gives U+FFFD.
std::string encodeUtf8(char32_t codePoint);
std::string encodeUtf8(std::u32string_view codePoints);

// The same text with every malformed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view utf8);
// Where `utf8` first goes wrong as UTF-8: the byte offset of the first ill-formed sequence;
// nothing when all of it is well-formed.
std::optional<std::size_t> firstInvalidUtf8(std::string_view utf8);
// Text from outside (a file, a command line, a user's input) fit for a message on a terminal:
// control characters and bytes that are not UTF-8 written as \xNN, a backslash doubled.
std::string escapedForMessage(std::string_view text);

// UTF-16 conversions; an unpaired surrogate becomes U+FFFD, as does a code point that is no
// scalar value.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
std::u16string utf32ToUtf16(std::u32string_view codePoints);

// Simple (one code point to one) case mappings, so the length in code points never changes:
// "ẞ" lower-cases to "ß"; context-dependent rules (final sigma, Turkish i) are not applied.
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);

// User-perceived characters (extended grapheme clusters): "е" + U+0301 is one, a flag is one, a
// family emoji joined with ZWJ is one.
std::vector<std::string> graphemeClusters(std::string_view utf8);
std::size_t graphemeCount(std::string_view utf8);
// The same on UTF-16, as offsets (for text counted in UTF-16 units, as accessibility counts it):
// where each cluster starts, then the text's length, so n clusters give n + 1 offsets and an
// empty text gives {0}. An unpaired surrogate counts as U+FFFD, one unit wide.
std::vector<std::size_t> graphemeBoundaries(std::u16string_view utf16);

// Code-point classes by general category:
// letter = L*; uppercase = Lu or Lt (a title-case letter such as "ǅ" starts a capitalised word);
// numeric = Nd, Nl or No; whitespace = the White_Space property (Zs, Zl, Zp, TAB to CR, U+0085).
bool isLetter(char32_t codePoint);
bool isUppercase(char32_t codePoint);
bool isNumeric(char32_t codePoint);
bool isWhitespace(char32_t codePoint);

// Whether the text is not empty and every code point of it is a letter.
bool onlyLetters(std::string_view utf8);

// The same letters at the same places, whatever else differs: "\"Secure" and "@Secure", which
// two layouts type on the same keys.
bool sameLetters(std::string_view a, std::string_view b);

}  // namespace tavix
