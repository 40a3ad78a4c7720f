#include "support/Unicode.h"

#include <utf8proc.h>

#include <algorithm>

namespace tavix {

// Everything but ASCII and well-formed two-byte sequences, which nextCodePoint decodes itself.
char32_t detail::nextCodePointSlow(std::string_view utf8, std::size_t& position) {
    const auto b0 = static_cast<unsigned char>(utf8[position++]);
    if (b0 < 0x80) return b0;
    int length = 0;
    char32_t codePoint = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        codePoint = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        codePoint = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;   // no overlong forms
        if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        codePoint = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;   // no overlong forms
        if (b0 == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return kReplacementCharacter;
    }
    for (int i = 1; i < length; ++i) {
        if (position >= utf8.size()) return kReplacementCharacter;
        const auto b = static_cast<unsigned char>(utf8[position]);
        if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return kReplacementCharacter;
        codePoint = (codePoint << 6) | (b & 0x3F);
        ++position;
    }
    return codePoint;
}

namespace {

// Decodes the UTF-16 code point at `position` and moves past it; an unpaired surrogate yields
// U+FFFD and consumes its one unit.
char32_t nextUtf16CodePoint(std::u16string_view utf16, std::size_t& position) {
    const char16_t unit = utf16[position++];
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit <= 0xDBFF && position < utf16.size() && utf16[position] >= 0xDC00 &&
        utf16[position] <= 0xDFFF) {
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[position++] - 0xDC00);
    }
    return kReplacementCharacter;
}

void appendUtf8(std::string& out, char32_t c) {
    if (!isScalarValue(c)) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (!isScalarValue(c)) c = kReplacementCharacter;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        const char32_t v = c - 0x10000;
        out += static_cast<char16_t>(0xD800 + (v >> 10));
        out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
}

template <typename Map>
std::string mapCodePoints(std::string_view utf8, Map map) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) appendUtf8(out, map(nextCodePoint(utf8, pos)));
    return out;
}

utf8proc_category_t categoryOf(char32_t c) {
    if (c > 0x10FFFF) return UTF8PROC_CATEGORY_CN;
    return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

}  // namespace

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) out += nextCodePoint(utf8, pos);
    return out;
}

std::string encodeUtf8(char32_t codePoint) {
    std::string out;
    appendUtf8(out, codePoint);
    return out;
}

std::string encodeUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) appendUtf8(out, c);
    return out;
}

std::string toValidUtf8(std::string_view utf8) {
    return mapCodePoints(utf8, [](char32_t c) { return c; });
}

std::optional<std::size_t> firstInvalidUtf8(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(utf8, pos);
        // U+FFFD read from its own three bytes is text; read from anything else it is a repair.
        if (c == kReplacementCharacter && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return start;
        }
    }
    return std::nullopt;
}

std::string escapedForMessage(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escapeByte = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(text, pos);
        const std::string_view bytes = text.substr(start, pos - start);
        if (c == kReplacementCharacter && bytes != "\xEF\xBF\xBD") {
            for (char byte : bytes) escapeByte(static_cast<unsigned char>(byte));
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            for (char byte : bytes) escapeByte(static_cast<unsigned char>(byte));
        } else if (c == U'\\') {
            out += "\\\\";
        } else {
            out += bytes;
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) appendUtf16(out, nextCodePoint(utf8, pos));
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 2);
    for (std::size_t i = 0; i < utf16.size();) appendUtf8(out, nextUtf16CodePoint(utf16, i));
    return out;
}

std::u16string utf32ToUtf16(std::u32string_view codePoints) {
    std::u16string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) appendUtf16(out, c);
    return out;
}

std::string toLower(std::string_view utf8) {
    return mapCodePoints(utf8, [](char32_t c) {
        return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    });
}

std::string toUpper(std::string_view utf8) {
    return mapCodePoints(utf8, [](char32_t c) {
        return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
    });
}

std::vector<std::string> graphemeClusters(std::string_view utf8) {
    std::vector<std::string> clusters;
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, pos);
        if (clusters.empty() ||
            utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(c), &state)) {
            clusters.emplace_back();
        }
        appendUtf8(clusters.back(), c);
        previous = c;
    }
    return clusters;
}

std::size_t graphemeCount(std::string_view utf8) {
    return graphemeClusters(utf8).size();
}

std::vector<std::size_t> graphemeBoundaries(std::u16string_view utf16) {
    std::vector<std::size_t> boundaries{0};
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    for (std::size_t i = 0; i < utf16.size();) {
        const std::size_t start = i;
        const char32_t c = nextUtf16CodePoint(utf16, i);
        if (start > 0 &&
            utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(c), &state)) {
            boundaries.push_back(start);
        }
        previous = c;
    }
    if (!utf16.empty()) boundaries.push_back(utf16.size());
    return boundaries;
}

bool isLetter(char32_t c) {
    switch (categoryOf(c)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
            return true;
        default:
            return false;
    }
}

bool isUppercase(char32_t c) {
    const auto category = categoryOf(c);
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LT;
}

bool isNumeric(char32_t c) {
    const auto category = categoryOf(c);
    return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_NL ||
           category == UTF8PROC_CATEGORY_NO;
}

bool isWhitespace(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto category = categoryOf(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

bool onlyLetters(std::string_view utf8) {
    const std::u32string decoded = decodeUtf8(utf8);
    return !decoded.empty() && std::all_of(decoded.begin(), decoded.end(), isLetter);
}

bool sameLetters(std::string_view a, std::string_view b) {
    const std::u32string x = decodeUtf8(a);
    const std::u32string y = decodeUtf8(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i] && (isLetter(x[i]) || isLetter(y[i]))) return false;
    return true;
}

}  // namespace tavix
