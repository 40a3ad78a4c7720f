// The settings window on Qt's offscreen platform over a settings file of its own: each control
// writes its setting and follows changes made elsewhere (from any thread), launch at login shows
// what is really registered, choosing a hotkey the desktop uses brings up the warning, and the
// rows and About show what the services say.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/support/CaseNames.h"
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
using test::caseName;
using test::PrintTo;

QString text(const char* key) {
    return QString::fromStdString(localized(key));
}

// A login item that registers and unregisters, or fails with `failure`.
class FakeLoginItem : public LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    std::optional<std::string> failure;

    LoginItemStatus status() override { return current; }
    bool registerItem(std::string& error) override {
        return change(LoginItemStatus::enabled, error);
    }
    bool unregisterItem(std::string& error) override {
        return change(LoginItemStatus::notRegistered, error);
    }

private:
    bool change(LoginItemStatus target, std::string& error) {
        if (failure) {
            error = *failure;
            return false;
        }
        current = target;
        return true;
    }
};

class SettingsWindowFixture {
protected:
    SettingsWindowFixture() : settings(dir / "settings.json") {
        uitest::application();
        registerSettingsDefaults(settings, ReleaseChannel::alpha);
    }

    SettingsWindow& open() {
        window = std::make_unique<SettingsWindow>(settings, services);
        window->show();
        return *window;
    }

    template <typename T>
    T* part(const char* name) {
        T* widget = window->window()->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A person's click on a check box: on its box, not in the middle of its row.
    static void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // A person's choice in a picker: the item becomes current and the picker says it was chosen.
    static void choose(QComboBox* combo, const QString& value) {
        const int index = combo->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        combo->setCurrentIndex(index);
        combo->activated(index);
    }

    // A write by another thread (the file watcher's, for a change by another process).
    template <typename Write>
    static void elsewhere(Write write) {
        std::thread(write).join();
    }

    test::TempDir dir;
    SettingsStore settings;
    SettingsWindowServices services;
    std::unique_ptr<SettingsWindow> window;
};

// ---- Switches -------------------------------------------------------------------------------

struct SwitchCase {
    const char* name;  // the control's object name
    const char* key;
};

const SwitchCase kSwitches[] = {
    {"playSound", K::playSwitchSound},
    {"autoSwitch", K::autoSwitchEnabled},
    {"triggerTab", K::triggerTab},
    {"triggerSpace", K::triggerSpace},
    {"triggerEnter", K::triggerEnter},
    {"skipAfterSwitch", K::skipAfterManualSwitch},
    {"diagnostics", K::diagnosticsEnabled},
    {"activationPing", K::activationPingEnabled},
    {"freezeWatchdog", K::freezeWatchdogEnabled},
    {"axReplacement", K::axReplacementEnabled},
    {"autoRelaunch", K::autoRelaunchOnFreeze},
};

class SettingsWindowSwitchTest : public SettingsWindowFixture,
                                 public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SettingsWindowSwitchTest, WritesItsSettingAndFollowsChangesElsewhere) {
    const SwitchCase& c = GetParam();
    settings.setBool(c.key, false);
    open();
    auto* box = part<QCheckBox>(c.name);
    ASSERT_FALSE(box->isChecked());
    click(box);
    EXPECT_TRUE(settings.boolForKey(c.key));
    click(box);
    EXPECT_FALSE(settings.boolForKey(c.key));
    EXPECT_TRUE(settings.hasStoredValue(c.key));

    elsewhere([&] { settings.setBool(c.key, true); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return box->isChecked(); }));
    elsewhere([&] { settings.setBool(c.key, false); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return !box->isChecked(); }));
    EXPECT_FALSE(settings.boolForKey(c.key)) << "showing a change must not write it back";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWindowSwitchTest, ::testing::ValuesIn(kSwitches),
                         caseName<SwitchCase>);

class SettingsWindowTest : public SettingsWindowFixture, public ::testing::Test {};

TEST_F(SettingsWindowTest, EditingInPlaceIsOnWhenNeverSet) {
    ASSERT_FALSE(settings.hasStoredValue(K::axReplacementEnabled));
    open();
    EXPECT_TRUE(part<QCheckBox>("axReplacement")->isChecked());
}

TEST_F(SettingsWindowTest, TheSoundPickerFollowsTheSoundSwitch) {
    settings.setBool(K::playSwitchSound, false);
    open();
    EXPECT_FALSE(part<QComboBox>("switchSound")->isEnabled());
    click(part<QCheckBox>("playSound"));
    EXPECT_TRUE(part<QComboBox>("switchSound")->isEnabled());
}

// ---- Pickers --------------------------------------------------------------------------------

struct PickerCase {
    const char* name;  // the control's object name
    const char* key;
    const char* chosen;     // what the user picks
    const char* elsewhere;  // what another process stores
    const char* unknown;    // a stored value the picker does not offer
    const char* shownForUnknown;
};

const PickerCase kPickers[] = {
    {"switchSound", K::switchSoundName, "Glass", "Morse", "Nope", "Tink"},
    {"sensitivity", K::sensitivityMode, "aggressive", "cautious", "reckless", "balanced"},
    {"manualSwitch", K::hotkeyModifier, "ctrlSpace", "optCmdSpace", "shift", "doubleShift"},
};

class SettingsWindowPickerTest : public SettingsWindowFixture,
                                 public ::testing::TestWithParam<PickerCase> {};

TEST_P(SettingsWindowPickerTest, WritesTheChoiceAndFollowsChangesElsewhere) {
    const PickerCase& c = GetParam();
    open();
    auto* combo = part<QComboBox>(c.name);
    choose(combo, c.chosen);
    EXPECT_EQ(settings.stringForKey(c.key), c.chosen);

    elsewhere([&] { settings.setString(c.key, c.elsewhere); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return combo->currentData() == c.elsewhere; }));
    elsewhere([&] { settings.setString(c.key, c.unknown); });
    EXPECT_TRUE(
        uitest::processEventsUntil([&] { return combo->currentData() == c.shownForUnknown; }));
    EXPECT_EQ(settings.stringForKey(c.key), c.unknown) << "showing a value must not write it";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWindowPickerTest, ::testing::ValuesIn(kPickers),
                         caseName<PickerCase>);

TEST_F(SettingsWindowTest, SensitivityChoicesExplainThemselves) {
    open();
    auto* combo = part<QComboBox>("sensitivity");
    ASSERT_EQ(combo->count(), 3);
    const char* modes[] = {"cautious", "balanced", "aggressive"};
    for (int i = 0; i < 3; ++i) {
        const std::string mode = modes[i];
        EXPECT_EQ(combo->itemData(i), QString::fromStdString(mode));
        EXPECT_EQ(combo->itemText(i), QString::fromStdString(localized("settings." + mode)));
        EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole),
                  QString::fromStdString(localized("sensitivity." + mode + ".tooltip")));
    }
}

TEST_F(SettingsWindowTest, HotkeyChoicesKeepTheStoredValuesAndNamePcKeys) {
    open();
    auto* combo = part<QComboBox>("manualSwitch");
    QStringList values;
    for (int i = 0; i < combo->count(); ++i) {
        values << combo->itemData(i).toString();
        for (const char* macSymbol : {"⌘", "⌥", "⌃", "⇧"}) {
            EXPECT_FALSE(combo->itemText(i).contains(QString::fromUtf8(macSymbol)))
                << combo->itemText(i).toStdString();
        }
    }
    EXPECT_EQ(values, (QStringList{"fn", "doubleShift", "control", "option", "command", "ctrlSpace",
                                   "cmdSpace", "optCmdSpace"}));
}

TEST_F(SettingsWindowTest, TheFnNoteShowsOnlyWithFn) {
    open();
    auto* note = part<QLabel>("fnSecureFooter");
    EXPECT_EQ(note->text(), text("settings.fnSecureFooter"));
    EXPECT_FALSE(note->isVisible());
    choose(part<QComboBox>("manualSwitch"), "fn");
    EXPECT_TRUE(note->isVisible());
    elsewhere([&] { settings.setString(K::hotkeyModifier, "command"); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return !note->isVisible(); }));
}

TEST_F(SettingsWindowTest, AHotkeyTheDesktopUsesBringsUpTheWarning) {
    int reads = 0;
    services.desktopShortcuts = [&] {
        ++reads;
        DesktopShortcuts shortcuts;
        shortcuts.xkbOptions = {"grp:win_space_toggle"};
        return shortcuts;
    };
    open();
    const auto warning = [&] {
        return window->window()->findChild<QMessageBox*>("hotkeyConflict");
    };
    choose(part<QComboBox>("manualSwitch"), "doubleShift");
    EXPECT_EQ(warning(), nullptr);
    choose(part<QComboBox>("manualSwitch"), "cmdSpace");
    EXPECT_EQ(reads, 2) << "the shortcuts are read at each choice";
    EXPECT_EQ(settings.stringForKey(K::hotkeyModifier), "cmdSpace") << "the choice stands";

    QMessageBox* box = warning();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), text("settings.comboConflictTitle"));
    EXPECT_EQ(box->text().toStdString(),
              localizedFormat("settings.comboConflictMessage",
                              localized("settings.conflictActionInput")));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    EXPECT_TRUE(buttons.contains(text("settings.fnLater")));
    box->close();
    EXPECT_TRUE(uitest::processEventsUntil([&] { return warning() == nullptr; }));
}

// The conversion hotkey: its choices, one set elsewhere shown as it is, and a chord the desktop
// uses warned of.
TEST_F(SettingsWindowTest, TheConversionHotkeyIsChosenAndItsClashWarnedOf) {
    services.desktopShortcuts = [] {
        DesktopShortcuts shortcuts;
        shortcuts.gnomeInputSourceSwitch = {"<Control><Alt>space"};
        return shortcuts;
    };
    open();
    auto* combo = part<QComboBox>("convertWord");
    EXPECT_EQ(combo->currentData().toString(), "pause");
    choose(combo, "none");
    EXPECT_EQ(settings.stringForKey(K::convertWordHotkey), "none");
    EXPECT_EQ(combo->currentText(), text("settings.hotkeyOff"));
    EXPECT_EQ(window->window()->findChild<QMessageBox*>("hotkeyConflict"), nullptr);

    choose(combo, "ctrl+alt+space");
    EXPECT_EQ(settings.stringForKey(K::convertWordHotkey), "ctrl+alt+space");
    QMessageBox* box = window->window()->findChild<QMessageBox*>("hotkeyConflict");
    ASSERT_NE(box, nullptr);
    box->close();

    elsewhere([&] { settings.setString(K::convertWordHotkey, "Super+F9"); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return combo->currentText() == "Super+F9"; }));
    EXPECT_EQ(combo->count(), 4);
}

// ---- Command hotkeys ------------------------------------------------------------------------

struct CommandHotkeyCase {
    const char* name;  // the chooser's object name
    const char* key;
    const char* titleKey;
    QStringList values;        // offered, in order, Off last
    QStringList labels;        // before Off
    const char* sameAsSecond;  // the second choice written another way
};

const CommandHotkeyCase kCommandHotkeys[] = {
    {"convertWord",
     K::convertWordHotkey,
     "settings.convertWord",
     {"pause", "ctrl+alt+space", "none"},
     {"Pause", "Ctrl+Alt+Space"},
     "Alt+Ctrl+Space"},
    {"convertSelection",
     K::convertSelectionHotkey,
     "settings.convertSelection",
     {"shift+pause", "ctrl+alt+shift+space", "none"},
     {"Shift+Pause", "Ctrl+Alt+Shift+Space"},
     "shift+ctrl+alt+space"},
};

class SettingsWindowCommandHotkeyTest : public SettingsWindowFixture,
                                        public ::testing::TestWithParam<CommandHotkeyCase> {};

// Each choice stored as offered, Off included; a combination set elsewhere shown as it is, and
// one that is a choice written another way shown as that choice.
TEST_P(SettingsWindowCommandHotkeyTest, OffersItsChoicesAndShowsOneSetElsewhere) {
    const CommandHotkeyCase& c = GetParam();
    open();
    auto* combo = part<QComboBox>(c.name);
    auto* form = qobject_cast<QFormLayout*>(combo->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    auto* title = qobject_cast<QLabel*>(form->labelForField(combo));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), text(c.titleKey));
    QStringList values;
    QStringList labels;
    for (int i = 0; i < combo->count(); ++i) {
        values << combo->itemData(i).toString();
        labels << combo->itemText(i);
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(labels, QStringList(c.labels) << text("settings.hotkeyOff"));
    EXPECT_EQ(combo->currentData(), c.values.front()) << "the default";
    for (const QString& value : c.values) {
        choose(combo, value);
        EXPECT_EQ(settings.stringForKey(c.key), value.toStdString());
    }
    EXPECT_EQ(combo->currentText(), text("settings.hotkeyOff"));

    elsewhere([&] { settings.setString(c.key, "Super+F9"); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return combo->currentText() == "Super+F9"; }));
    EXPECT_EQ(combo->currentData(), "super+f9");
    EXPECT_EQ(combo->count(), c.values.size() + 1);
    elsewhere([&] { settings.setString(c.key, c.sameAsSecond); });
    EXPECT_TRUE(uitest::processEventsUntil([&] { return combo->currentData() == c.values.at(1); }));
    EXPECT_EQ(combo->count(), c.values.size());
    EXPECT_EQ(settings.stringForKey(c.key), c.sameAsSecond) << "showing a value must not write it";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWindowCommandHotkeyTest,
                         ::testing::ValuesIn(kCommandHotkeys), caseName<CommandHotkeyCase>);

TEST_F(SettingsWindowTest, TheSelectionRowFollowsTheWordRow) {
    open();
    auto* word = part<QComboBox>("convertWord");
    auto* selection = part<QComboBox>("convertSelection");
    ASSERT_EQ(word->parentWidget(), selection->parentWidget());
    auto* form = qobject_cast<QFormLayout*>(word->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    int wordRow = -1;
    int selectionRow = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(word, &wordRow, &role);
    form->getWidgetPosition(selection, &selectionRow, &role);
    EXPECT_EQ(selectionRow, wordRow + 1);
}

// One press runs one command: choosing for either hotkey the other's chord (however written)
// brings up the warning naming the other, which is mended here, so it offers nothing to open.
// The desktop's shortcuts are not needed for that.
TEST_F(SettingsWindowTest, TheTwoConversionHotkeysMayNotShareAChord) {
    struct Case {
        const char* chooser;
        const char* key;
        const char* otherKey;
        const char* otherValue;  // stored before the window opens
        const char* chosen;
        const char* otherTitleKey;
    };
    const Case cases[] = {
        {"convertSelection", K::convertSelectionHotkey, K::convertWordHotkey,
         "Ctrl+Alt+Shift+Space", "ctrl+alt+shift+space", "settings.convertWord"},
        {"convertWord", K::convertWordHotkey, K::convertSelectionHotkey, "alt+ctrl+space",
         "ctrl+alt+space", "settings.convertSelection"},
    };
    const auto warning = [&] {
        return window->window()->findChild<QMessageBox*>("hotkeyConflict");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chooser);
        settings.setString(c.key, "none");
        settings.setString(c.otherKey, c.otherValue);
        open();
        choose(part<QComboBox>(c.chooser), c.chosen);
        EXPECT_EQ(settings.stringForKey(c.key), c.chosen) << "the choice stands";

        QMessageBox* box = warning();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowTitle(), text("settings.comboConflictTitle"));
        EXPECT_EQ(box->text().toStdString(), localizedFormat("settings.comboConflictCommandMessage",
                                                             localized(c.otherTitleKey)));
        EXPECT_EQ(box->buttons().size(), 1);
        box->close();
        EXPECT_TRUE(uitest::processEventsUntil([&] { return warning() == nullptr; }));
    }
}

// ---- Launch at login ------------------------------------------------------------------------

TEST_F(SettingsWindowTest, LaunchAtLoginRegistersAndStoresTheRealState) {
    FakeLoginItem item;
    services.loginItem = &item;
    open();
    auto* box = part<QCheckBox>("launchAtLogin");
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    click(box);
    EXPECT_EQ(item.current, LoginItemStatus::enabled);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(settings.boolForKey(K::launchAtLogin));
    click(box);
    EXPECT_EQ(item.current, LoginItemStatus::notRegistered);
    EXPECT_FALSE(settings.boolForKey(K::launchAtLogin));
}

TEST_F(SettingsWindowTest, AFailedRegistrationIsLoggedAndLeavesTheSwitchOff) {
    FakeLoginItem item;
    item.failure = "no autostart directory";
    services.loginItem = &item;
    test::LogCapture log;
    open();
    auto* box = part<QCheckBox>("launchAtLogin");
    click(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(settings.boolForKey(K::launchAtLogin)) << "a failure is no success";
    EXPECT_TRUE(
        log.contains(LogLevel::error, "Launch at login register failed: no autostart directory"));
    for (const test::CapturedMessage& message : log.messages()) {
        if (message.text.find("Launch at login") != std::string::npos) {
            EXPECT_EQ(message.category, LogCategory::app);
        }
    }
}

TEST_F(SettingsWindowTest, AFailedUnregistrationIsLoggedAndLeavesTheSwitchOn) {
    FakeLoginItem item;
    item.current = LoginItemStatus::enabled;
    services.loginItem = &item;
    test::LogCapture log;
    open();
    auto* box = part<QCheckBox>("launchAtLogin");
    ASSERT_TRUE(box->isChecked()) << "the switch shows what is registered";
    item.failure = "read-only file system";
    click(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(settings.boolForKey(K::launchAtLogin));
    EXPECT_TRUE(
        log.contains(LogLevel::error, "Launch at login unregister failed: read-only file system"));
}

TEST_F(SettingsWindowTest, WithoutALoginItemTheSwitchIsDisabled) {
    open();
    EXPECT_FALSE(part<QCheckBox>("launchAtLogin")->isEnabled());
}

// ---- Rows and About -------------------------------------------------------------------------

TEST_F(SettingsWindowTest, ListRowsCountAndOpenTheirEditors) {
    settings.setArray(K::excludedApps, {"a", "b"});
    settings.setArray(K::learnedWords, {"one", "two", "three"});
    open();
    auto* excluded = part<QPushButton>("excludedApps");
    auto* learned = part<QPushButton>("learnedWords");
    auto* noSwitch = part<QPushButton>("noSwitchWords");
    EXPECT_EQ(excluded->text().toStdString(), localizedFormat("settings.excludedAppsCount", 2));
    EXPECT_EQ(learned->text().toStdString(), localizedFormat("settings.wordsCount", 3));
    EXPECT_EQ(noSwitch->text().toStdString(), localizedFormat("settings.wordsCount", 0));
    elsewhere([&] { settings.setArray(K::noSwitchWords, {"x"}); });
    EXPECT_TRUE(uitest::processEventsUntil([&] {
        return noSwitch->text().toStdString() == localizedFormat("settings.wordsCount", 1);
    }));

    for (QPushButton* row : {learned, noSwitch}) {
        QTest::mouseClick(row, Qt::LeftButton);
        auto* editor = window->window()->findChild<WordListEditor*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->key(), row == learned ? K::learnedWords : K::noSwitchWords);
        editor->close();
        EXPECT_TRUE(uitest::processEventsUntil([&] {
            return window->window()->findChild<WordListEditor*>() == nullptr;
        })) << "a closed editor goes";
    }
    QTest::mouseClick(excluded, Qt::LeftButton);
    auto* apps = window->window()->findChild<ExcludedAppsEditor*>();
    ASSERT_NE(apps, nullptr);
    EXPECT_TRUE(apps->isVisible());
    apps->close();
}

TEST_F(SettingsWindowTest, AboutAndLayoutsShowWhatTheServicesSay) {
    test::writeFile(dir / "profiles/en.json", "{}");
    test::writeFile(dir / "profiles/ru.json", "{}");
    test::writeFile(dir / "profiles/README.txt", "");
    services.profilesDirectory = dir / "profiles";
    services.version = "1.2.3-beta";
    bool granted = false;
    services.accessibilityGranted = [&] { return granted; };
    services.activeKeyboards = [] {
        return std::vector<std::pair<std::string, std::string>>{{"us", "English (US)"},
                                                                {"ru", "Russian"}};
    };
    int exports = 0;
    services.exportDiagnostics = [&] { ++exports; };
    SettingsWindow& shown = open();

    EXPECT_EQ(part<QLabel>("version")->text(), "1.2.3-beta");
    EXPECT_EQ(part<QLabel>("languages")->text(), "2");
    EXPECT_EQ(part<QLabel>("accessibility")->text(), text("about.accessRequired"));
    EXPECT_EQ(part<QLabel>("activeKeyboards")->text(), "English (US)\nRussian");
    EXPECT_TRUE(part<QLabel>("author")->text().contains(SettingsWindow::kAuthor));
    EXPECT_TRUE(part<QLabel>("author")->text().contains(
        QString("href=\"%1\"").arg(SettingsWindow::kProjectURL)));
    QTest::mouseClick(part<QPushButton>("exportDiagnostics"), Qt::LeftButton);
    EXPECT_EQ(exports, 1);

    granted = true;
    QWidget* before = shown.window();
    shown.show();  // asks again
    EXPECT_EQ(shown.window(), before);
    EXPECT_EQ(part<QLabel>("accessibility")->text(), text("about.accessGranted"));
    EXPECT_EQ(before->windowTitle(), text("settings.title"));
}

TEST_F(SettingsWindowTest, WithoutAnExporterTheButtonIsDisabled) {
    open();
    EXPECT_FALSE(part<QPushButton>("exportDiagnostics")->isEnabled());
}

}  // namespace
}  // namespace tavix
