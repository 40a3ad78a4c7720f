// Random lowercase letters typed in the right layout are the user's own text (a password, an
// identifier, a made-up name). Their other rendering is as random, so nothing may change: at
// most one string in a hundred, where chance makes the other rendering read like a word. The
// shipped profiles, us and ru enabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/Unicode.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;

constexpr int kStrings = 1000;
constexpr int kMaxChanged = kStrings / 100;

// `count` strings of 6 to 12 letters. std::mt19937's sequence is fixed by the standard, so
// every standard library draws the same strings.
std::vector<std::string> randomStrings(std::u32string_view letters, uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::vector<std::string> strings;
    for (int i = 0; i < count; ++i) {
        std::u32string text(6 + random() % 7, U' ');
        for (char32_t& letter : text) letter = letters[random() % letters.size()];
        strings.push_back(encodeUtf8(text));
    }
    return strings;
}

struct Alphabet {
    const char* layout;
    std::u32string_view letters;
    uint32_t seed;
};

void PrintTo(const Alphabet& alphabet, std::ostream* out) {
    *out << alphabet.layout;
}

class RandomStrings : public ::testing::TestWithParam<Alphabet> {};

TEST_P(RandomStrings, TypedInTheRightLayoutAreLeftAlone) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Alphabet& alphabet = GetParam();
    // One desktop for all strings, each ended by a space and then Return, which ends any run
    // of waiting words. A changed string is counted and the desktop replaced: its layout may
    // have been switched.
    auto fresh = [&] {
        return std::make_unique<Scene>(pipelinetest::SceneOptions{
            .layouts = {"us", "ru"}, .start = alphabet.layout, .profileLoader = *loader});
    };
    std::unique_ptr<Scene> scene = fresh();
    std::vector<std::string> changed;
    for (const std::string& text : randomStrings(alphabet.letters, alphabet.seed, kStrings)) {
        const std::string before = scene->text();
        scene->type(text + " \n", alphabet.layout);
        scene->wait(1);
        const std::string after = scene->text();
        if (after == before + text + " \n") continue;
        changed.push_back(text + " → " + after.substr(std::min(before.size(), after.size())));
        scene = fresh();
    }
    std::string list;
    for (const std::string& entry : changed) list += "\n  " + entry;
    EXPECT_LE(changed.size(), static_cast<std::size_t>(kMaxChanged))
        << changed.size() << " of " << kStrings << " changed:" << list;
}

INSTANTIATE_TEST_SUITE_P(ShippedProfiles, RandomStrings,
                         ::testing::Values(Alphabet{"us", U"abcdefghijklmnopqrstuvwxyz", 1301},
                                           Alphabet{"ru", U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
                                                    1302}),
                         [](const auto& info) { return std::string(info.param.layout); });

}  // namespace
}  // namespace tavix
