// Pictures of the settings window and its editors for a person to look at (and the README),
// with sample settings on the style's light palette and on a dark one, saved as PNG files in
// $TAVIX_UI_SCREENSHOT_DIR. Skipped when the variable is not set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/ExcludedAppsEditor.h"
#include "ui/qt/SettingsWindow.h"
#include "ui/qt/WordListEditor.h"

// Qt defines `emit` as an empty macro, which would rewrite log::emit.
#pragma push_macro("emit")
#undef emit
#include "tests/support/TestSupport.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

using K = SettingsKeys;

class LoginItemOn : public LoginItemService {
public:
    LoginItemStatus status() override { return LoginItemStatus::enabled; }
    bool registerItem(std::string&) override { return true; }
    bool unregisterItem(std::string&) override { return true; }
};

class SettingsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("TAVIX_UI_SCREENSHOT_DIR");
        if (!dir || !*dir) GTEST_SKIP() << "TAVIX_UI_SCREENSHOT_DIR is not set";
        directory = QString::fromLocal8Bit(dir);
        QDir().mkpath(directory);
        QApplication& app = uitest::application();
        savedPalette = app.palette();
        app.setPalette(app.style()->standardPalette());
        settings = std::make_unique<SettingsStore>(home / "settings.json");
        registerSettingsDefaults(*settings, ReleaseChannel::beta);
        settings->setArray(K::excludedApps, {"org.gnome.Terminal", "org.keepassxc.KeePassXC"});
        settings->setArray(K::learnedWords, {"git", "kubectl", "привет", "zsh"});
        settings->setArray(K::noSwitchWords, {"ok", "vim"});
        settings->setBool(K::autoSwitchEnabled, true);
        settings->setBool(K::playSwitchSound, true);
        settings->setString(K::switchSoundName, "Pop");
    }
    void TearDown() override {
        if (settings) uitest::application().setPalette(savedPalette);
    }

    void save(QWidget* window, const QString& name) {
        QTest::qWait(50);  // layouts settle
        const QString path = directory + "/" + name + ".png";
        ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    QString directory;
    QPalette savedPalette;
    test::TempDir home;
    std::unique_ptr<SettingsStore> settings;
};

// A dark desktop's colours, as a dark theme hands them to Qt: the window takes whatever the
// palette says, with no colour of its own.
QPalette darkPalette() {
    QPalette dark;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    dark.setColor(QPalette::PlaceholderText, QColor(0xe8, 0xe8, 0xe8, 0x90));
    dark.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    dark.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return dark;
}

TEST_F(SettingsScreenshotTest, SettingsWindowAndEditors) {
    LoginItemOn loginItem;
    test::writeFile(home / "profiles/en.json", "{}");
    test::writeFile(home / "profiles/ru.json", "{}");
    test::writeFile(home / "profiles/uk.json", "{}");
    SettingsWindowServices services;
    services.loginItem = &loginItem;
    services.activeKeyboards = [] {
        return std::vector<std::pair<std::string, std::string>>{{"us", "English (US)"},
                                                                {"ru", "Russian"}};
    };
    services.accessibilityGranted = [] { return true; };
    services.exportDiagnostics = [] {};
    services.profilesDirectory = home / "profiles";
    services.version = "0.1.0-alpha";
    SettingsWindow window(*settings, services);
    window.show();
    save(window.window(), "settings");
    // The whole of it, as the window shows it on a screen tall enough.
    auto* scroll = window.window()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    save(scroll->widget(), "settings-full");

    WordListEditor words(*settings, "Learned words", K::learnedWords, {});
    words.show();
    save(&words, "settings-learned-words");

    ExcludedAppsEditor::Options options;
    options.runningApplications = [] {
        return std::vector<RunningApplication>{{"org.gnome.Terminal", 10, "Terminal"},
                                               {"org.keepassxc.KeePassXC", 11, "KeePassXC"}};
    };
    options.applicationDirectories = {home / "applications"};
    ExcludedAppsEditor apps(*settings, options);
    apps.show();
    save(&apps, "settings-excluded-apps");

    uitest::application().setPalette(darkPalette());
    SettingsWindow dark(*settings, services);
    dark.show();
    save(dark.window()->findChild<QScrollArea*>()->widget(), "settings-full-dark");
}

}  // namespace
}  // namespace tavix
