// Pictures of the windows for a person to look at: each welcome step, the statistics window with
// sample records and the badge, saved as PNG files in $TAVIX_UI_SCREENSHOT_DIR. Skipped when the
// variable is not set.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "records/SwitchStatistics.h"
#include "support/dispatch/Dispatch.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/WelcomeModel.h"
#include "ui/qt/CursorBadge.h"
#include "ui/qt/StatisticsWindow.h"
#include "ui/qt/WelcomeWindow.h"

namespace tavix {
namespace {

class UiScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("TAVIX_UI_SCREENSHOT_DIR");
        if (!dir || !*dir) GTEST_SKIP() << "TAVIX_UI_SCREENSHOT_DIR is not set";
        directory = QString::fromLocal8Bit(dir);
        QDir().mkpath(directory);
        uitest::application();
    }

    void save(QWidget* window, const QString& name) {
        QTest::qWait(50);  // layouts settle
        const QString path = directory + "/" + name + ".png";
        ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    QString directory;
};

TEST_F(UiScreenshotTest, WelcomeSteps) {
    struct Shot {
        const char* name;
        std::function<void(WelcomeModel::Values&)> setUp;
    };
    const Shot shots[] = {
        {"welcome-1-intro", [](auto& v) { v.step = 0; }},
        {"welcome-2-access-missing", [](auto& v) { v.step = 1; }},
        {"welcome-2-access-granted",
         [](auto& v) {
             v.step = 1;
             v.accessibility = WelcomeModel::PermissionState::granted;
             v.inputMonitoring = WelcomeModel::PermissionState::requested;
         }},
        {"welcome-3-choices",
         [](auto& v) {
             v.step = 2;
             v.autoSwitchEnabled = true;
             v.showsDiagnosticsDisclosure = true;
             v.diagnosticsEnabled = true;
             v.activationPingEnabled = true;
             v.email = "name@example";
             v.emailPurposes.releases = true;
         }},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        WelcomeModel model;
        WelcomeModel::Values values;
        shot.setUp(values);
        model.publish(values);
        WelcomeWindow window(model);
        window.show();
        save(window.window(), shot.name);
    }
}

TEST_F(UiScreenshotTest, StatisticsWindow) {
    QTemporaryDir logs;
    auto dispatch = makeSimulatedDispatch();
    auto statistics = std::make_shared<SwitchStatistics>(
        *dispatch, SwitchStatistics::Options{logs.path().toStdString(), true});
    statistics->setStatisticsEnabled(true);
    const double start = 1714566896;
    const char* words[][3] = {{"ghbdsn", "привіт", "xkb.ua"},
                              {"the", "еру", ""},
                              {"ntrcn", "текст", "xkb.ua"},
                              {"hello", "руддщ", ""}};
    for (int i = 0; i < 4; ++i) {
        WordAnalysisEvent analysis;
        analysis.timestamp = start + 7 * i;
        analysis.word = words[i][0];
        analysis.currentLayoutID = "xkb.us";
        const bool switched = *words[i][2] != '\0';
        analysis.decision = switched ? SwitchDecision::switched : SwitchDecision::noSwitch;
        if (switched) analysis.targetLayoutID = words[i][2];
        analysis.scoringDetails = {{"en", words[i][0], switched ? 0.4 : 38.2, !switched},
                                   {"uk", words[i][1], switched ? 41.3 : 0.7, switched}};
        statistics->recordWordAnalysis(analysis);
        if (!switched) continue;
        ReplacementEvent replacement;
        replacement.timestamp = analysis.timestamp;
        replacement.wordLength = 6;
        replacement.sourceLayoutID = "xkb.us";
        replacement.targetLayoutID = "xkb.ua";
        replacement.durationMs = 14.2;
        replacement.success = i != 2;
        statistics->recordReplacement(replacement);
    }
    StatisticsWindow window(statistics);
    window.show();
    save(window.window(), "statistics");
}

TEST_F(UiScreenshotTest, Badge) {
    CursorBadge badge({}, {[] { return QPoint(100, 100); }, [](QPoint) { return QRect(); }});
    badge.showLayoutCode("UK");
    QTest::qWait(300);  // faded in
    const QPixmap shot = badge.window()->grab();
    // On a light and on a dark background, as it appears over windows.
    QPixmap canvas(shot.width() * 2 + 60, shot.height() + 20);
    QPainter painter(&canvas);
    painter.fillRect(0, 0, canvas.width() / 2, canvas.height(), QColor(0xf6, 0xf5, 0xf4));
    painter.fillRect(canvas.width() / 2, 0, canvas.width() / 2, canvas.height(),
                     QColor(0x24, 0x24, 0x24));
    painter.drawPixmap(10, 10, shot);
    painter.drawPixmap(canvas.width() / 2 + 10, 10, shot);
    painter.end();
    ASSERT_TRUE(canvas.save(directory + "/badge.png"));
}

}  // namespace
}  // namespace tavix
