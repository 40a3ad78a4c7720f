#include "language/ScriptFamily.h"

#include <array>

#include "support/Unicode.h"

namespace tavix {
namespace {

constexpr std::array<std::string_view, 10> kNames = {"latin",    "cyrillic", "greek",  "thai",
                                                     "armenian", "georgian", "hangul", "hebrew",
                                                     "arabic",   "other"};

bool in(char32_t c, char32_t first, char32_t last) {
    return c >= first && c <= last;
}

bool isHebrewLetterOrMark(char32_t c) {
    if (!in(c, 0x0590, 0x05FF)) return false;
    // Hebrew punctuation (maqaf, paseq, sof pasuq, nun hafukha, geresh, gershayim) does not count.
    switch (c) {
        case 0x05BE:
        case 0x05C0:
        case 0x05C3:
        case 0x05C6:
        case 0x05F3:
        case 0x05F4:
            return false;
        default:
            return true;
    }
}

bool isArabicLetterOrMark(char32_t c) {
    if (!(in(c, 0x0600, 0x06FF) || in(c, 0x0750, 0x077F) || in(c, 0x08A0, 0x08FF))) return false;
    // Number signs, punctuation and digits of the Arabic block do not count.
    if (in(c, 0x0600, 0x0605) || in(c, 0x0609, 0x060D) || in(c, 0x061B, 0x061F) ||
        in(c, 0x0660, 0x066D) || in(c, 0x06F0, 0x06F9)) {
        return false;
    }
    return c != 0x06D4 && c != 0x06DD && c != 0x06DE;
}

}  // namespace

std::string_view scriptFamilyName(ScriptFamily family) {
    return kNames[static_cast<std::size_t>(family)];
}

std::optional<ScriptFamily> scriptFamilyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<ScriptFamily>(i);
    }
    return std::nullopt;
}

std::optional<ScriptFamily> scriptFamilyOfCodePoint(char32_t c) {
    // Latin includes the ASCII symbols from "[" upward and the Latin-1 symbols.
    if (in(c, 0x0041, 0x024F) || in(c, 0x1E00, 0x1EFF)) return ScriptFamily::latin;
    if (in(c, 0x0400, 0x052F)) return ScriptFamily::cyrillic;
    if (in(c, 0x0370, 0x03FF) || in(c, 0x1F00, 0x1FFF)) return ScriptFamily::greek;
    if (in(c, 0x0E00, 0x0E7F)) return ScriptFamily::thai;
    if (in(c, 0x0530, 0x058F)) return ScriptFamily::armenian;
    if (in(c, 0x10A0, 0x10FF) || in(c, 0x2D00, 0x2D2F)) return ScriptFamily::georgian;
    if (in(c, 0x3130, 0x318F) || in(c, 0xAC00, 0xD7A3) || in(c, 0x1100, 0x11FF)) {
        return ScriptFamily::hangul;
    }
    if (isHebrewLetterOrMark(c)) return ScriptFamily::hebrew;
    if (isArabicLetterOrMark(c)) return ScriptFamily::arabic;
    return std::nullopt;
}

ScriptFamily scriptFamilyOf(std::string_view utf8) {
    std::array<std::size_t, kNames.size()> counts{};
    for (char32_t c : decodeUtf8(utf8)) {
        if (auto family = scriptFamilyOfCodePoint(c)) ++counts[static_cast<std::size_t>(*family)];
    }
    std::size_t best = static_cast<std::size_t>(ScriptFamily::other);
    std::size_t bestCount = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] > bestCount) {
            best = i;
            bestCount = counts[i];
        }
    }
    return static_cast<ScriptFamily>(best);
}

}  // namespace tavix
