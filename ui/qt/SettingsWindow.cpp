#include "ui/qt/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "input/HotkeyMode.h"
#include "input/KeyCombo.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "ui/HotkeyConflicts.h"
#include "ui/qt/ExcludedAppsEditor.h"
#include "ui/qt/SettingsObserver.h"
#include "ui/qt/WordListEditor.h"

// Qt defines `emit` as an empty macro, which would rewrite log::emit.
#pragma push_macro("emit")
#undef emit
#include "support/Log.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

using K = SettingsKeys;

constexpr const char* kSounds[] = {"Tink", "Pop", "Glass", "Ping", "Sosumi", "Morse"};
constexpr const char* kSensitivities[] = {"cautious", "balanced", "aggressive"};
constexpr int kWidth = 520;
constexpr int kMinimumHeight = 480;

// The commands' hotkey rows, in order.
struct CommandHotkeyRow {
    const char* key;
    const char* name;                    // the chooser's object name
    const char* titleKey;                // the row's title
    std::array<const char*, 2> choices;  // offered before Off, as stored
};

constexpr CommandHotkeyRow kCommandHotkeyRows[] = {
    // Pause is on every PC keyboard and used by almost nothing; Ctrl+Alt+Space is for keyboards
    // without it (laptops).
    {K::convertWordHotkey, "convertWord", "settings.convertWord", {"pause", "ctrl+alt+space"}},
    // The word's keys with Shift added, so the pair is easy to remember.
    {K::convertSelectionHotkey,
     "convertSelection",
     "settings.convertSelection",
     {"shift+pause", "ctrl+alt+shift+space"}},
};

QString text(const char* key) {
    return QString::fromStdString(localized(key));
}
QString text(const std::string& key) {
    return QString::fromStdString(localized(key));
}

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// A note under a control, in the desktop's font a little smaller and its placeholder colour.
QLabel* footer(const QString& content, const char* name) {
    auto* label = named(new QLabel(content), name);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

// A switch with its note, the note lined up with the switch's text.
QWidget* switchWithFooter(QCheckBox* box, QLabel* note) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(box);
    const QStyle* style = box->style();
    const int indent = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                       style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    note->setContentsMargins(indent, 0, 0, 0);
    layout->addWidget(note);
    return row;
}

QFormLayout* form(QGroupBox* group) {
    auto* layout = new QFormLayout(group);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return layout;
}

QPushButton* rowButton(const char* name) {
    auto* button = named(new QPushButton, name);
    button->setAutoDefault(false);
    return button;
}

// One label column through all the groups, as if they were one form.
void alignLabelColumns(QWidget* content) {
    std::vector<QWidget*> labels;
    int width = 0;
    for (QFormLayout* layout : content->findChildren<QFormLayout*>()) {
        for (int row = 0; row < layout->rowCount(); ++row) {
            QLayoutItem* item = layout->itemAt(row, QFormLayout::LabelRole);
            if (!item || !item->widget()) continue;
            labels.push_back(item->widget());
            width = std::max(width, item->widget()->sizeHint().width());
        }
    }
    for (QWidget* label : labels) label->setMinimumWidth(width);
}

int uniqueCount(const std::vector<std::string>& values) {
    return static_cast<int>(std::set<std::string>(values.begin(), values.end()).size());
}

int profileCount(const std::string& directory) {
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->path().extension() == ".json" && it->is_regular_file(typeError)) ++count;
    }
    return count;
}

bool desktopIs(const char* name) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop) return false;
    for (const QString& entry : QString(desktop).split(':')) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The desktop's keyboard settings, where it has a tool for them: GNOME's or KDE's, the running
// desktop's first.
std::optional<QStringList> keyboardSettingsCommand() {
    const QStringList gnome = {"gnome-control-center", "keyboard"};
    const QStringList kde = {"systemsettings", "kcm_keyboard"};
    const QStringList kde5 = {"systemsettings5", "kcm_keyboard"};
    std::vector<QStringList> order = {gnome, kde, kde5};
    if (desktopIs("KDE")) order = {kde, kde5, gnome};
    for (const QStringList& command : order) {
        if (!QStandardPaths::findExecutable(command.front()).isEmpty()) return command;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<SettingsWindow::HotkeyChoice>& SettingsWindow::hotkeyChoices() {
    // A Linux keyboard names its keys Ctrl, Alt and Super, not ⌃ ⌥ ⌘; the stored values stay
    // the same everywhere.
    static const std::vector<HotkeyChoice> choices = {
        {"fn", "Fn"},
        {"doubleShift", "Shift Shift"},
        {"control", "Ctrl Ctrl"},
        {"option", "Alt Alt"},
        {"command", "Super Super"},
        {"ctrlSpace", "Ctrl+Space"},
        {"cmdSpace", "Super+Space"},
        {"optCmdSpace", "Alt+Super+Space"},
    };
    return choices;
}

struct SettingsWindow::Parts {
    QWidget* window = nullptr;
    QWidget* content = nullptr;
    QCheckBox* launchAtLogin = nullptr;
    QCheckBox* playSound = nullptr;
    QComboBox* switchSound = nullptr;
    QComboBox* sensitivity = nullptr;
    QComboBox* manualSwitch = nullptr;
    QFormLayout* manualSwitchForm = nullptr;
    QLabel* fnFooter = nullptr;
    QLabel* activeKeyboards = nullptr;
    QPushButton* excludedApps = nullptr;
    QPushButton* learnedWords = nullptr;
    QPushButton* noSwitchWords = nullptr;
    QLabel* version = nullptr;
    QLabel* languages = nullptr;
    QLabel* accessibility = nullptr;
    // The switches that only mirror a setting.
    std::vector<std::pair<const char*, QCheckBox*>> switches;
    std::vector<std::pair<const CommandHotkeyRow*, QComboBox*>> commandHotkeys;
    std::unique_ptr<QtSettingsObserver> observer;
    bool shownBefore = false;  // sized and placed at the first show
};

SettingsWindow::SettingsWindow(SettingsStore& settings, SettingsWindowServices services)
    : settings_(settings), services_(std::move(services)) {}

SettingsWindow::~SettingsWindow() {
    if (!parts_) return;
    parts_->observer.reset();
    delete parts_->window;
}

QWidget* SettingsWindow::window() {
    if (!parts_) build();
    return parts_->window;
}

void SettingsWindow::show() {
    if (!parts_) build();
    const bool first = !parts_->shownBefore;
    parts_->shownBefore = true;
    refreshAll();
    refreshSystemValues();
    QWidget* window = parts_->window;
    if (first) {
        // As tall as the contents, within the screen: a small screen scrolls.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const int wanted = contentHeight();
        const int room = screen ? screen->availableGeometry().height() * 9 / 10 : wanted;
        window->resize(kWidth, std::max(kMinimumHeight, std::min(wanted, room)));
    }
    placeOnPointerScreen(first);
    window->show();
    window->raise();
    window->activateWindow();
}

void SettingsWindow::placeOnPointerScreen(bool always) {
    QWidget* window = parts_->window;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    if (!always && available.contains(window->frameGeometry().center())) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(available.center());
    window->move(frame.topLeft());
}

void SettingsWindow::build() {
    parts_ = std::make_unique<Parts>();
    Parts& p = *parts_;
    p.window = named(new QWidget, "settingsWindow");
    p.window->setWindowTitle(text("settings.title"));
    p.window->setMinimumWidth(420);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    const auto bindSwitch = [this](const char* key, const QString& label, const char* name) {
        auto* box = named(new QCheckBox(label), name);
        QObject::connect(box, &QCheckBox::toggled, parts_->window,
                         [this, key](bool on) { settings_.setBool(key, on); });
        parts_->switches.emplace_back(key, box);
        return box;
    };

    // Start at login and sound.
    {
        auto* group = named(new QGroupBox, "generalGroup");
        QFormLayout* layout = form(group);
        p.launchAtLogin = named(new QCheckBox(text("settings.launchAtLogin")), "launchAtLogin");
        p.launchAtLogin->setEnabled(services_.loginItem != nullptr);
        QObject::connect(p.launchAtLogin, &QCheckBox::toggled, p.window,
                         [this](bool on) { setLaunchAtLogin(on); });
        layout->addRow(p.launchAtLogin);
        p.playSound = bindSwitch(K::playSwitchSound, text("settings.playSound"), "playSound");
        layout->addRow(p.playSound);
        p.switchSound = named(new QComboBox, "switchSound");
        for (const char* sound : kSounds) p.switchSound->addItem(sound, QString(sound));
        QObject::connect(p.switchSound, &QComboBox::activated, p.window, [this](int index) {
            settings_.setString(K::switchSoundName,
                                parts_->switchSound->itemData(index).toString().toStdString());
        });
        QObject::connect(p.playSound, &QCheckBox::toggled, p.switchSound, &QWidget::setEnabled);
        layout->addRow(text("settings.switchSound"), p.switchSound);
        column->addWidget(group);
    }

    // Auto-switching.
    {
        auto* group = named(new QGroupBox, "autoSwitchGroup");
        QFormLayout* layout = form(group);
        layout->addRow(bindSwitch(K::autoSwitchEnabled, text("settings.autoSwitch"), "autoSwitch"));
        p.sensitivity = named(new QComboBox, "sensitivity");
        for (const char* mode : kSensitivities) {
            p.sensitivity->addItem(text(std::string("settings.") + mode), QString(mode));
            p.sensitivity->setItemData(p.sensitivity->count() - 1,
                                       text(std::string("sensitivity.") + mode + ".tooltip"),
                                       Qt::ToolTipRole);
        }
        QObject::connect(p.sensitivity, &QComboBox::activated, p.window, [this](int index) {
            settings_.setString(K::sensitivityMode,
                                parts_->sensitivity->itemData(index).toString().toStdString());
        });
        layout->addRow(text("settings.sensitivity"), p.sensitivity);
        auto* triggers = named(new QWidget, "triggerKeys");
        auto* triggerRow = new QHBoxLayout(triggers);
        triggerRow->setContentsMargins(0, 0, 0, 0);
        // The keys' own names, as printed on them.
        triggerRow->addWidget(bindSwitch(K::triggerTab, "Tab", "triggerTab"));
        triggerRow->addWidget(bindSwitch(K::triggerSpace, "Space", "triggerSpace"));
        triggerRow->addWidget(bindSwitch(K::triggerEnter, "Enter", "triggerEnter"));
        triggerRow->addStretch(1);
        layout->addRow(text("settings.triggerKeys"), triggers);
        layout->addRow(bindSwitch(K::skipAfterManualSwitch, text("settings.skipAfterSwitch"),
                                  "skipAfterSwitch"));
        column->addWidget(group);
    }

    // The layout hotkey and the layouts it cycles through.
    {
        auto* group = named(new QGroupBox, "keyboardGroup");
        QFormLayout* layout = form(group);
        p.manualSwitch = named(new QComboBox, "manualSwitch");
        for (const HotkeyChoice& choice : hotkeyChoices()) {
            p.manualSwitch->addItem(QString::fromUtf8(choice.label), QString(choice.value));
        }
        QObject::connect(p.manualSwitch, &QComboBox::activated, p.window,
                         [this](int index) { chooseHotkey(index); });
        layout->addRow(text("settings.manualSwitch"), p.manualSwitch);
        p.fnFooter = footer(text("settings.fnSecureFooter"), "fnSecureFooter");
        layout->addRow(p.fnFooter);
        p.manualSwitchForm = layout;
        for (const CommandHotkeyRow& row : kCommandHotkeyRows) {
            auto* combo = named(new QComboBox, row.name);
            QObject::connect(
                combo, &QComboBox::activated, p.window,
                [this, &row, combo](int index) { chooseCommandHotkey(row.key, combo, index); });
            layout->addRow(text(row.titleKey), combo);
            p.commandHotkeys.emplace_back(&row, combo);
        }
        p.activeKeyboards = named(new QLabel, "activeKeyboards");
        p.activeKeyboards->setWordWrap(true);
        p.activeKeyboards->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(text("settings.activeKeyboards"), p.activeKeyboards);
        column->addWidget(group);
    }

    // The lists, each edited in a dialog of its own.
    {
        auto* group = named(new QGroupBox, "listsGroup");
        QFormLayout* layout = form(group);
        p.excludedApps = rowButton("excludedApps");
        QObject::connect(p.excludedApps, &QPushButton::clicked, p.window,
                         [this] { openExcludedApps(); });
        layout->addRow(text("settings.excludedApps"), p.excludedApps);
        p.learnedWords = rowButton("learnedWords");
        QObject::connect(p.learnedWords, &QPushButton::clicked, p.window,
                         [this] { openWordList(K::learnedWords, "settings.learnedWords"); });
        layout->addRow(text("settings.learnedWords"), p.learnedWords);
        p.noSwitchWords = rowButton("noSwitchWords");
        QObject::connect(p.noSwitchWords, &QPushButton::clicked, p.window,
                         [this] { openWordList(K::noSwitchWords, "settings.noSwitchWords"); });
        layout->addRow(text("settings.noSwitchWords"), p.noSwitchWords);
        column->addWidget(group);
    }

    // Diagnostics.
    {
        auto* group = named(new QGroupBox, "diagnosticsGroup");
        QFormLayout* layout = form(group);
        const auto addSwitch = [&](const char* key, const char* textKey, const char* footerKey,
                                   const char* name) {
            QCheckBox* box = bindSwitch(key, text(textKey), name);
            layout->addRow(switchWithFooter(
                box, footer(text(footerKey), (std::string(name) + "Footer").c_str())));
        };
        addSwitch(K::diagnosticsEnabled, "settings.diagnostics", "settings.diagnosticsFooter",
                  "diagnostics");
        addSwitch(K::activationPingEnabled, "settings.activationPing", "settings.activationPingWhy",
                  "activationPing");
        addSwitch(K::freezeWatchdogEnabled, "settings.freezeWatchdog",
                  "settings.freezeWatchdogFooter", "freezeWatchdog");
        addSwitch(K::axReplacementEnabled, "settings.axReplacement", "settings.axReplacementFooter",
                  "axReplacement");
        addSwitch(K::autoRelaunchOnFreeze, "settings.autoRelaunch", "settings.autoRelaunchFooter",
                  "autoRelaunch");
        auto* exportButton =
            named(new QPushButton(text("settings.exportDiagnostics")), "exportDiagnostics");
        exportButton->setAutoDefault(false);
        exportButton->setEnabled(static_cast<bool>(services_.exportDiagnostics));
        QObject::connect(exportButton, &QPushButton::clicked, p.window, [this] {
            if (services_.exportDiagnostics) services_.exportDiagnostics();
        });
        auto* exportRow = new QWidget;
        auto* exportLayout = new QVBoxLayout(exportRow);
        exportLayout->setContentsMargins(0, 0, 0, 0);
        exportLayout->setSpacing(2);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(exportButton);
        buttonRow->addStretch(1);
        exportLayout->addLayout(buttonRow);
        exportLayout->addWidget(
            footer(text("settings.exportDiagnosticsHint"), "exportDiagnosticsHint"));
        layout->addRow(exportRow);
        column->addWidget(group);
    }

    // About.
    {
        auto* group = named(new QGroupBox, "aboutGroup");
        QFormLayout* layout = form(group);
        p.version = named(new QLabel, "version");
        p.version->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(text("about.version"), p.version);
        p.languages = named(new QLabel, "languages");
        layout->addRow(text("about.languages"), p.languages);
        p.accessibility = named(new QLabel, "accessibility");
        layout->addRow(text("about.accessibility"), p.accessibility);
        auto* author = named(new QLabel, "author");
        const QString url = kProjectURL;
        author->setText(QString("%1 · <a href=\"%2\">%3</a>")
                            .arg(QString(kAuthor).toHtmlEscaped(), url,
                                 QString(url).remove("https://").toHtmlEscaped()));
        author->setTextFormat(Qt::RichText);
        author->setOpenExternalLinks(true);
        author->setTextInteractionFlags(Qt::TextBrowserInteraction);
        layout->addRow(text("about.author"), author);
        column->addWidget(group);
    }
    column->addStretch(1);
    alignLabelColumns(content);

    auto* scroll = named(new QScrollArea, "scroll");
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(p.window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    p.observer = std::make_unique<QtSettingsObserver>(
        settings_, p.window, [this](const std::string& key) { refresh(key); });
    p.content = content;
    refreshAll();
    refreshSystemValues();
    p.window->resize(kWidth, std::max(kMinimumHeight, contentHeight()));
}

// What the contents need at the window's width (the notes wrap).
int SettingsWindow::contentHeight() const {
    const QWidget* content = parts_->content;
    const int width = kWidth - content->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return content->hasHeightForWidth() ? content->heightForWidth(width)
                                        : content->sizeHint().height();
}

void SettingsWindow::refreshAll() {
    for (const char* key :
         {K::launchAtLogin, K::switchSoundName, K::sensitivityMode, K::hotkeyModifier,
          K::excludedApps, K::learnedWords, K::noSwitchWords}) {
        refresh(key);
    }
    for (const auto& [key, box] : parts_->switches) refresh(key);
    for (const auto& [row, combo] : parts_->commandHotkeys) refresh(row->key);
}

void SettingsWindow::refresh(const std::string& key) {
    Parts& p = *parts_;
    const auto select = [](QComboBox* combo, const QString& value, const QString& fallback) {
        const QSignalBlocker blocker(combo);
        int index = combo->findData(value);
        if (index < 0) index = combo->findData(fallback);
        combo->setCurrentIndex(index);
        combo->setToolTip(combo->itemData(index, Qt::ToolTipRole).toString());
    };
    const auto stored = [this](const char* k) {
        return QString::fromStdString(settings_.stringForKey(k).value_or(""));
    };
    if (key == K::launchAtLogin) {
        const QSignalBlocker blocker(p.launchAtLogin);
        p.launchAtLogin->setChecked(services_.loginItem &&
                                    services_.loginItem->status() == LoginItemStatus::enabled);
    } else if (key == K::switchSoundName) {
        select(p.switchSound, stored(K::switchSoundName), kSounds[0]);
    } else if (key == K::sensitivityMode) {
        select(p.sensitivity, stored(K::sensitivityMode), "balanced");
    } else if (key == K::hotkeyModifier) {
        HotkeyMode mode = hotkeyModeFromSetting(settings_.stringForKey(K::hotkeyModifier));
        if (mode == HotkeyMode::shift) mode = HotkeyMode::doubleShift;
        select(p.manualSwitch, QString::fromUtf8(hotkeyModeRawValue(mode)), "doubleShift");
        p.manualSwitchForm->setRowVisible(p.fnFooter, mode == HotkeyMode::fn);
    } else if (key == K::excludedApps) {
        p.excludedApps->setText(QString::fromStdString(localizedFormat(
            "settings.excludedAppsCount", uniqueCount(settings_.arrayForKey(key)))));
    } else if (key == K::learnedWords || key == K::noSwitchWords) {
        QPushButton* button = key == K::learnedWords ? p.learnedWords : p.noSwitchWords;
        button->setText(QString::fromStdString(
            localizedFormat("settings.wordsCount", uniqueCount(settings_.arrayForKey(key)))));
    }
    for (const auto& [row, combo] : p.commandHotkeys) {
        if (key == row->key) refreshCommandHotkey(row->key, combo, row->choices);
    }
    for (const auto& [switchKey, box] : p.switches) {
        if (key != switchKey) continue;
        const bool on = key == K::axReplacementEnabled ? isAxReplacementEnabled(settings_)
                                                       : settings_.boolForKey(key);
        const QSignalBlocker blocker(box);
        box->setChecked(on);
        if (box == p.playSound) p.switchSound->setEnabled(on);
    }
}

// What the window shows from outside the settings: asked again at every show.
void SettingsWindow::refreshSystemValues() {
    Parts& p = *parts_;
    QStringList layouts;
    if (services_.activeKeyboards) {
        for (const auto& [id, name] : services_.activeKeyboards()) {
            layouts << QString::fromStdString(name.empty() ? id : name);
        }
    }
    p.activeKeyboards->setText(layouts.isEmpty() ? QString("—") : layouts.join('\n'));
    p.version->setText(QString::fromStdString(services_.version));
    p.languages->setText(QString::number(profileCount(services_.profilesDirectory)));
    const bool granted = services_.accessibilityGranted && services_.accessibilityGranted();
    p.accessibility->setText(text(granted ? "about.accessGranted" : "about.accessRequired"));
    refresh(K::launchAtLogin);
}

void SettingsWindow::setLaunchAtLogin(bool on) {
    LoginItemService* item = services_.loginItem;
    if (!item) return;
    std::string error;
    const bool done = on ? item->registerItem(error) : item->unregisterItem(error);
    if (!done) {
        log::error(LogCategory::app, "Launch at login {} failed: {}",
                   on ? "register" : "unregister", error);
    }
    // The setting follows what is registered, not what was asked for.
    const bool enabled = item->status() == LoginItemStatus::enabled;
    settings_.setBool(K::launchAtLogin, enabled);
    const QSignalBlocker blocker(parts_->launchAtLogin);
    parts_->launchAtLogin->setChecked(enabled);
}

void SettingsWindow::chooseHotkey(int index) {
    Parts& p = *parts_;
    const std::string value = p.manualSwitch->itemData(index).toString().toStdString();
    settings_.setString(K::hotkeyModifier, value);
    const std::optional<HotkeyMode> mode = hotkeyModeFromRawValue(value);
    p.manualSwitchForm->setRowVisible(p.fnFooter, mode == HotkeyMode::fn);
    if (!mode || !services_.desktopShortcuts) return;
    if (std::optional<HotkeyConflict> conflict =
            findHotkeyConflict(*mode, services_.desktopShortcuts())) {
        log::info(LogCategory::app, "The hotkey {} is also the desktop's {}", value,
                  conflict->shortcut);
        warnOfConflict(*conflict);
    }
}

void SettingsWindow::refreshCommandHotkey(const char* key, QComboBox* combo,
                                          std::span<const char* const> choices) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const char* value : choices) {
        combo->addItem(QString::fromStdString(keyComboLabel(parseKeyCombo(value).value())),
                       QString(value));
    }
    combo->addItem(text("settings.hotkeyOff"), QString("none"));
    const std::string value = settings_.stringForKey(key).value_or("none");
    const std::optional<KeyCombo> stored = parseKeyCombo(value);
    if (!stored) {
        combo->setCurrentIndex(combo->count() - 1);
        return;
    }
    for (int i = 0; i + 1 < combo->count(); ++i) {
        if (parseKeyCombo(combo->itemData(i).toString().toStdString()) == stored) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // Set with `tavix defaults`: shown as it is, before Off.
    combo->insertItem(combo->count() - 1, QString::fromStdString(keyComboLabel(*stored)),
                      QString::fromStdString(value).toLower().remove(' '));
    combo->setCurrentIndex(combo->count() - 2);
}

void SettingsWindow::chooseCommandHotkey(const char* key, QComboBox* combo, int index) {
    const std::string value = combo->itemData(index).toString().toStdString();
    settings_.setString(key, value);
    const std::optional<KeyCombo> chosen = parseKeyCombo(value);
    if (!chosen) return;
    // Another command on the same chord first: that clash is certain and mended in this window.
    std::vector<CommandHotkey> others;
    for (const CommandHotkeyRow& row : kCommandHotkeyRows) {
        if (std::string_view(row.key) == key) continue;
        others.push_back(
            {row.key, settings_.stringForKey(row.key).value_or("none"), localized(row.titleKey)});
    }
    std::optional<HotkeyConflict> conflict = findCommandHotkeyConflict(*chosen, others);
    if (!conflict && services_.desktopShortcuts) {
        const HotkeyMode layoutHotkey =
            hotkeyModeFromSetting(settings_.stringForKey(K::hotkeyModifier));
        conflict = findKeyComboConflict(*chosen, layoutHotkey, services_.desktopShortcuts());
    }
    if (!conflict) return;
    log::info(LogCategory::app, "The {} {} is also {}", key, value, conflict->shortcut);
    warnOfConflict(*conflict);
}

void SettingsWindow::warnOfConflict(const HotkeyConflict& conflict) {
    const char* message = conflict.tavixCommand ? "settings.comboConflictCommandMessage"
                                                : "settings.comboConflictMessage";
    auto* box = new QMessageBox(QMessageBox::Warning, text("settings.comboConflictTitle"),
                                QString::fromStdString(localizedFormat(message, conflict.action)),
                                QMessageBox::NoButton, parts_->window);
    box->setObjectName("hotkeyConflict");
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (conflict.tavixCommand) {
        // Mended right here: there is nothing of the desktop's to open.
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        box->open();
        return;
    }
    QPushButton* later = box->addButton(text("settings.fnLater"), QMessageBox::RejectRole);
    box->setDefaultButton(later);
    if (std::optional<QStringList> command = keyboardSettingsCommand()) {
        QPushButton* open = box->addButton(text("about.openSettings"), QMessageBox::AcceptRole);
        QObject::connect(open, &QPushButton::clicked, box, [command = *command] {
            QProcess::startDetached(command.front(), command.mid(1));
        });
    }
    box->open();
}

void SettingsWindow::openWordList(const char* key, const char* titleKey) {
    auto* editor = new WordListEditor(settings_, localized(titleKey), key, {}, parts_->window);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor->show();
}

void SettingsWindow::openExcludedApps() {
    ExcludedAppsEditor::Options options;
    options.runningApplications = services_.runningApplications;
    auto* editor = new ExcludedAppsEditor(settings_, std::move(options), parts_->window);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor->show();
}

}  // namespace tavix
