#include <gtest/gtest.h>

#include <regex>

#include "records/SwitchStatistics.h"
#include "tests/records/RecordsTestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;
using testing::fileExists;
using testing::fileLines;
using testing::readFile;

const std::regex kUUID("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

WordAnalysisEvent analysis(std::string word, SwitchDecision decision) {
    WordAnalysisEvent event;
    event.word = std::move(word);
    event.wordLength = static_cast<int>(event.word.size());
    event.currentLayoutID = "us";
    event.decision = decision;
    return event;
}

std::vector<json> parsedLines(const std::string& path) {
    std::vector<json> parsed;
    for (const auto& line : fileLines(path)) parsed.push_back(json::parse(line));
    return parsed;
}

class SwitchStatisticsTest : public ::testing::Test {
protected:
    std::unique_ptr<SwitchStatistics> makeStatistics(bool recordUnderTestRunner = false) {
        auto statistics = std::make_unique<SwitchStatistics>(
            *dispatch, SwitchStatistics::Options{logDir, recordUnderTestRunner});
        statistics->setStatisticsEnabled(true);
        return statistics;
    }
    std::string statsFile() const { return logDir + "/vexa-stats.jsonl"; }
    std::string rotatedFile(int n) const {
        return logDir + "/vexa-stats." + std::to_string(n) + ".jsonl";
    }

    testing::TempDir dir;
    std::string logDir = dir / "state/tavix";
    std::unique_ptr<SimulatedDispatch> dispatch = makeSimulatedDispatch();
};

TEST_F(SwitchStatisticsTest, EachRecordIsOneJsonLineWithItsFields) {
    const double t = 1714566896.9;  // 2024-05-01T12:34:56.9Z
    WordAnalysisEvent fullAnalysis{"A",
                                   t,
                                   "ghbdtn",
                                   6,
                                   "us",
                                   {{"en", "ghbdtn", 0.5, false}, {"ru", "привет", 40.25, true}},
                                   SwitchDecision::switched,
                                   "ru",
                                   "org.gnome.gedit"};
    WordAnalysisEvent bareAnalysis{"B", t, "z", 1, "ru", {}, SwitchDecision::tooShort, {}, {}};
    ReplacementEvent axReplacement{"C",  t,    6,    "us", "ru",  42.5,
                                   true, "ax", true, {},   false, "convert"};
    ReplacementEvent bareReplacement{"D", t, 3, "ru", "us", 7, false, {}, {}, {}, {}, {}};
    const std::vector<std::pair<StatisticsRecord, json>> table{
        {fullAnalysis,
         {{"id", "A"},
          {"timestamp", "2024-05-01T12:34:56Z"},
          {"word", "ghbdtn"},
          {"wordLength", 6},
          {"currentLayoutID", "us"},
          {"scoringDetails",
           {{{"profileCode", "en"},
             {"word", "ghbdtn"},
             {"score", 0.5},
             {"isDictionaryMatch", false}},
            {{"profileCode", "ru"},
             {"word", "привет"},
             {"score", 40.25},
             {"isDictionaryMatch", true}}}},
          {"decision", "switched"},
          {"targetLayoutID", "ru"},
          {"frontApp", "org.gnome.gedit"}}},
        {bareAnalysis,
         {{"id", "B"},
          {"timestamp", "2024-05-01T12:34:56Z"},
          {"word", "z"},
          {"wordLength", 1},
          {"currentLayoutID", "ru"},
          {"scoringDetails", json::array()},
          {"decision", "tooShort"}}},
        {axReplacement,
         {{"id", "C"},
          {"timestamp", "2024-05-01T12:34:56Z"},
          {"wordLength", 6},
          {"sourceLayoutID", "us"},
          {"targetLayoutID", "ru"},
          {"durationMs", 42.5},
          {"success", true},
          {"path", "ax"},
          {"verified", true},
          {"superseded", false},
          {"kind", "convert"}}},  // no "axFallback"
        {bareReplacement,
         {{"id", "D"},
          {"timestamp", "2024-05-01T12:34:56Z"},
          {"wordLength", 3},
          {"sourceLayoutID", "ru"},
          {"targetLayoutID", "us"},
          {"durationMs", 7.0},
          {"success", false}}},
        {UndoEvent{"E", t, {}, {}, {}, {}}, {{"id", "E"}, {"timestamp", "2024-05-01T12:34:56Z"}}},
        {UndoEvent{"F", t, "A", "ghbdtn", "org.gnome.gedit", 3.2},
         {{"id", "F"},
          {"timestamp", "2024-05-01T12:34:56Z"},
          {"relatedAnalysisID", "A"},
          {"word", "ghbdtn"},
          {"frontApp", "org.gnome.gedit"},
          {"secondsSinceLastSwitch", 3.2}}},
        {DeferredWindowEvent{"G", t, 3, "rescued", true},
         {{"id", "G"},
          {"timestamp", "2024-05-01T12:34:56Z"},
          {"windowSize", 3},
          {"windowOutcome", "rescued"},
          {"seededByRescue", true}}},
    };

    StatisticsFileLogger logger(*dispatch, logDir);
    for (const auto& [record, expected] : table) logger.write(record);
    logger.flush();
    auto lines = parsedLines(statsFile());
    ASSERT_EQ(lines.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(lines[i], table[i].second) << i;
    EXPECT_EQ(testing::permissions(statsFile()), 0600u) << "the file holds typed words";
}

// The edge cases of undo linking, in virtual time.
TEST_F(SwitchStatisticsTest, UndoClaimsTheSwitchItRevertsOnlyOnceAndWithinFiveSeconds) {
    auto statistics = makeStatistics();
    statistics->recordUndo(std::nullopt, std::nullopt);  // before any switch

    statistics->recordWordAnalysis(analysis("ghbdtn", SwitchDecision::switched));
    dispatch->advance(3.2);
    statistics->recordUndo("ghbdtn", "org.gnome.gedit");
    dispatch->advance(1.0);
    statistics->recordUndo(std::nullopt, std::nullopt);  // the switch is already claimed

    statistics->recordWordAnalysis(analysis("ntrcn", SwitchDecision::switched));
    dispatch->advance(6.0);
    statistics->recordUndo(std::nullopt, std::nullopt);  // too late
    statistics->fileLogger().flush();

    auto analyses = statistics->wordAnalyses();
    ASSERT_EQ(analyses.size(), 2u);
    EXPECT_TRUE(std::regex_match(analyses[0].id, kUUID)) << analyses[0].id;
    EXPECT_NE(analyses[0].id, analyses[1].id);

    auto lines = parsedLines(statsFile());
    ASSERT_EQ(lines.size(), 6u);
    const json& beforeAnySwitch = lines[0];
    const json& reverting = lines[2];
    const json& second = lines[3];
    const json& late = lines[5];
    EXPECT_FALSE(beforeAnySwitch.contains("secondsSinceLastSwitch"));
    EXPECT_FALSE(beforeAnySwitch.contains("relatedAnalysisID"));
    EXPECT_EQ(reverting["relatedAnalysisID"], analyses[0].id);
    EXPECT_EQ(reverting["secondsSinceLastSwitch"], 3.2);
    EXPECT_EQ(reverting["word"], "ghbdtn");
    EXPECT_EQ(reverting["frontApp"], "org.gnome.gedit");
    EXPECT_FALSE(second.contains("relatedAnalysisID"));
    EXPECT_EQ(second["secondsSinceLastSwitch"], 4.2);
    EXPECT_FALSE(late.contains("relatedAnalysisID"));
    EXPECT_EQ(late["secondsSinceLastSwitch"], 6.0);

    SessionSummary expected;
    expected.totalWordsAnalyzed = 2;
    expected.switchesPerformed = 2;
    expected.switchesByDecision = {{SwitchDecision::switched, 2}};
    expected.undoCount = 4;
    expected.revertedSwitchCount = 1;
    EXPECT_EQ(statistics->summary(), expected);
}

TEST_F(SwitchStatisticsTest, RingsKeepTheLatestWhileTheFileKeepsEverything) {
    const SwitchDecision decisions[] = {SwitchDecision::switched, SwitchDecision::noSwitch,
                                        SwitchDecision::ambiguous};
    auto statistics = makeStatistics();
    for (int i = 0; i < 201; ++i)
        statistics->recordWordAnalysis(analysis("w" + std::to_string(i), decisions[i % 3]));
    for (int i = 0; i < 51; ++i) {
        ReplacementEvent replacement;
        replacement.wordLength = i;
        statistics->recordReplacement(replacement);
    }
    statistics->fileLogger().flush();

    auto analyses = statistics->wordAnalyses();
    ASSERT_EQ(analyses.size(), 200u);
    EXPECT_EQ(analyses.front().word, "w1");
    EXPECT_EQ(analyses.back().word, "w200");
    auto replacements = statistics->replacements();
    ASSERT_EQ(replacements.size(), 50u);
    EXPECT_EQ(replacements.front().wordLength, 1);
    EXPECT_EQ(fileLines(statsFile()).size(), 201u + 51u);

    auto summary = statistics->summary();
    EXPECT_EQ(summary.totalWordsAnalyzed, 201);
    EXPECT_EQ(summary.switchesPerformed, 67);
    std::map<SwitchDecision, int> byDecision{{SwitchDecision::switched, 67},
                                             {SwitchDecision::noSwitch, 67},
                                             {SwitchDecision::ambiguous, 67}};
    EXPECT_EQ(summary.switchesByDecision, byDecision);
}

TEST_F(SwitchStatisticsTest, NothingIsRecordedWhenDisabledOrUnderATestRunner) {
    // A test runner announces itself with our variable, or with the name older tools set.
    constexpr const char* kOurs = "TAVIX_TEST_RUN";
    constexpr const char* kOlder = "XCTestConfigurationFilePath";
    struct Case {
        const char* name;
        bool enabled;
        const char* runnerVariable;  // set for the case, or nullptr
        const char* runnerValue;
        bool recordUnderTestRunner;
        bool records;
    };
    const Case cases[] = {
        {"enabled", true, nullptr, nullptr, false, true},
        {"disabled", false, nullptr, nullptr, false, false},
        {"under a test runner", true, kOlder, "/dev/null", false, false},
        {"under a test runner, our own tests", true, kOlder, "/dev/null", true, true},
        {"under our test runner", true, kOurs, "1", false, false},
        {"our variable switched off", true, kOurs, "0", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testing::ScopedEnv> runner;
        if (c.runnerVariable) runner.emplace(c.runnerVariable, c.runnerValue);
        testing::TempDir caseDir;
        SwitchStatistics statistics(*dispatch, {caseDir / "logs", c.recordUnderTestRunner});
        statistics.setStatisticsEnabled(c.enabled);
        statistics.recordWordAnalysis(analysis("ghbdtn", SwitchDecision::switched));
        statistics.recordReplacement(ReplacementEvent{});
        statistics.recordUndo("ghbdtn", std::nullopt);
        statistics.recordDeferredWindow(2, "flushed", false);
        statistics.fileLogger().flush();

        auto summary = statistics.summary();
        EXPECT_EQ(summary.totalWordsAnalyzed, c.records ? 1 : 0);
        EXPECT_EQ(summary.undoCount, c.records ? 1 : 0);
        EXPECT_EQ(summary.revertedSwitchCount, c.records ? 1 : 0);
        EXPECT_EQ(statistics.wordAnalyses().size(), c.records ? 1u : 0u);
        EXPECT_EQ(statistics.replacements().size(), c.records ? 1u : 0u);
        EXPECT_EQ(fileLines(caseDir / "logs/vexa-stats.jsonl").size(), c.records ? 4u : 0u);
        EXPECT_EQ(fileExists(caseDir / "logs"), c.records);
    }
}

TEST_F(SwitchStatisticsTest, AFullFileRotatesAndTheOldestOfFourIsDeleted) {
    StatisticsFileLogger logger(*dispatch, logDir);
    records::files::createDirectories(logDir);
    testing::writeFile(rotatedFile(1), "one\n");
    testing::writeFile(rotatedFile(2), "two\n");
    testing::writeFile(rotatedFile(3), "three\n");

    // One byte short of the limit: no rotation.
    testing::writeFile(statsFile(), std::string(StatisticsFileLogger::kMaxFileSize - 1, 'x'));
    logger.write(DeferredWindowEvent{"first", 1, 2, "flushed", false});
    logger.flush();
    EXPECT_EQ(readFile(rotatedFile(1)), "one\n");

    // Now past it: the next record rotates and starts a new file holding only itself.
    logger.write(DeferredWindowEvent{"second", 1, 2, "flushed", false});
    logger.flush();
    EXPECT_EQ(readFile(rotatedFile(3)), "two\n");
    EXPECT_EQ(readFile(rotatedFile(2)), "one\n");
    auto previous = readFile(rotatedFile(1));
    EXPECT_TRUE(previous.starts_with("xxx"));
    EXPECT_NE(previous.find(R"("id":"first")"), std::string::npos);
    auto lines = parsedLines(statsFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], "second");
    EXPECT_FALSE(fileExists(logDir + "/vexa-stats.4.jsonl"));
}

TEST_F(SwitchStatisticsTest, LostFileOrDirectoryIsRecreatedByTheNextRecord) {
    StatisticsFileLogger logger(*dispatch, logDir);
    auto write = [&](const char* id) {
        logger.write(DeferredWindowEvent{id, 1, 1, "flushed", false});
        logger.flush();
    };
    write("a");  // no directory yet
    write("b");  // appended through the open handle
    EXPECT_EQ(fileLines(statsFile()).size(), 2u);

    records::files::remove(statsFile());
    write("c");
    auto lines = parsedLines(statsFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], "c");

    logger.closeFile();
    write("d");  // reopens and appends
    EXPECT_EQ(fileLines(statsFile()).size(), 2u);

    std::filesystem::remove_all(logDir);
    write("e");
    EXPECT_EQ(fileLines(statsFile()).size(), 1u);
}

}  // namespace
}  // namespace tavix
