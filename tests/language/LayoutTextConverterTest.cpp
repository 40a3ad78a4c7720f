#include <gtest/gtest.h>

#include <initializer_list>

#include "language/LanguageProfileManager.h"
#include "language/LayoutTextConverter.h"
#include "tests/language/LayoutFixture.h"

namespace tavix {
namespace {

using namespace langtest;

// A converter over real xkb layouts, enabled in the given order.
LayoutTextConverter converterFor(std::initializer_list<std::string> xkbNames) {
    SimLayouts sim(xkbNames);
    return LayoutTextConverter(LanguageProfileManager::buildLayoutSnapshots(sim.layouts));
}

struct ConvertCase {
    std::string text;
    std::string source;
    std::string target;
    std::string expected;
};

TEST(LayoutTextConverterTest, ConvertsKeyForKey) {
    const LayoutTextConverter converter = converterFor({"us", "ru", "ua"});
    const ConvertCase cases[] = {
        {"руддщ", "ru", "us", "hello"},
        {"ghbdtn", "us", "ru", "привет"},
        {"Руддщ", "ru", "us", "Hello"},
        {"РУДДЩ", "ru", "us", "HELLO"},
        // Punctuation is a key like any other.
        {"ghbdtn,", "us", "ru", "приветб"},
        {"руддщб", "ru", "us", "hello,"},
        {"ghbdtn?", "us", "ru", "привет,"},
        // Digits, spaces and tabs go through their keys and come out the same; a line feed and
        // an emoji are typed by no key and are kept.
        {"vbh 2024\tujl\n🙂", "us", "ru", "мир 2024\tгод\n🙂"},
        // "<" is Shift+comma, not the ISO key next to left Shift that the us layout also
        // gives it; ru "/" likewise is Shift+backslash, not the ISO key.
        {"<", "us", "ru", "Б"},
        {"/", "ru", "us", "|"},
        // The key typing "і" on ua types "ы" on ru.
        {"Законі", "ua", "ru", "Законы"},
        {"ыщ", "ru", "ua", "іщ"},
        // A decomposed "й" is the composed one.
        {"и\u0306", "ru", "us", "q"},
        {"привет", "ru", "ru", "привет"},
        // All capitals read as Caps Lock: it capitalises letter keys only, so a key that is a
        // letter on one layout and punctuation on the other keeps its unshifted side there.
        {"GHBDTN,", "us", "ru", "ПРИВЕТБ"},
        {"ЖЕНЯ", "ru", "us", ";TYZ"},
        {"GHBDTN<", "us", "ru", "ПРИВЕТб"},
        // One capital is Shift.
        {"Женя", "ru", "us", ":tyz"},
        {"Б", "ru", "us", "<"},
        {"Ж ЕНЯ", "ru", "us", ": TYZ"},
    };
    for (const ConvertCase& c : cases) {
        EXPECT_EQ(converter.convert(c.text, c.source, c.target), c.expected)
            << c.text << " " << c.source << "→" << c.target;
    }
}

TEST(LayoutTextConverterTest, CharactersWithoutAKeyOnTheTargetAreKept) {
    // On de, the keys us has "=" and "`" on are dead keys and type nothing by themselves.
    const LayoutTextConverter converter = converterFor({"us", "de"});
    const ConvertCase cases[] = {
        {"a=b`", "us", "de", "a=b`"},
        {"y^", "us", "de", "z&"},
        {"ä-ß", "de", "us", "'/-"},
        // é has no key on de (it takes a dead key) and is kept.
        {"Café", "de", "us", "Caf\u00e9"},
    };
    for (const ConvertCase& c : cases) {
        EXPECT_EQ(converter.convert(c.text, c.source, c.target), c.expected)
            << c.text << " " << c.source << "→" << c.target;
    }
}

TEST(LayoutTextConverterTest, NothingToConvert) {
    SimLayouts sim({"us", "ru"});
    sim.desktop.inputSources().enableOther("com.example.nodata", "No Data",
                                           InputSourceCategory::keyboardInputSource, true);
    const LayoutTextConverter converter(LanguageProfileManager::buildLayoutSnapshots(sim.layouts));

    EXPECT_EQ(converter.convert("ghbdtn", "de", "ru"), std::nullopt);
    EXPECT_EQ(converter.convert("ghbdtn", "us", "de"), std::nullopt);
    EXPECT_EQ(converter.convert("", "us", "ru"), "");
    EXPECT_EQ(converter.convert(" \n\u00a0", "us", "ru"), " \n\u00a0");
    // A layout without key data types nothing, so nothing is traced to its keys.
    EXPECT_EQ(converter.convert("ghbdtn", "com.example.nodata", "ru"), "ghbdtn");
    EXPECT_EQ(converter.convert("ghbdtn", "us", "com.example.nodata"), "ghbdtn");

    EXPECT_EQ(converter.convertToward("ghbdtn", "de"), "ghbdtn");
    EXPECT_EQ(converter.convertToward("", "ru"), "");
    EXPECT_EQ(converter.convertToward("  \n\t ", "ru"), "  \n\t ");

    for (const char* text : {"", "   ", "12, 34!", "🙂 日本語"}) {
        EXPECT_EQ(converter.dominantLayout(text), std::nullopt) << text;
    }
}

struct TowardCase {
    std::string text;
    std::string target;
    std::string expected;
};

TEST(LayoutTextConverterTest, ConvertsMixedTextWordByWord) {
    const LayoutTextConverter converter = converterFor({"us", "ru"});
    const TowardCase cases[] = {
        {"руддщ world", "us", "hello world"},
        {"ghbdtn мир", "ru", "привет мир"},
        {"Ghbdtn,  vbh!\n", "ru", "Приветб  мир!\n"},
        {"ghbdtn,", "ru", "приветб"},
        // A word the target types is kept even when it is another layout's gibberish.
        {"hello, world", "us", "hello, world"},
        {"123 руддщ", "us", "123 hello"},
        // Characters no enabled layout types do not keep a word from converting; a word of
        // nothing else is kept.
        {"руддщ🙂 日本", "us", "hello🙂 日本"},
        {"ghbdtn\u2019", "ru", "привет\u2019"},
        // No layout types a word of Latin and Cyrillic letters.
        {"руддщworld", "us", "руддщworld"},
    };
    for (const TowardCase& c : cases) {
        EXPECT_EQ(converter.convertToward(c.text, c.target), c.expected)
            << c.text << " → " << c.target;
    }
}

TEST(LayoutTextConverterTest, TheFirstLayoutTypingAWordIsItsSource) {
    const LayoutTextConverter converter = converterFor({"us", "ru", "ua"});
    const TowardCase cases[] = {
        // ru and ua put "п", "р", "и", "в", "е", "т" on the same keys.
        {"ghbdtn", "ua", "привет"},
        {"Законі", "ru", "Законы"},
        {"Законі", "us", "Pfrjys"},
        // ru and ua both type "руддщ"; ru comes first in the list and is the source. Their
        // shared letters sit on the same keys, so ua would give the same.
        {"руддщ", "us", "hello"},
        // ua does not type "ы": ru does.
        {"ыщ", "ua", "іщ"},
        {"ыщ іщ", "us", "so so"},
    };
    for (const TowardCase& c : cases) {
        EXPECT_EQ(converter.convertToward(c.text, c.target), c.expected)
            << c.text << " → " << c.target;
    }
}

struct DominantCase {
    std::string text;
    std::optional<std::string> expected;
};

TEST(LayoutTextConverterTest, DominantLayoutTypesMostWords) {
    const LayoutTextConverter converter = converterFor({"us", "ru"});
    const DominantCase cases[] = {
        // Words are counted, not letters: ru types "руддщ" and "и", us only "world".
        {"руддщ world и", "ru"},
        {"hello мир world", "us"},
        // One word each: list order.
        {"руддщ world", "us"},
        {"мир world", "us"},
        // Words without letters count for no layout.
        {"руддщ 1 2 3 < >", "ru"},
        {"ghbdtn, vbh!", "us"},
        {"руддщ🙂", "ru"},
    };
    for (const DominantCase& c : cases) {
        EXPECT_EQ(converter.dominantLayout(c.text), c.expected) << c.text;
    }
}

TEST(LayoutTextConverterTest, DominantLayoutFollowsListOrderAmongEquals) {
    const DominantCase ruFirst[] = {{"руддщ", "ru"}, {"Законі", "ua"}, {"ыщ", "ru"}};
    const LayoutTextConverter usRuUa = converterFor({"us", "ru", "ua"});
    for (const DominantCase& c : ruFirst) {
        EXPECT_EQ(usRuUa.dominantLayout(c.text), c.expected) << c.text;
    }
    const DominantCase uaFirst[] = {{"руддщ", "ua"}, {"Законі", "ua"}, {"ыщ", "ru"}};
    const LayoutTextConverter usUaRu = converterFor({"us", "ua", "ru"});
    for (const DominantCase& c : uaFirst) {
        EXPECT_EQ(usUaRu.dominantLayout(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace tavix
