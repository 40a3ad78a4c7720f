#include "tools/quality/CorpusWords.h"

#include "support/Unicode.h"

namespace tavix {

namespace {

std::string wordFrom(std::u32string_view piece) {
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end && !isLetter(piece[begin])) ++begin;
    while (end > begin && !isLetter(piece[end - 1])) --end;
    if (begin == end) return {};
    for (std::size_t i = begin; i < end; ++i)
        if (!isLetter(piece[i]) && piece[i] != U'-') return {};
    return encodeUtf8(piece.substr(begin, end - begin));
}

}  // namespace

std::vector<std::string> corpusWords(std::string_view line) {
    const std::u32string text = decodeUtf8(line);
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isWhitespace(text[i])) continue;
        if (i > start) {
            std::string word = wordFrom(std::u32string_view(text).substr(start, i - start));
            if (!word.empty()) words.push_back(std::move(word));
        }
        start = i + 1;
    }
    return words;
}

}  // namespace tavix
