// The statistics window on Qt's offscreen platform: its text follows the statistics while it is
// shown, copying and saving give that text, and a save that fails says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/SwitchStatistics.h"
#include "support/dispatch/Dispatch.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/StatisticsReport.h"
#include "ui/qt/StatisticsWindow.h"

namespace tavix {
namespace {

constexpr int kRefreshMs = 20;

std::string timeOf(double unixTime) {
    return "t" + std::to_string(static_cast<long>(unixTime));
}

// Qt's own temporary directory and plain streams: the project's test helpers include the log,
// whose emit() clashes with Qt's keyword macro.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

class StatisticsWindowTest : public ::testing::Test {
protected:
    StatisticsWindowTest() {
        uitest::application();
        statistics->setStatisticsEnabled(true);
        recordReplacement(1);
    }

    void recordReplacement(double timestamp) {
        ReplacementEvent event;
        event.timestamp = timestamp;
        event.wordLength = 4;
        event.sourceLayoutID = "us";
        event.targetLayoutID = "ua";
        event.success = true;
        statistics->recordReplacement(event);
    }

    std::unique_ptr<StatisticsWindow> makeWindow() {
        StatisticsWindow::Options options;
        options.refreshIntervalMs = kRefreshMs;
        options.copiedTitleMs = 60;
        options.formatTime = timeOf;
        options.chooseSavePath = [this](QWidget*, const std::string& proposed) {
            proposedNames.push_back(proposed);
            return savePath;
        };
        return std::make_unique<StatisticsWindow>(statistics, std::move(options));
    }

    std::string expectedReport() const {
        return statisticsReport(statistics->summary(), statistics->replacements(),
                                statistics->wordAnalyses(), timeOf);
    }

    static std::string shownText(StatisticsWindow& window) {
        return window.window()->findChild<QPlainTextEdit*>("report")->toPlainText().toStdString();
    }

    static void click(StatisticsWindow& window, const char* button) {
        QTest::mouseClick(window.window()->findChild<QPushButton*>(button), Qt::LeftButton);
    }

    static QMessageBox* openMessageBox() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
        return nullptr;
    }

    QTemporaryDir temporary;
    const std::string dir = temporary.path().toStdString();
    std::unique_ptr<SimulatedDispatch> dispatch = makeSimulatedDispatch();
    std::shared_ptr<SwitchStatistics> statistics = std::make_shared<SwitchStatistics>(
        *dispatch, SwitchStatistics::Options{dir + "/logs", true});
    std::optional<std::string> savePath;
    std::vector<std::string> proposedNames;
};

TEST_F(StatisticsWindowTest, ShowsTheReportAsReadOnlyMonospaceText) {
    auto window = makeWindow();
    EXPECT_EQ(window->window(), nullptr);
    window->show();
    ASSERT_NE(window->window(), nullptr);
    EXPECT_EQ(window->window()->windowTitle(), StatisticsWindow::kTitle);
    auto* text = window->window()->findChild<QPlainTextEdit*>("report");
    EXPECT_TRUE(text->isReadOnly());
    const QFontMetrics metrics(text->font());
    EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
    EXPECT_EQ(shownText(*window), expectedReport());

    // A second show raises the same window.
    QWidget* first = window->window();
    window->show();
    EXPECT_EQ(window->window(), first);
}

TEST_F(StatisticsWindowTest, CopyPutsTheTextOnTheClipboardAndSaysSoInTheTitleForAMoment) {
    auto window = makeWindow();
    window->show();
    QGuiApplication::clipboard()->clear();
    click(*window, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expectedReport());
    EXPECT_EQ(window->window()->windowTitle(), StatisticsWindow::kCopiedTitle);
    EXPECT_TRUE(uitest::processEventsUntil(
        [&] { return window->window()->windowTitle() == StatisticsWindow::kTitle; }, 5));
}

TEST_F(StatisticsWindowTest, SaveWritesTheTextToTheChosenFile) {
    auto window = makeWindow();
    window->show();
    savePath = dir + "/saved.txt";
    std::ofstream(*savePath) << "an older file\n";
    click(*window, "save");
    EXPECT_EQ(proposedNames, std::vector<std::string>{"tavix-statistics.txt"});
    EXPECT_EQ(readFile(*savePath), expectedReport());
    EXPECT_EQ(openMessageBox(), nullptr);

    // Cancelled: nothing written, nothing said.
    const std::string firstSave = readFile(*savePath);
    savePath.reset();
    recordReplacement(2);
    click(*window, "save");
    EXPECT_EQ(readFile(dir + "/saved.txt"), firstSave);
    EXPECT_EQ(openMessageBox(), nullptr);
}

TEST_F(StatisticsWindowTest, AFailedSaveIsReportedAndLeavesNoFile) {
    auto window = makeWindow();
    window->show();
    savePath = dir + "/missing-folder/statistics.txt";
    click(*window, "save");
    EXPECT_FALSE(std::filesystem::exists(*savePath));
    QMessageBox* box = openMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QString::fromStdString(*savePath)));
}

TEST_F(StatisticsWindowTest, TheTextFollowsTheStatisticsOnlyWhileShown) {
    auto window = makeWindow();
    window->show();
    recordReplacement(2);
    EXPECT_TRUE(uitest::processEventsUntil([&] { return shownText(*window) == expectedReport(); }));

    window->window()->close();
    const std::string whenClosed = shownText(*window);
    recordReplacement(3);
    QTest::qWait(kRefreshMs * 5);
    EXPECT_EQ(shownText(*window), whenClosed);

    // Shown again, it is current at once.
    window->show();
    EXPECT_EQ(shownText(*window), expectedReport());
}

}  // namespace
}  // namespace tavix
