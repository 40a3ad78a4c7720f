// Words no dictionary lists, typed in the right layout, stay as typed: names, chat words,
// technical tokens, abbreviations. Their other rendering is often a plausible word, or even a
// dictionary word ("tls" is Russian "еды", "афк" is English "far"), but a right word changed
// is the worst mistake there is. Ordinary text typed in the wrong layout is still fixed. The
// shipped profiles, us and ru enabled.
#include <gtest/gtest.h>

#include <string>

#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;

struct Typed {
    const char* text;
    const char* layout;  // the layout the person believes is selected
    const char* start;   // the layout that is
};

std::string typedOnDesktop(const Typed& typed, const AutoSwitcher::ProfileLoader& loader) {
    Scene scene({.layouts = {"us", "ru"}, .start = typed.start, .profileLoader = loader});
    scene.type(typed.text, typed.layout);
    scene.wait(3);
    return scene.text();
}

TEST(UnlistedWords, TypedInTheRightLayoutStayAsTyped) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Typed rows[] = {
        // Russian names and places.
        {"Иркутск ", "ru", "ru"},
        {"Гусев ", "ru", "ru"},
        {"Сыктывкар ", "ru", "ru"},
        {"Череповец ", "ru", "ru"},
        {"Ессентуки ", "ru", "ru"},
        {"Кузнецова ", "ru", "ru"},
        {"Шевчук ", "ru", "ru"},
        {"Мы встретились с Гусевым в Иркутске. ", "ru", "ru"},
        // English names.
        {"Dyer and Byrd ", "us", "us"},
        {"Rhys ", "us", "us"},
        {"Glynn ", "us", "us"},
        {"Fitzgerald ", "us", "us"},
        {"Zuckerberg ", "us", "us"},
        {"Kowalski ", "us", "us"},
        // Chat words: each short one alone, and short ones together.
        {"афк ", "ru", "ru"},
        {"ку ща буду ", "ru", "ru"},
        {"спс ", "ru", "ru"},
        {"мск ", "ru", "ru"},
        {"гыгы ", "ru", "ru"},
        {"пжлст ", "ru", "ru"},
        {"lol brb ", "us", "us"},
        {"afk ", "us", "us"},
        // Lowercase technical tokens.
        {"csrf ", "us", "us"},
        {"cfg ", "us", "us"},
        {"tls ", "us", "us"},
        {"dct = {} ", "us", "us"},
        {"cnt ", "us", "us"},
        {"npm ", "us", "us"},
        {"ssh ", "us", "us"},
        {"jwt ", "us", "us"},
        {"kubectl ", "us", "us"},
        {"nginx ", "us", "us"},
        {"ffmpeg ", "us", "us"},
        {"tls cfg ", "us", "us"},
        // Abbreviations in capitals.
        {"ВУЗ СССР ", "ru", "ru"},
        {"МГУ и РЖД ", "ru", "ru"},
        // A random password.
        {"qbhtdlrq ", "us", "us"},
    };
    for (const Typed& row : rows)
        EXPECT_EQ(typedOnDesktop(row, *loader), row.text) << "typed on " << row.layout;
}

TEST(UnlistedWords, OrdinaryTextTypedInTheWrongLayoutIsFixed) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Typed rows[] = {
        {"привет мир ", "ru", "us"},
        // Three letters whose typed form is no English at all ("vbh").
        {"мир ", "ru", "us"},
        // Three letters that might be typed on purpose ("rfr") wait for the next word.
        {"как дела ", "ru", "us"},
        {"все равно ", "ru", "us"},
        {"Когда я пришёл домой, то посмотрел фильм. ", "ru", "us"},
        {"Я живу в Иркутске. ", "ru", "us"},
        {"hello world ", "us", "ru"},
        {"see you tomorrow ", "us", "ru"},
        {"The quick brown fox jumps over the lazy dog. ", "us", "ru"},
        {"far away ", "us", "ru"},
    };
    for (const Typed& row : rows)
        EXPECT_EQ(typedOnDesktop(row, *loader), row.text) << "typed on " << row.start;
}

}  // namespace
}  // namespace tavix
