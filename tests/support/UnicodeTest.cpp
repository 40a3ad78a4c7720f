#include <gtest/gtest.h>

#include "support/Unicode.h"

namespace tavix {
namespace {

TEST(UnicodeTest, LowerAndUpperCase) {
    const std::pair<std::string, std::string> lower[] = {
        {"ПРИВЕТ Мир", "привет мир"},
        {"ЁЖИК", "ёжик"},
        {"STRAẞE ÄÖÜ", "straße äöü"},
        {"ІЇЄҐ", "іїєґ"},
        {"Hello 😀 123", "hello 😀 123"},
        {"E\u0301COLE", "e\u0301cole"},  // combining mark kept
        {"A\xFFZ", "a\uFFFDz"},          // a stray byte becomes U+FFFD
        {"", ""},
    };
    for (const auto& [input, expected] : lower) EXPECT_EQ(toLower(input), expected) << input;
    EXPECT_EQ(toUpper("привет, ёж! grün é\u0301"), "ПРИВЕТ, ЁЖ! GRÜN É\u0301");
}

TEST(UnicodeTest, GraphemeClusters) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"ёж", {"ё", "ж"}},
        {"е\u0301ж", {"е\u0301", "ж"}},  // letter + combining acute is one character
        {"a\u0308\u0301b", {"a\u0308\u0301", "b"}},
        {"🇷🇺🇩🇪", {"🇷🇺", "🇩🇪"}},                          // flags pair up
        {"👨\u200D👩\u200D👧!", {"👨\u200D👩\u200D👧", "!"}},  // ZWJ family
        {"👍🏽x", {"👍🏽", "x"}},                // skin tone modifier
        {"\r\n", {"\r\n"}},
        {"", {}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(graphemeClusters(input), expected) << input;
        EXPECT_EQ(graphemeCount(input), expected.size()) << input;
    }
}

TEST(UnicodeTest, Utf16RoundTrip) {
    const std::pair<std::string, std::u16string> valid[] = {
        {"привет", u"привет"},
        {"Grüße", u"Grüße"},
        {"😀", u"\xD83D\xDE00"},
        {"a\U0010FFFFb",
         u"a\xDBFF\xDFFF"
         u"b"},
    };
    for (const auto& [utf8, utf16] : valid) {
        EXPECT_EQ(utf8ToUtf16(utf8), utf16) << utf8;
        EXPECT_EQ(utf16ToUtf8(utf16), utf8) << utf8;
    }
}

TEST(UnicodeTest, MalformedInputBecomesReplacementCharacters) {
    const std::pair<std::string, std::u16string> utf8Cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xE2\x82", u"\uFFFD"},  // truncated: one maximal subpart
        {"\xE2\x82"
         "a",
         u"\uFFFDa"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\x80\xBF", u"\uFFFD\uFFFD"},
    };
    for (const auto& [utf8, utf16] : utf8Cases) {
        EXPECT_EQ(utf8ToUtf16(utf8), utf16);
        EXPECT_EQ(toValidUtf8(utf8), utf16ToUtf8(utf16));
    }
    const std::pair<std::u16string, std::string> utf16Cases[] = {
        {u"\xD800x", "\uFFFDx"},            // lone high surrogate
        {u"x\xDC00", "x\uFFFD"},            // lone low surrogate
        {u"\xDE00\xD83D", "\uFFFD\uFFFD"},  // reversed pair
    };
    for (const auto& [utf16, utf8] : utf16Cases) EXPECT_EQ(utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(encodeUtf8(char32_t{0xD800}), "\uFFFD");
    EXPECT_EQ(encodeUtf8(char32_t{0x110000}), "\uFFFD");
}

// Each step ends where the next sequence starts, so offsets into malformed text stay on the
// bytes that are there.
TEST(UnicodeTest, NextCodePointStepsOverOneSequence) {
    struct Step {
        char32_t codePoint;
        std::size_t end;
    };
    const std::pair<std::string, std::vector<Step>> cases[] = {
        {"a\u0436\u20AC\U0001F600", {{U'a', 1}, {U'ж', 3}, {U'€', 6}, {U'😀', 10}}},
        {"\xE2\x82"
         "a",
         {{kReplacementCharacter, 2}, {U'a', 3}}},
        {"\xF0\x9F\x98", {{kReplacementCharacter, 3}}},
        {"\xC0\xAF", {{kReplacementCharacter, 1}, {kReplacementCharacter, 2}}},
        {"\xED\xA0\x80x",
         {{kReplacementCharacter, 1},
          {kReplacementCharacter, 2},
          {kReplacementCharacter, 3},
          {U'x', 4}}},
        {"\xEF\xBF\xBD", {{kReplacementCharacter, 3}}},  // U+FFFD itself
    };
    for (const auto& [utf8, steps] : cases) {
        SCOPED_TRACE(testing::PrintToString(utf8));
        std::size_t position = 0;
        for (const Step& step : steps) {
            ASSERT_LT(position, utf8.size());
            EXPECT_EQ(nextCodePoint(utf8, position), step.codePoint);
            EXPECT_EQ(position, step.end);
        }
        EXPECT_EQ(position, utf8.size());
    }
}

TEST(UnicodeTest, Utf32ToUtf16) {
    const std::pair<std::u32string, std::u16string> cases[] = {
        {U"привет", u"привет"},
        {U"😀", u"\xD83D\xDE00"},
        {U"a\U0010FFFF", u"a\xDBFF\xDFFF"},
        {U"", u""},
        {std::u32string{U'a', char32_t{0xD800}, U'b'}, u"a\uFFFDb"},  // a surrogate
        {std::u32string{char32_t{0x110000}}, u"\uFFFD"},              // beyond U+10FFFF
    };
    for (const auto& [utf32, utf16] : cases) {
        EXPECT_EQ(utf32ToUtf16(utf32), utf16) << utf16ToUtf8(utf16);
    }
}

// The UTF-16 offsets of the clusters are where graphemeClusters splits the same text.
TEST(UnicodeTest, GraphemeBoundariesOnUtf16) {
    const std::pair<std::u16string, std::vector<std::size_t>> cases[] = {
        {u"", {0}},
        {u"ёж", {0, 1, 2}},
        {u"е\u0301ж", {0, 2, 3}},
        {u"😀x", {0, 2, 3}},
        {u"🇷🇺🇩🇪", {0, 4, 8}},
        {u"👨\u200D👩\u200D👧!", {0, 8, 9}},
        {u"\r\n", {0, 2}},
        {u"a\xD800"
         u"b",
         {0, 1, 2, 3}},             // a lone surrogate is a character of its own, one unit wide
        {u"\xDC00\u0301", {0, 2}},  // and takes a combining mark like any other
    };
    for (const auto& [utf16, boundaries] : cases) {
        SCOPED_TRACE(utf16ToUtf8(utf16));
        EXPECT_EQ(graphemeBoundaries(utf16), boundaries);
        std::vector<std::size_t> fromClusters{0};
        for (const std::string& cluster : graphemeClusters(utf16ToUtf8(utf16))) {
            fromClusters.push_back(fromClusters.back() + utf8ToUtf16(cluster).size());
        }
        EXPECT_EQ(fromClusters, boundaries);
    }
}

TEST(UnicodeTest, CodePointClasses) {
    struct Case {
        char32_t c;
        bool letter, upper, numeric, space;
    };
    const Case cases[] = {
        {U'a', true, false, false, false},
        {U'Я', true, true, false, false},
        {U'ё', true, false, false, false},
        {U'Ä', true, true, false, false},
        {U'ß', true, false, false, false},
        {U'ẞ', true, true, false, false},
        {U'ǅ', true, true, false, false},
        {U'中', true, false, false, false},
        {U'7', false, false, true, false},
        {U'٣', false, false, true, false},
        {U'Ⅻ', false, false, true, false},
        {U'½', false, false, true, false},
        {U' ', false, false, false, true},
        {U'\t', false, false, false, true},
        {U'\n', false, false, false, true},
        {U'\u00A0', false, false, false, true},
        {U'\u3000', false, false, false, true},
        {U'\u2028', false, false, false, true},
        {U'\u200B', false, false, false, false},
        {U'\u0301', false, false, false, false},
        {U'😀', false, false, false, false},
        {U'-', false, false, false, false},
        {char32_t{0x110000}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(isLetter(c.c), c.letter);
        EXPECT_EQ(isUppercase(c.c), c.upper);
        EXPECT_EQ(isNumeric(c.c), c.numeric);
        EXPECT_EQ(isWhitespace(c.c), c.space);
    }
}

}  // namespace
}  // namespace tavix
