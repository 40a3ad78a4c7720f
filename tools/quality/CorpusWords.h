// The words of a line of real text, as the quality tool counts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// Splits at whitespace and strips everything that is not a letter from both ends of each
// piece; what is left counts only when it is letters, with hyphens allowed inside ("из-за").
std::vector<std::string> corpusWords(std::string_view line);

}  // namespace tavix
