// The writing system a piece of text is mostly in.
#pragma once

#include <optional>
#include <string_view>

namespace tavix {

enum class ScriptFamily {
    latin,
    cyrillic,
    greek,
    thai,
    armenian,
    georgian,
    hangul,
    hebrew,
    arabic,
    other
};

// The raw value: the case name ("latin", "cyrillic", …).
std::string_view scriptFamilyName(ScriptFamily family);
std::optional<ScriptFamily> scriptFamilyFromName(std::string_view name);

// The family of one code point; none for code points no family counts (digits, space, ASCII
// punctuation below "A", other scripts).
std::optional<ScriptFamily> scriptFamilyOfCodePoint(char32_t codePoint);

// The family with the most code points in the UTF-8 text; `other` when none counts. Ties go to
// the family listed first in the enumeration.
ScriptFamily scriptFamilyOf(std::string_view utf8);

}  // namespace tavix
