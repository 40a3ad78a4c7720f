#include <gtest/gtest.h>

#include "language/KeycodeTranslator.h"
#include "tests/language/LayoutFixture.h"

namespace tavix {
namespace {

using namespace langtest;

TEST(KeycodeTranslatorTest, ModifierStateKeepsOnlyShiftCapsAndOption) {
    struct Case {
        uint64_t flags;
        uint32_t state;
    };
    const Case cases[] = {
        {0, 0},
        {kShift, 2},
        {kOption, 8},
        {kShift | kOption, 10},
        {kCapsLock, 4},
        {kCapsLock | kShift, 6},
        {kCapsLock | kShift | kOption, 14},
        {kControl | kCommand, 0},
        {kShift | kControl | kCommand, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeycodeTranslator::modifierState(c.flags), c.state) << std::hex << c.flags;
    }
}

struct RenderCase {
    const char* layout;
    std::vector<KeyEntry> entries;
    std::optional<std::string> word;
};

TEST(KeycodeTranslatorTest, RendersWordsAsTheLayoutTypesThem) {
    SimLayouts sim({"us", "ru", "us(intl)"});
    sim.layouts->refresh();
    auto entry = [](uint16_t code, uint64_t flags = 0) { return KeyEntry{code, flags}; };
    const RenderCase cases[] = {
        {"us", keys({key::g, key::h, key::b, key::d, key::t, key::n}), "ghbdtn"},
        {"ru", keys({key::g, key::h, key::b, key::d, key::t, key::n}), "привет"},
        {"ru", {entry(key::g, kShift), entry(key::h)}, "Пр"},
        {"ru", {entry(key::g, kCapsLock), entry(key::h, kCapsLock)}, "ПР"},
        // Caps lock and shift together type lower case, as on the real keyboard.
        {"us", {entry(key::a, kCapsLock | kShift)}, "a"},
        // Control and command never reach the layout.
        {"ru", {entry(key::g, kControl), entry(key::h, kCommand | kShift)}, "пР"},
        // A dead key accents the next key of the word.
        {"us(intl)", {entry(key::quote), entry(key::e)}, "é"},
        {"us(intl)",
         {entry(key::c), entry(key::a), entry(key::f), entry(key::quote), entry(key::e)},
         "café"},
        // A dead key at the end of the word is dropped.
        {"us(intl)", {entry(key::a), entry(key::quote)}, "a"},
        // Option is the third level (AltGr): us(intl) types é there, and É with shift.
        {"us(intl)", {entry(key::e, kOption)}, "é"},
        {"us(intl)", {entry(key::e, kOption | kShift)}, "É"},
        // Keys that type nothing give no word.
        {"us(intl)", {entry(key::quote)}, std::nullopt},
        {"us", {}, std::nullopt},
        // A key code the layout does not know invalidates the whole word.
        {"us", {entry(key::a), entry(200)}, std::nullopt},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(sim.translator->string(c.entries, sim.source(c.layout)), c.word)
            << c.layout << " → " << c.word.value_or("none");
    }
}

TEST(KeycodeTranslatorTest, CharacterIsTheFirstCharacterOfOneKey) {
    SimLayouts sim({"us", "ru", "us(intl)"});
    sim.layouts->refresh();
    struct Case {
        const char* layout;
        uint16_t keyCode;
        uint64_t flags;
        std::optional<std::string> character;
    };
    const Case cases[] = {
        {"us", key::comma, 0, ","},
        {"ru", key::comma, 0, "б"},
        {"ru", key::comma, kShift, "Б"},
        {"ru", key::slash, 0, "."},
        {"us", key::space, 0, " "},
        {"us(intl)", key::quote, 0, std::nullopt},  // a dead key types nothing on its own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim.translator->character(c.keyCode, c.flags, sim.source(c.layout)), c.character)
            << c.layout << " key " << c.keyCode;
    }
    EXPECT_EQ(sim.translator->character(key::a, 0, nullptr), std::nullopt);
}

TEST(KeycodeTranslatorTest, RenderAllFollowsTheListAndOmitsLayoutsWithoutText) {
    SimLayouts sim({"us(intl)", "ru", "us"});
    sim.layouts->refresh();
    // The dead key types nothing on us(intl), "э" on ru and "'" on us.
    std::vector<Rendering> renderings = sim.translator->renderAll(keys({key::quote}));
    ASSERT_EQ(renderings.size(), 2u);
    EXPECT_EQ(renderings[0].id, "ru");
    EXPECT_EQ(renderings[0].word, "э");
    EXPECT_EQ(renderings[0].source, sim.source("ru"));
    EXPECT_EQ(renderings[1].id, "us");
    EXPECT_EQ(renderings[1].word, "'");
    EXPECT_FALSE(renderings[1].name.empty());

    EXPECT_TRUE(sim.translator->renderAll({}).empty());
}

TEST(KeycodeTranslatorTest, RebuildKeepsLayoutsOnceAndLeavesInputMethodsOut) {
    SimLayouts sim({"us", "ru"});
    auto inputMethod = sim.desktop.inputSources().enableOther("com.example.ime", "Example IME",
                                                              InputSourceCategory::inputMode, true);
    InputSourceRef us = sim.source("us");
    InputSourceRef ru = sim.source("ru");
    sim.translator->rebuildCache({us, ru, us, inputMethod, nullptr});

    // Off the main thread every cached layout answers without asking for a refresh; the input
    // method has no layout data and never renders.
    sim.offMain([&] {
        EXPECT_NE(sim.translator->layoutData(us), nullptr);
        EXPECT_NE(sim.translator->layoutData(ru), nullptr);
        EXPECT_EQ(sim.translator->string(keys({key::a}), ru), "ф");
    });
    EXPECT_EQ(sim.layoutsChanged, 0);
    EXPECT_EQ(sim.translator->layoutData(inputMethod), nullptr);
    EXPECT_EQ(sim.translator->string(keys({key::a}), inputMethod), std::nullopt);

    // A rebuild drops the sources it no longer lists; a pointer handed out before stays valid.
    std::shared_ptr<const KeyLayout> kept = sim.translator->layoutData(ru);
    sim.translator->rebuildCache({us});
    std::u16string out;
    uint32_t dead = 0;
    EXPECT_EQ(kept->translate(key::a, KeyLayout::KeyAction::down, 0, 0, dead, 4, out),
              KeyLayout::kStatusOK);
    EXPECT_EQ(out, u"ф");
    sim.offMain([&] { EXPECT_EQ(sim.translator->layoutData(ru), nullptr); });
}

TEST(KeycodeTranslatorTest, MissOffMainAsksForOneRefreshPerSecond) {
    SimLayouts sim({"us", "ru"});
    sim.layouts->refresh();
    ASSERT_EQ(sim.layoutsChanged, 1);
    // A layout enabled after the list was read: the cached list (fresh for 300 s) does not
    // know it, so refreshes do not bring it into the translator's cache either.
    InputSourceRef de = sim.desktop.inputSources().enableLayout("de");

    struct Step {
        double at;  // seconds since the first miss
        int layoutsChangedAfter;
    };
    const Step steps[] = {{0.0, 2}, {0.5, 2}, {1.0, 2}, {1.01, 3}, {1.5, 3}, {2.2, 4}};
    const double start = sim.desktop.now();
    for (const Step& step : steps) {
        sim.desktop.wait(start + step.at - sim.desktop.now());
        std::optional<std::string> word = std::string("unset");
        sim.offMain([&] { word = sim.translator->string(keys({key::a}), de); });
        EXPECT_EQ(word, std::nullopt) << step.at;
        EXPECT_EQ(sim.layoutsChanged, step.layoutsChangedAfter) << step.at;
    }

    // On the main thread a miss reads the layout data itself and caches it.
    EXPECT_EQ(sim.translator->string(keys({key::a}), de), "a");
    sim.offMain([&] { EXPECT_EQ(sim.translator->string(keys({key::y}), de), "z"); });
    EXPECT_EQ(sim.layoutsChanged, 4);
}

TEST(KeycodeTranslatorTest, FirstCharacterKeepsClustersWhole) {
    EXPECT_EQ(KeycodeTranslator::firstCharacter(""), "");
    EXPECT_EQ(KeycodeTranslator::firstCharacter("ab"), "a");
    EXPECT_EQ(KeycodeTranslator::firstCharacter("e\u0301x"), "e\u0301");
    EXPECT_EQ(KeycodeTranslator::firstCharacter("🇩🇪🇫🇷"), "🇩🇪");
}

}  // namespace
}  // namespace tavix
