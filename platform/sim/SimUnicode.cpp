#include "platform/sim/SimUnicode.h"

#include <utf8proc.h>

namespace tavix::sim {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    utf8proc_uint8_t buffer[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(bytes, remaining, &cp);
        if (n <= 0) {
            out.push_back(kReplacement);
            n = 1;
        } else {
            out.push_back(static_cast<char32_t>(cp));
        }
        bytes += n;
        remaining -= n;
    }
    return out;
}

std::u16string utf32ToUtf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t cp : text) appendUtf16(out, cp);
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    return utf32ToUtf16(decodeUtf8(text));
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::vector<std::size_t> graphemeBoundaries(std::u16string_view text) {
    std::vector<std::size_t> boundaries{0};
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t cp = text[i++];
        if (isHighSurrogate(static_cast<char16_t>(cp)) && i < text.size() &&
            isLowSurrogate(text[i])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i++]) - 0xDC00);
        }
        auto current = static_cast<utf8proc_int32_t>(cp);
        if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, current, &state)) {
            boundaries.push_back(start);
        }
        previous = current;
    }
    if (!text.empty()) boundaries.push_back(text.size());
    return boundaries;
}

}  // namespace tavix::sim
