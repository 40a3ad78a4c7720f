// The few Unicode conversions the simulated desktop needs: UTF-8 ↔ UTF-16 (the accessibility
// port counts UTF-16 units) and grapheme cluster boundaries (what Backspace removes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::sim {

// Malformed input is replaced by U+FFFD rather than dropped, so offsets stay meaningful.
std::u32string decodeUtf8(std::string_view text);
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf32ToUtf16(std::u32string_view text);

// The UTF-16 offsets at which grapheme clusters start, plus the text's length at the end
// (so a text of n clusters gives n + 1 offsets, and an empty text gives {0}).
std::vector<std::size_t> graphemeBoundaries(std::u16string_view text);

}  // namespace tavix::sim
