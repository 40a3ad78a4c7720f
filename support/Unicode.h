// Unicode helpers on UTF-8 strings. Malformed input never fails: every ill-formed sequence reads
// as U+FFFD (one per maximal ill-formed subpart, the Unicode recommendation), so the results are
// always well-formed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Code points of a UTF-8 string.
std::u32string decodeUtf8(std::string_view utf8);
// UTF-8 for one code point; a surrogate or a value beyond U+10FFFF gives U+FFFD.
std::string encodeUtf8(char32_t codePoint);
std::string encodeUtf8(std::u32string_view codePoints);

// The same text with every malformed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view utf8);

// UTF-16 conversions; an unpaired surrogate becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Simple (one code point to one) case mappings, so the length in code points never changes:
// "ẞ" lower-cases to "ß"; context-dependent rules (final sigma, Turkish i) are not applied.
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);

// User-perceived characters (extended grapheme clusters): "е" + U+0301 is one, a flag is one, a
// family emoji joined with ZWJ is one.
std::vector<std::string> graphemeClusters(std::string_view utf8);
std::size_t graphemeCount(std::string_view utf8);

// Code-point classes by general category:
// letter = L*; uppercase = Lu or Lt (a title-case letter such as "ǅ" starts a capitalised word);
// numeric = Nd, Nl or No; whitespace = the White_Space property (Zs, Zl, Zp, TAB to CR, U+0085).
bool isLetter(char32_t codePoint);
bool isUppercase(char32_t codePoint);
bool isNumeric(char32_t codePoint);
bool isWhitespace(char32_t codePoint);

}  // namespace tavix
