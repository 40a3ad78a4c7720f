// `tavix simulate`, the measuring instrument: its output contract on the fixture profiles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/SimulateCommand.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

struct CommandRun {
    int status = 0;
    std::string out;
    std::string err;
};

class SimulateCommand : public testing::Test {
protected:
    SimulateCommand() { pipelinetest::writeFixtureProfiles(profiles_.path()); }

    CommandRun run(Args args, const std::string& input) {
        args.insert(args.end(), {"--profiles", profiles_.path()});
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        CommandRun result;
        result.status = runSimulateCommand(args, in, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    test::TempDir profiles_;
};

struct TypingCase {
    const char* name;
    Args args;
    const char* input;
    const char* output;
};

class SimulateTyping : public SimulateCommand, public testing::WithParamInterface<TypingCase> {};

TEST_P(SimulateTyping, PrintsTheFieldOfEveryLine) {
    const TypingCase& c = GetParam();
    const CommandRun result = run(c.args, c.input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, SimulateTyping,
    testing::Values(
        // Typed as meant: Russian starting on us is corrected after the first word.
        TypingCase{"RussianStartingOnUs",
                   {"--layouts", "us,ru", "--start", "us"},
                   "привет мир\n",
                   "привет мир\n"},
        TypingCase{"EnglishStartingOnUs",
                   {"--layouts", "us,ru", "--start", "us"},
                   "hello world\n",
                   "hello world\n"},
        TypingCase{"EnglishStartingOnRu",
                   {"--layouts", "us,ru", "--start", "ru"},
                   "hello world\n",
                   "hello world\n"},
        // One layout meant for everything: the us keys of "ghbdtn" are Russian.
        TypingCase{
            "TypedAsUs", {"--layouts", "us,ru", "--type-as", "us"}, "ghbdtn vbh\n", "привет мир\n"},
        // Nothing is corrected with automatic correction off.
        TypingCase{"SwitchedOff",
                   {"--layouts", "us,ru", "--type-as", "us", "--set", "autoSwitchEnabled=false"},
                   "ghbdtn\n",
                   "ghbdtn\n"},
        // The escape presses the conversion hotkey: the default one, or the one --set names.
        TypingCase{"ConvertEscape",
                   {"--layouts", "us,ru", "--type-as", "us", "--set", "autoSwitchEnabled=false"},
                   "ghbdtn vbh {convert}\nghbdtn{convert}{convert}\n",
                   "привет мир \nghbdtn\n"},
        TypingCase{"ConvertEscapeWithAnotherHotkey",
                   {"--layouts", "us,ru", "--type-as", "us", "--set", "autoSwitchEnabled=false",
                    "--set", "convertWordHotkey=ctrl+alt+space"},
                   "ghbdtn{convert}\n",
                   "привет\n"},
        // An English abbreviation in Russian text, its keys pressed on ru: switched to us, and
        // back to ru for the next word (the space lets it be judged), unless the setting is off.
        TypingCase{"AbbreviationInRussianText",
                   {"--layouts", "us,ru", "--start", "ru"},
                   "привет USB мир \n",
                   "привет USB мир \n"},
        TypingCase{
            "AbbreviationLeftWithTheSettingOff",
            {"--layouts", "us,ru", "--start", "ru", "--set", "switchKnownAbbreviations=false"},
            "привет USB мир \n",
            "привет ГЫИ мир \n"},
        TypingCase{"EveryLineIsAFreshSession",
                   {"--layouts", "us,ru", "--start", "us"},
                   "привет мир\nhello world\r\n\n",
                   "привет мир\nhello world\n\n"}),
    caseName<TypingCase>);

TEST_F(SimulateCommand, JsonDescribesEachLineAndAnUntypableLineIsSkipped) {
    const Args args = {"--layouts", "us,ru", "--start", "us", "--json"};
    const std::string input = "привет мир\n日本\nhello world\n";
    const CommandRun result = run(args, input);
    EXPECT_EQ(result.status, 3) << "lines were skipped";
    EXPECT_NE(result.err.find("line 2 skipped"), std::string::npos) << result.err;

    std::vector<nlohmann::json> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);

    EXPECT_EQ(lines[0]["input"], "привет мир");
    EXPECT_EQ(lines[0]["output"], "привет мир");
    EXPECT_EQ(lines[0]["layout"], "ru");
    EXPECT_EQ(lines[0]["replacements"], 1);
    // The last word of a line has no trigger after it and is not evaluated.
    ASSERT_EQ(lines[0]["words"].size(), 1u);
    EXPECT_EQ(lines[0]["words"][0],
              (nlohmann::json{{"word", "ghbdtn"}, {"decision", "switched"}, {"target", "ru"}}));

    EXPECT_EQ(lines[1]["input"], "日本");
    EXPECT_TRUE(lines[1]["error"].is_string());
    EXPECT_FALSE(lines[1].contains("output"));

    EXPECT_EQ(lines[2]["output"], "hello world");
    EXPECT_EQ(lines[2]["layout"], "us");
    EXPECT_EQ(lines[2]["replacements"], 0);
    EXPECT_EQ(lines[2]["words"][0],
              (nlohmann::json{{"word", "hello"}, {"decision", "noSwitch"}, {"target", nullptr}}));

    // The same input gives the same output.
    EXPECT_EQ(run(args, input).out, result.out);
}

struct BadArgumentsCase {
    const char* name;
    Args args;
    const char* message;
};

class SimulateBadArguments : public SimulateCommand,
                             public testing::WithParamInterface<BadArgumentsCase> {};

TEST_P(SimulateBadArguments, AreRefusedWithTheReason) {
    const CommandRun result = run(GetParam().args, "hello\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, SimulateBadArguments,
    testing::Values(
        BadArgumentsCase{"NoLayouts", {}, "--layouts is required"},
        BadArgumentsCase{"UnknownLayout", {"--layouts", "us,xx-nope"}, "unknown keyboard layout"},
        BadArgumentsCase{
            "StartNotEnabled", {"--layouts", "us,ru", "--start", "ua"}, "not among the layouts"},
        BadArgumentsCase{
            "UnknownSetting", {"--layouts", "us", "--set", "noSuchKey=1"}, "unknown setting"},
        BadArgumentsCase{"BadSettingValue",
                         {"--layouts", "us", "--set", "autoSwitchEnabled=maybe"},
                         "is not a valid"},
        BadArgumentsCase{
            "BadInterval", {"--layouts", "us", "--key-interval-ms", "-5"}, "--key-interval-ms"},
        BadArgumentsCase{
            "BadSensitivity", {"--layouts", "us", "--sensitivity", "wild"}, "unknown sensitivity"},
        // The same check as `--sensitivity` and `tavix defaults write`.
        BadArgumentsCase{"SettingOutsideItsValues",
                         {"--layouts", "us", "--set", "sensitivityMode=crazy"},
                         "'crazy' is refused: sensitivityMode is cautious, balanced or aggressive"},
        BadArgumentsCase{"MissingProfilesFolder",
                         {"--layouts", "us", "--profiles", "/nonexistent/profiles"},
                         "there is no folder '/nonexistent/profiles'"},
        // A terminal shows what it is told: control characters are written out.
        BadArgumentsCase{"ControlCharactersInAName",
                         {"--layouts", "us\x1b[31m,ru"},
                         "unknown keyboard layout 'us\\x1B[31m'"}),
    caseName<BadArgumentsCase>);

// Help goes to standard output and succeeds; a value missing at the end is named.
TEST(SimulateCommandLine, HelpAndMissingValues) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runSimulateCommand({"--help"}, in, out, err), 0);
    EXPECT_NE(out.str().find("Usage: tavix simulate"), std::string::npos);
    EXPECT_EQ(err.str(), "");
    for (const auto& [option, message] :
         {std::pair{"--set", "--set needs KEY=VALUE"}, std::pair{"--layouts", "--layouts needs"},
          std::pair{"--profiles", "--profiles needs a folder"}}) {
        std::ostringstream quietOut;
        std::ostringstream named;
        EXPECT_EQ(runSimulateCommand({"--layouts", "us", option}, in, quietOut, named), 2);
        EXPECT_NE(named.str().find(message), std::string::npos) << named.str();
    }
}

// A line that is not UTF-8 is named with its number and skipped; the others are typed, and the
// exit status says lines were skipped.
TEST_F(SimulateCommand, ALineThatIsNotUtf8IsNamedAndSkipped) {
    const CommandRun result = run({"--layouts", "us,ru", "--start", "us"}, "hello\nab\xff\ncd\n");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "hello\ncd\n");
    EXPECT_NE(result.err.find("line 2 skipped: not UTF-8 (byte 3)"), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace tavix
