// The welcome window on Qt's offscreen platform over a model whose actions are recorded: each
// control reaches its action, the pages follow the step, and the window keeps asking for fresh
// values while it is open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <string>
#include <vector>

#include "support/Localized.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/WelcomeModel.h"
#include "ui/qt/WelcomeWindow.h"

namespace tavix {
namespace {

using Permission = WelcomeModel::PermissionState;

// A click where a person clicks a check box or radio button: on its label's start, not in the
// middle of the row it stretches over.
void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Whether `root` shows a label reading the text of `key`.
bool showsText(QWidget* root, const char* key) {
    const QString wanted = QString::fromStdString(localized(key));
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == wanted && label->isVisible()) return true;
    return false;
}

class WelcomeWindowTest : public ::testing::Test {
protected:
    WelcomeWindowTest() {
        uitest::application();
        auto& a = model.actions();
        a.onGrantAccessibility = [this] { log.push_back("grantAccessibility"); };
        a.onGrantInputMonitoring = [this] { log.push_back("grantInputMonitoring"); };
        a.onToggleAutoSwitch = [this](bool on) { log.push_back(onOff("autoSwitch", on)); };
        a.onToggleLaunchAtLogin = [this](bool on) { log.push_back(onOff("launchAtLogin", on)); };
        a.onSelectSensitivity = [this](const std::string& mode) {
            log.push_back("sensitivity:" + mode);
        };
        a.onToggleDiagnostics = [this](bool on) { log.push_back(onOff("diagnostics", on)); };
        a.onToggleActivationPing = [this](bool on) { log.push_back(onOff("ping", on)); };
        a.onRefresh = [this] { ++refreshes; };
        a.onFinish = [this] { log.push_back("finish"); };
    }

    static std::string onOff(const std::string& what, bool on) {
        return what + (on ? ":on" : ":off");
    }

    // A window that asks for a refresh every `refreshMs` (by default, never during a test).
    std::unique_ptr<WelcomeWindow> openWindow(int refreshMs = 60'000) {
        auto window = std::make_unique<WelcomeWindow>(model, WelcomeWindow::Options{refreshMs});
        window->onClose = [this] { log.push_back("close"); };
        window->show();
        return window;
    }

    void publishStep(int step) {
        WelcomeModel::Values values = model.values();
        values.step = step;
        model.publish(values);
    }

    template <typename Widget = QAbstractButton>
    Widget* find(WelcomeWindow& window, const char* name) {
        return window.window()->findChild<Widget*>(name);
    }

    WelcomeModel model;
    std::vector<std::string> log;
    int refreshes = 0;
};

TEST_F(WelcomeWindowTest, EachControlCallsItsActionFromItsStep) {
    struct Case {
        const char* name;
        int step;
        const char* control;
        std::vector<std::string> expected;
        std::function<void(WelcomeModel::Values&)> setUp;
    };
    const Case cases[] = {
        {"grant accessibility", 1, "grantAccessibility", {"grantAccessibility"}, {}},
        {"grant input monitoring", 1, "grantInputMonitoring", {"grantInputMonitoring"}, {}},
        {"auto-switch on", 2, "autoSwitch", {"autoSwitch:on"}, {}},
        {"auto-switch off",
         2,
         "autoSwitch",
         {"autoSwitch:off"},
         [](auto& v) { v.autoSwitchEnabled = true; }},
        {"launch at login", 2, "launchAtLogin", {"launchAtLogin:on"}, {}},
        {"cautious", 2, "sensitivity.cautious", {"sensitivity:cautious"}, {}},
        {"aggressive", 2, "sensitivity.aggressive", {"sensitivity:aggressive"}, {}},
        {"diagnostics off",
         2,
         "diagnostics",
         {"diagnostics:off"},
         [](auto& v) {
             v.showsDiagnosticsDisclosure = true;
             v.diagnosticsEnabled = true;
         }},
        {"setup signal off",
         2,
         "activationPing",
         {"ping:off"},
         [](auto& v) { v.activationPingEnabled = true; }},
        {"setup signal on",
         2,
         "activationPing",
         {"ping:on"},
         [](auto& v) { v.activationPingEnabled = false; }},
        {"done finishes and closes", 2, "next", {"finish", "close"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        WelcomeModel::Values values;
        values.step = c.step;
        if (c.setUp) c.setUp(values);
        model.publish(values);
        auto window = openWindow();
        QAbstractButton* control = find(*window, c.control);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        click(control);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(WelcomeWindowTest, TheStepDecidesThePageAndTheButtons) {
    auto window = openWindow();
    QWidget* root = window->window();
    EXPECT_EQ(root->windowTitle().toStdString(), localized("welcome.title"));
    auto next = [&] { click(find(*window, "next")); };

    EXPECT_TRUE(showsText(root, "welcome.step1Title"));
    EXPECT_FALSE(showsText(root, "welcome.step2Title"));
    EXPECT_TRUE(find(*window, "skip")->isVisible());
    EXPECT_FALSE(find(*window, "back")->isEnabled());

    next();
    EXPECT_EQ(model.values().step, 1);
    EXPECT_TRUE(showsText(root, "welcome.step2Title"));
    EXPECT_FALSE(showsText(root, "welcome.step1Title"));
    EXPECT_FALSE(find(*window, "skip")->isVisible());
    EXPECT_EQ(find(*window, "next")->text().toStdString(), localized("welcome.next"));

    click(find(*window, "back"));
    EXPECT_TRUE(showsText(root, "welcome.step1Title"));

    click(find(*window, "skip"));
    EXPECT_EQ(model.values().step, 2);
    EXPECT_TRUE(showsText(root, "welcome.step3Title"));
    EXPECT_EQ(find(*window, "next")->text().toStdString(), localized("welcome.done"));
    EXPECT_TRUE(log.empty());

    // A step published by the application moves the window too.
    publishStep(1);
    EXPECT_TRUE(showsText(root, "welcome.step2Title"));
}

TEST_F(WelcomeWindowTest, PermissionRowsFollowTheirState) {
    struct Case {
        const char* name;
        Permission accessibility;
        Permission inputMonitoring;
        bool accessibilityButton;
        bool inputButton;
        bool inputCommand;
        bool restartNeeded;
    };
    const Case cases[] = {
        {"both missing", Permission::missing, Permission::missing, true, true, true, false},
        {"input requested", Permission::granted, Permission::requested, false, true, false, true},
        {"both granted", Permission::granted, Permission::granted, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WelcomeModel::Values values;
        values.step = 1;
        values.accessibility = c.accessibility;
        values.inputMonitoring = c.inputMonitoring;
        model.publish(values);
        auto window = openWindow();
        QWidget* root = window->window();
        EXPECT_EQ(find(*window, "grantAccessibility")->isVisible(), c.accessibilityButton);
        EXPECT_EQ(find(*window, "grantInputMonitoring")->isVisible(), c.inputButton);
        EXPECT_EQ(find<QLineEdit>(*window, "inputGroupCommand")->isVisible(), c.inputCommand);
        EXPECT_EQ(showsText(root, "welcome.restartNeeded"), c.restartNeeded);
        EXPECT_EQ(showsText(root, "welcome.granted"), !c.accessibilityButton || !c.inputButton);
    }
}

TEST_F(WelcomeWindowTest, ASwitchShowsTheModelsValueAfterItsAction) {
    publishStep(2);
    auto window = openWindow();
    QAbstractButton* autoSwitch = find(*window, "autoSwitch");

    // The application did not take the change: the switch springs back.
    click(autoSwitch);
    EXPECT_FALSE(autoSwitch->isChecked());

    // It took it and published the new value.
    model.actions().onToggleAutoSwitch = [this](bool on) {
        WelcomeModel::Values values = model.values();
        values.autoSwitchEnabled = on;
        model.publish(values);
    };
    click(autoSwitch);
    EXPECT_TRUE(autoSwitch->isChecked());
    EXPECT_TRUE(model.values().autoSwitchEnabled);
}

TEST_F(WelcomeWindowTest, TheSignupFieldsGoToTheModel) {
    publishStep(2);
    auto window = openWindow();
    auto* email = find<QLineEdit>(*window, "email");
    QAction* warning = email->actions().value(0);
    ASSERT_NE(warning, nullptr);

    QTest::keyClicks(email, "name@example");
    EXPECT_EQ(model.values().email, "name@example");
    EXPECT_TRUE(warning->isVisible());
    QTest::keyClicks(email, ".com");
    EXPECT_EQ(model.values().email, "name@example.com");
    EXPECT_FALSE(warning->isVisible());

    click(find(*window, "emailContact"));
    EXPECT_EQ(model.values().emailPurposes,
              (WelcomeModel::EmailPurposes{.releases = false, .bugContact = true}));
    click(find(*window, "emailReleases"));
    EXPECT_EQ(model.values().emailPurposes,
              (WelcomeModel::EmailPurposes{.releases = true, .bugContact = true}));
}

TEST_F(WelcomeWindowTest, ItAsksForFreshValuesWhileOpenOnly) {
    auto window = openWindow(20);
    EXPECT_EQ(refreshes, 1);  // before the first build
    EXPECT_TRUE(uitest::processEventsUntil([&] { return refreshes >= 4; }));

    window->window()->close();
    EXPECT_EQ(log, std::vector<std::string>{"close"});
    const int whenClosed = refreshes;
    QTest::qWait(100);
    EXPECT_EQ(refreshes, whenClosed);

    // Opened again: fresh values at once, and the timer runs again.
    window->show();
    EXPECT_EQ(refreshes, whenClosed + 1);
    EXPECT_TRUE(uitest::processEventsUntil([&] { return refreshes >= whenClosed + 3; }));

    // Gone, the window no longer observes the model.
    window.reset();
    publishStep(2);
}

}  // namespace
}  // namespace tavix
