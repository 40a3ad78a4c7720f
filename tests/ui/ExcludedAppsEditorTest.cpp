// The excluded-apps editor on Qt's offscreen platform: identifiers added by hand, from the
// running applications and from a desktop file; names from the desktop files and the running
// applications; sorting, search, removal and the empty state.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/ExcludedAppsEditor.h"

// Qt defines `emit` as an empty macro, which would rewrite log::emit.
#pragma push_macro("emit")
#undef emit
#include "tests/support/TestSupport.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

using Ids = std::vector<std::string>;
using K = SettingsKeys;

class ExcludedAppsEditorTest : public ::testing::Test {
protected:
    ExcludedAppsEditorTest() : settings(dir / "settings.json") {
        uitest::application();
        registerSettingsDefaults(settings, ReleaseChannel::alpha);
        const std::string app = "[Desktop Entry]\nType=Application\nName=";
        test::writeFile(dir / "apps/org.gnome.gedit.desktop", app + "Text Editor\nIcon=gedit\n");
        test::writeFile(dir / "apps/kde/org.kde.kate.desktop", app + "Kate\n");
        test::writeFile(dir / "apps/alacritty.desktop", app + "Alacritty\n");
    }

    std::unique_ptr<ExcludedAppsEditor> open() {
        ExcludedAppsEditor::Options options;
        options.runningApplications = [this] { return running; };
        options.applicationDirectories = {dir / "apps"};
        options.chooseDesktopFile = [this](QWidget*) { return chosenFile; };
        auto editor = std::make_unique<ExcludedAppsEditor>(settings, options);
        editor->show();
        return editor;
    }

    template <typename T>
    static T* part(ExcludedAppsEditor& editor, const char* name) {
        T* widget = editor.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The list's rows: "Name\nid", or the id alone when no name is known.
    static QStringList shown(ExcludedAppsEditor& editor) {
        QStringList rows;
        auto* list = part<QListWidget>(editor, "apps");
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
        return rows;
    }

    // The running-applications menu as it opens: (text, checked) per entry.
    static std::vector<std::pair<QString, bool>> menuEntries(QMenu* menu) {
        menu->popup(QPoint(0, 0));
        std::vector<std::pair<QString, bool>> entries;
        for (QAction* action : menu->actions())
            entries.emplace_back(action->text(), action->isChecked());
        return entries;
    }

    test::TempDir dir;
    SettingsStore settings;
    std::vector<RunningApplication> running;
    std::optional<std::string> chosenFile;
};

TEST_F(ExcludedAppsEditorTest, AddsAnIdentifierByHandTrimmedAndOnce) {
    auto editor = open();
    auto* entry = part<QLineEdit>(*editor, "entry");
    for (const char* typed :
         {"  org.gnome.gedit  ", "org.gnome.gedit", "   ", "com.example.Tool"}) {
        entry->setText(typed);
        QTest::keyClick(entry, Qt::Key_Return);
    }
    EXPECT_EQ(settings.arrayForKey(K::excludedApps), (Ids{"org.gnome.gedit", "com.example.Tool"}));
    EXPECT_EQ(shown(*editor), (QStringList{"com.example.Tool", "Text Editor\norg.gnome.gedit"}))
        << "sorted by the name shown";
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(ExcludedAppsEditorTest, RunningApplicationsToggleFromTheMenu) {
    running = {{"org.mozilla.firefox", 11, "Firefox"},
               {"org.gnome.gedit", 12, "gedit"},
               {"", 13, "No Identifier"},
               {"org.mozilla.firefox", 14, "Firefox"},
               {"tavix", static_cast<int>(QCoreApplication::applicationPid()), "Tavix"}};
    settings.setArray(K::excludedApps, {"org.gnome.gedit"});
    auto editor = open();
    QMenu* menu = part<QMenu>(*editor, "runningMenu");
    EXPECT_EQ(menuEntries(menu),
              (std::vector<std::pair<QString, bool>>{{"Firefox", false}, {"Text Editor", true}}));

    menu->actions().at(0)->trigger();
    EXPECT_EQ(settings.arrayForKey(K::excludedApps),
              (Ids{"org.gnome.gedit", "org.mozilla.firefox"}));
    EXPECT_EQ(shown(*editor),
              (QStringList{"Firefox\norg.mozilla.firefox", "Text Editor\norg.gnome.gedit"}))
        << "a running application's name serves when no desktop file has one";
    menu->close();
    EXPECT_EQ(menuEntries(menu),
              (std::vector<std::pair<QString, bool>>{{"Firefox", true}, {"Text Editor", true}}));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(settings.arrayForKey(K::excludedApps), (Ids{"org.mozilla.firefox"}));
    menu->close();
}

TEST_F(ExcludedAppsEditorTest, AChosenDesktopFileAddsItsId) {
    auto editor = open();
    auto* browse = part<QPushButton>(*editor, "browse");
    chosenFile = dir / "apps/kde/org.kde.kate.desktop";
    QTest::mouseClick(browse, Qt::LeftButton);
    test::writeFile(dir / "elsewhere/tool.desktop",
                    "[Desktop Entry]\nType=Application\nName=Tool\n");
    chosenFile = dir / "elsewhere/tool.desktop";
    QTest::mouseClick(browse, Qt::LeftButton);
    chosenFile = dir / "elsewhere/notes.txt";
    QTest::mouseClick(browse, Qt::LeftButton);
    chosenFile.reset();  // cancelled
    QTest::mouseClick(browse, Qt::LeftButton);

    EXPECT_EQ(settings.arrayForKey(K::excludedApps), (Ids{"kde-org.kde.kate", "tool"}));
    EXPECT_EQ(shown(*editor), (QStringList{"Kate\nkde-org.kde.kate", "Tool\ntool"}));
}

TEST_F(ExcludedAppsEditorTest, SearchesNameOrIdAndRemovesTheSelected) {
    settings.setArray(K::excludedApps, {"org.gnome.gedit", "alacritty", "org.kde.unknown"});
    auto editor = open();
    auto* search = part<QLineEdit>(*editor, "search");
    search->setText("EDIT");
    EXPECT_EQ(shown(*editor), (QStringList{"Text Editor\norg.gnome.gedit"}));
    search->setText("kde");
    EXPECT_EQ(shown(*editor), (QStringList{"org.kde.unknown"}));
    search->clear();
    EXPECT_EQ(shown(*editor), (QStringList{"Alacritty\nalacritty", "org.kde.unknown",
                                           "Text Editor\norg.gnome.gedit"}));

    part<QListWidget>(*editor, "apps")->item(0)->setSelected(true);
    QTest::mouseClick(part<QPushButton>(*editor, "remove"), Qt::LeftButton);
    EXPECT_EQ(settings.arrayForKey(K::excludedApps), (Ids{"org.gnome.gedit", "org.kde.unknown"}));
}

TEST_F(ExcludedAppsEditorTest, SaysSoWhenNothingIsExcluded) {
    auto editor = open();
    EXPECT_TRUE(part<QLabel>(*editor, "empty")->isVisible());
    EXPECT_FALSE(part<QListWidget>(*editor, "apps")->isVisible());
    settings.setArray(K::excludedApps, {"alacritty"});  // elsewhere
    EXPECT_TRUE(uitest::processEventsUntil(
        [&] { return part<QListWidget>(*editor, "apps")->isVisible(); }));
    EXPECT_FALSE(part<QLabel>(*editor, "empty")->isVisible());
}

}  // namespace
}  // namespace tavix
