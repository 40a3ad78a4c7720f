// The tray icon's drawing and the quick settings popover: what they show for the model's values
// and which of the model's actions each control calls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Localized.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/QuickSettingsModel.h"
#include "ui/qt/QuickSettingsPopover.h"
#include "ui/qt/TrayStatusItem.h"

namespace tavix {
namespace {

using Health = QuickSettingsModel::Health;

QuickSettingsModel::Values sampleValues() {
    QuickSettingsModel::Values values;
    values.currentLayoutName = "Russian";
    values.currentLayoutCode = "RU";
    values.layouts = {{"us", "English (US)", "EN", false}, {"ru", "Russian", "RU", true}};
    values.autoSwitchEnabled = true;
    values.sensitivity = "balanced";
    values.hotkeyHint = localized("hotkey.doubleShift");
    values.sessionReplacements = 12;
    values.showCursorIndicator = true;
    values.frontAppName = "Text Editor";
    values.recentReplacedWord = "ghbdtn";
    return values;
}

QPushButton* buttonWithText(QWidget& root, const QString& text) {
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == text) return button;
    }
    return nullptr;
}

bool hasLabel(QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) return true;
    }
    return false;
}

void saveScreenshot(QWidget& widget, const char* name) {
    const char* directory = std::getenv("TAVIX_UI_SCREENSHOT_DIR");
    if (!directory || !*directory) return;
    widget.grab().save(QString(directory) + "/" + name + ".png");
}

TEST(TrayIconTest, TheCodeIsDrawnWithItsMarksAtEverySize) {
    uitest::application();
    for (int size : {16, 22, 32}) {
        SCOPED_TRACE(size);
        const QImage plain = TrayStatusItem::iconPixmap("EN", size).toImage();
        const QImage paused = TrayStatusItem::iconPixmap("⏸EN", size).toImage();
        const QImage warning = TrayStatusItem::iconPixmap("⚠️EN", size).toImage();
        EXPECT_EQ(plain.size(), QSize(size, size));
        // Something is drawn, and the marks change the picture.
        EXPECT_NE(plain, QImage(plain.size(), plain.format()));
        EXPECT_NE(plain, paused);
        EXPECT_NE(plain, warning);
        EXPECT_NE(paused, warning);
        EXPECT_NE(plain, TrayStatusItem::iconPixmap("RU", size).toImage());
    }
    // Crisp on a 2× display: drawn at twice the pixels, not scaled up.
    const QPixmap doubled = TrayStatusItem::iconPixmap("EN", 22, 2.0);
    EXPECT_EQ(doubled.size(), QSize(44, 44));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
}

TEST(QuickSettingsPopoverTest, ControlsCallTheirActions) {
    uitest::application();
    QuickSettingsModel model;
    std::vector<std::string> calls;
    auto& actions = model.actions();
    actions.onToggleAutoSwitch = [&](bool on) { calls.push_back(on ? "auto:on" : "auto:off"); };
    actions.onSelectSensitivity = [&](const std::string& mode) { calls.push_back("sens:" + mode); };
    actions.onSwitchLayout = [&](const std::string& id) { calls.push_back("layout:" + id); };
    actions.onCycleLayout = [&] { calls.push_back("cycle"); };
    actions.onPause = [&](int minutes) { calls.push_back("pause:" + std::to_string(minutes)); };
    actions.onDontSwitchRecentWord = [&] { calls.push_back("dont"); };
    actions.onOpenStatistics = [&] { calls.push_back("stats"); };
    actions.onOpenSettings = [&] { calls.push_back("settings"); };
    actions.onQuit = [&] { calls.push_back("quit"); };
    model.publish(sampleValues());
    QuickSettingsPopover popover(model);
    popover.showNear(QRect(), QPoint(400, 10));
    saveScreenshot(popover, "popover");

    QTest::mouseClick(buttonWithText(popover, "EN"), Qt::LeftButton);
    QTest::mouseClick(buttonWithText(popover, QString::fromStdString(localized("menu.aggressive"))),
                      Qt::LeftButton);
    QTest::mouseClick(
        buttonWithText(popover, QString::fromStdString(localizedFormat("quick.hour", 1))),
        Qt::LeftButton);
    QTest::mouseClick(buttonWithText(popover, QString::fromStdString(localizedFormat(
                                                  "quick.dontSwitchWord", "ghbdtn"))),
                      Qt::LeftButton);
    QTest::mouseClick(buttonWithText(popover, QString::fromStdString(localized("menu.settings"))),
                      Qt::LeftButton);
    QTest::mouseClick(buttonWithText(popover, QString::fromStdString(localized("menu.quit"))),
                      Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout:us", "sens:aggressive", "pause:60", "dont",
                                               "settings", "quit"}));
    // The first switch in the popover is automatic correction.
    calls.clear();
    popover.findChildren<QCheckBox*>().front()->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"auto:off"}));
}

TEST(QuickSettingsPopoverTest, WhatItShowsFollowsTheModel) {
    uitest::application();
    QuickSettingsModel model;
    QuickSettingsModel::Values values = sampleValues();
    model.publish(values);
    QuickSettingsPopover popover(model);
    popover.showNear(QRect(), QPoint(400, 10));
    EXPECT_TRUE(hasLabel(popover, "Russian"));
    EXPECT_FALSE(hasLabel(popover, QString::fromStdString(localized("health.noPermission"))));

    struct Case {
        Health health;
        const char* text;
        std::vector<const char*> buttons;
    };
    const Case cases[] = {
        {Health::accessibilityDenied, "health.noPermission", {"about.openSettings"}},
        {Health::tapUnavailable, "health.tapUnavailable", {}},
        {Health::tapPaused,
         "status.tapAutoPaused",
         {"health.resumeMonitor", "health.relaunch", "settings.exportDiagnostics"}},
        {Health::tapLatched,
         "status.tapLatched",
         {"health.resumeMonitor", "health.relaunch", "settings.exportDiagnostics"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        values.health = c.health;
        model.publish(values);
        EXPECT_TRUE(hasLabel(popover, QString::fromStdString(localized(c.text))));
        for (const char* button : c.buttons) {
            EXPECT_NE(buttonWithText(popover, QString::fromStdString(localized(button))), nullptr)
                << button;
        }
    }
    saveScreenshot(popover, "popover-paused-tap");

    // Paused: the time left and Resume instead of the pause choices.
    values.health = Health::ok;
    values.isPaused = true;
    values.pauseRemaining = localizedFormat("menu.pausedMinLeft", 12);
    model.publish(values);
    EXPECT_TRUE(hasLabel(popover, QString::fromStdString(*values.pauseRemaining)));
    EXPECT_NE(buttonWithText(popover, QString::fromStdString(localized("menu.resume"))), nullptr);
    EXPECT_EQ(buttonWithText(popover, QString::fromStdString(localizedFormat("quick.min", 5))),
              nullptr);

    // Correction off: the pause choices cannot be used.
    values.isPaused = false;
    values.pauseRemaining.reset();
    values.autoSwitchEnabled = false;
    model.publish(values);
    QPushButton* fiveMinutes =
        buttonWithText(popover, QString::fromStdString(localizedFormat("quick.min", 5)));
    ASSERT_NE(fiveMinutes, nullptr);
    EXPECT_FALSE(fiveMinutes->isEnabled());
}

TEST(QuickSettingsPopoverTest, HidingItTellsTheItem) {
    uitest::application();
    QuickSettingsModel model;
    model.publish(sampleValues());
    QuickSettingsPopover popover(model);
    int hidden = 0;
    popover.onHidden = [&] { ++hidden; };
    popover.showNear(QRect(100, 0, 24, 24), QPoint());
    popover.hide();
    EXPECT_EQ(hidden, 1);
}

}  // namespace
}  // namespace tavix
