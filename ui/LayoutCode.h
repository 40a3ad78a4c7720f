// The short code a layout is shown by in the panel and the badge ("EN", "RU", "UA").
#pragma once

#include <string>
#include <string_view>

namespace tavix {

// The code of the first fragment of the table that occurs in the layout's display name, else
// the name's first two characters upper-cased.
std::string layoutCodeForName(std::string_view name);

// Shown for the name and the code when there is no current layout.
inline constexpr std::string_view kNoLayoutText = "—";

}  // namespace tavix
