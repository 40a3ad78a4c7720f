#include "ui/LayoutCode.h"

#include <array>
#include <utility>

#include "support/Unicode.h"

namespace tavix {
namespace {

// Display names as the desktop gives them: "English (US)", "Russian", "Ukrainian (phonetic)".
// Ukrainian comes before the others because some Ukrainian variants also name Russian.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kCodes = {{
    {"Ukrainian", "UA"},  {"U.S.", "EN"},      {"ABC", "EN"},        {"British", "EN"},
    {"German", "DE"},     {"French", "FR"},    {"Polish", "PL"},     {"Spanish", "ES"},
    {"Italian", "IT"},    {"Japanese", "JP"},  {"Portuguese", "PT"}, {"Brazilian", "PT"},
    {"Dutch", "NL"},      {"Turkish", "TR"},   {"Hungarian", "HU"},  {"Slovak", "SK"},
    {"Swedish", "SV"},    {"Norwegian", "NO"}, {"Danish", "DA"},     {"Finnish", "FI"},
    {"Lithuanian", "LT"}, {"Latvian", "LV"},   {"Bulgarian", "BG"},  {"Croatian", "HR"},
    {"Serbian", "SR"},    {"Slovenian", "SL"}, {"Romanian", "RO"},   {"Czech", "CS"},
    {"Belarusian", "BE"}, {"Thai", "TH"},      {"Russian", "RU"},    {"Kazakh", "KK"},
    {"Welsh", "CY"},      {"Irish", "GA"},     {"Hebrew", "HE"},     {"Arabic", "AR"},
    {"Persian", "FA"},    {"Greek", "EL"},     {"Estonian", "ET"},   {"Armenian", "HY"},
    {"Icelandic", "IS"},  {"Georgian", "KA"},  {"Korean", "KO"},     {"Macedonian", "MK"},
    {"Albanian", "SQ"},   {"English", "EN"},
}};

}  // namespace

std::string layoutCodeForName(std::string_view name) {
    for (const auto& [fragment, code] : kCodes) {
        if (name.find(fragment) != std::string_view::npos) return std::string(code);
    }
    std::u32string characters = decodeUtf8(name);
    if (characters.size() > 2) characters.resize(2);
    return toUpper(encodeUtf8(characters));
}

}  // namespace tavix
