#include "ui/qt/ExcludedAppsEditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "ui/qt/SettingsObserver.h"

namespace tavix {
namespace {

constexpr int kIdRole = Qt::UserRole;

QString text(const char* key) {
    return QString::fromStdString(localized(key));
}

QPushButton* button(const char* key, const char* name) {
    auto* b = new QPushButton(text(key));
    b->setObjectName(name);
    // Return in the identifier field adds it; it must not also press a button and close.
    b->setAutoDefault(false);
    return b;
}

QIcon iconFor(const std::string& icon) {
    const QString name = QString::fromStdString(icon);
    if (!name.isEmpty()) {
        if (QDir::isAbsolutePath(name)) return QIcon(name);
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    if (QIcon::hasThemeIcon("application-x-executable")) {
        return QIcon::fromTheme("application-x-executable");
    }
    return QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
}

// A row of two lines: the name, and under it the identifier, smaller and in the placeholder
// colour (the item's text holds both, separated by a line break).
class AppRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The item's own text: the style's copy has its line breaks turned into separators.
        const QString content = index.data(Qt::DisplayRole).toString();
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QRect text = opt.rect.adjusted(margin, 0, -margin, 0);
        if (!opt.icon.isNull()) text.setLeft(text.left() + opt.decorationSize.width() + 2 * margin);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QString name = content.section('\n', 0, 0);
        const QString id = content.section('\n', 1);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics nameMetrics(opt.font, painter->device());
        const QFont small = smallerFont(opt.font);
        const QFontMetrics idMetrics(small, painter->device());
        const int height = nameMetrics.height() + (id.isEmpty() ? 0 : idMetrics.height());
        QRect line(text.left(), text.top() + (text.height() - height) / 2, text.width(),
                   nameMetrics.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideRight, line.width()));
        if (!id.isEmpty()) {
            painter->setFont(small);
            painter->setPen(opt.palette.color(
                group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            line = QRect(line.left(), line.bottom() + 1, line.width(), idMetrics.height());
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                              idMetrics.elidedText(id, Qt::ElideMiddle, line.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const int lines =
            QFontMetrics(opt.font).height() + QFontMetrics(smallerFont(opt.font)).height();
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(lines, opt.decorationSize.height()) + 8);
        return size;
    }

private:
    static QFont smallerFont(QFont font) {
        if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.9);
        return font;
    }
};

bool byName(const std::pair<QString, std::string>& a, const std::pair<QString, std::string>& b) {
    const int folded = a.first.compare(b.first, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a.second < b.second;
}

}  // namespace

struct ExcludedAppsEditor::Parts {
    QLineEdit* search = nullptr;
    QStackedWidget* pages = nullptr;
    QListWidget* list = nullptr;
    QLabel* empty = nullptr;
    QLineEdit* entry = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QMenu* runningMenu = nullptr;
    std::unique_ptr<QtSettingsObserver> observer;
};

ExcludedAppsEditor::ExcludedAppsEditor(SettingsStore& settings, Options options, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      options_(std::move(options)),
      parts_(std::make_unique<Parts>()) {
    if (options_.applicationDirectories.empty()) {
        options_.applicationDirectories = applicationDirectories();
    }
    if (!options_.chooseDesktopFile) {
        options_.chooseDesktopFile = [dirs = options_.applicationDirectories](QWidget* parent) {
            QString start;
            for (auto it = dirs.rbegin(); it != dirs.rend() && start.isEmpty(); ++it) {
                if (QDir(QString::fromStdString(*it)).exists()) start = QString::fromStdString(*it);
            }
            const QString path =
                QFileDialog::getOpenFileName(parent, text("editor.browseApps"), start, "*.desktop");
            return path.isEmpty() ? std::nullopt : std::optional(path.toStdString());
        };
    }
    installed_ = installedApplications(options_.applicationDirectories, interfaceLanguage());
    setObjectName("excludedAppsEditor");
    setWindowTitle(text("editor.excludedApps"));
    resize(440, 460);

    Parts& p = *parts_;
    p.search = new QLineEdit;
    p.search->setObjectName("search");
    p.search->setPlaceholderText(text("editor.search"));
    p.search->setClearButtonEnabled(true);
    p.list = new QListWidget;
    p.list->setObjectName("apps");
    p.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p.list->setIconSize(QSize(32, 32));
    p.list->setItemDelegate(new AppRowDelegate(p.list));
    p.empty = new QLabel(text("editor.emptyExcluded"));
    p.empty->setObjectName("empty");
    p.empty->setWordWrap(true);
    p.empty->setAlignment(Qt::AlignCenter);
    p.empty->setForegroundRole(QPalette::PlaceholderText);
    p.empty->setMargin(24);
    p.pages = new QStackedWidget;
    p.pages->addWidget(p.list);
    p.pages->addWidget(p.empty);

    p.entry = new QLineEdit;
    p.entry->setObjectName("entry");
    p.entry->setPlaceholderText(text("editor.bundlePlaceholder"));
    p.add = button("editor.add", "add");
    QPushButton* running = button("editor.addFromRunning", "addFromRunning");
    p.runningMenu = new QMenu(running);
    p.runningMenu->setObjectName("runningMenu");
    running->setMenu(p.runningMenu);
    QPushButton* browseButton = button("editor.browseApps", "browse");
    p.remove = button("editor.remove", "remove");
    QPushButton* done = button("editor.done", "done");

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(p.entry, 1);
    entryRow->addWidget(p.add);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(running);
    buttons->addWidget(browseButton);
    buttons->addWidget(p.remove);
    buttons->addStretch(1);
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(p.search);
    layout->addWidget(p.pages, 1);
    layout->addLayout(entryRow);
    layout->addLayout(buttons);

    const auto addEntered = [this] {
        const std::string id = parts_->entry->text().trimmed().toStdString();
        if (id.empty()) return;
        addIdentifier(id);
        parts_->entry->clear();
    };
    connect(p.search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(p.entry, &QLineEdit::returnPressed, this, addEntered);
    connect(p.add, &QPushButton::clicked, this, addEntered);
    connect(p.entry, &QLineEdit::textChanged, this,
            [this] { parts_->add->setEnabled(!parts_->entry->text().trimmed().isEmpty()); });
    connect(p.runningMenu, &QMenu::aboutToShow, this, [this] { fillRunningMenu(); });
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(p.remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(p.list, &QListWidget::itemSelectionChanged, this,
            [this] { parts_->remove->setEnabled(!parts_->list->selectedItems().isEmpty()); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    p.add->setEnabled(false);
    p.remove->setEnabled(false);

    p.observer =
        std::make_unique<QtSettingsObserver>(settings_, this, [this](const std::string& k) {
            if (k == SettingsKeys::excludedApps) refresh();
        });
    if (options_.runningApplications) {
        for (const RunningApplication& app : options_.runningApplications()) {
            if (!app.bundleID.empty() && !app.name.empty()) runningNames_[app.bundleID] = app.name;
        }
    }
    refresh();
}

ExcludedAppsEditor::~ExcludedAppsEditor() = default;

std::string ExcludedAppsEditor::nameOf(const std::string& id) const {
    if (auto it = installed_.find(id); it != installed_.end()) return it->second.name;
    if (auto it = runningNames_.find(id); it != runningNames_.end()) return it->second;
    return id;
}

void ExcludedAppsEditor::refresh() {
    Parts& p = *parts_;
    std::set<std::string> selected;
    for (const QListWidgetItem* item : p.list->selectedItems()) {
        selected.insert(item->data(kIdRole).toString().toStdString());
    }
    const std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    const QString filter = p.search->text().trimmed();
    std::vector<std::pair<QString, std::string>> shown;
    std::set<std::string> seen;
    for (const std::string& id : excluded) {
        if (!seen.insert(id).second) continue;
        const QString name = QString::fromStdString(nameOf(id));
        if (filter.isEmpty() || name.contains(filter, Qt::CaseInsensitive) ||
            QString::fromStdString(id).contains(filter, Qt::CaseInsensitive)) {
            shown.emplace_back(name, id);
        }
    }
    std::sort(shown.begin(), shown.end(), byName);
    p.list->clear();
    for (const auto& [name, id] : shown) {
        const QString qid = QString::fromStdString(id);
        auto* item = new QListWidgetItem(name == qid ? name : name + "\n" + qid, p.list);
        item->setData(kIdRole, qid);
        item->setToolTip(qid);
        auto entry = installed_.find(id);
        item->setIcon(iconFor(entry == installed_.end() ? std::string() : entry->second.icon));
        if (selected.count(id)) item->setSelected(true);
    }
    p.pages->setCurrentWidget(excluded.empty() ? static_cast<QWidget*>(p.empty) : p.list);
    p.remove->setEnabled(!p.list->selectedItems().isEmpty());
}

void ExcludedAppsEditor::fillRunningMenu() {
    QMenu* menu = parts_->runningMenu;
    menu->clear();
    if (!options_.runningApplications) return;
    const std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    const qint64 ownPid = QCoreApplication::applicationPid();
    std::vector<std::pair<QString, std::string>> apps;
    std::set<std::string> seen;
    for (const RunningApplication& app : options_.runningApplications()) {
        // Tavix's own windows are never corrected; an application without an identifier
        // cannot be named in the list.
        if (app.bundleID.empty() || app.pid == ownPid) continue;
        if (!seen.insert(app.bundleID).second) continue;
        if (!app.name.empty()) runningNames_[app.bundleID] = app.name;
        apps.emplace_back(QString::fromStdString(nameOf(app.bundleID)), app.bundleID);
    }
    std::sort(apps.begin(), apps.end(), byName);
    for (const auto& [name, id] : apps) {
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setChecked(std::find(excluded.begin(), excluded.end(), id) != excluded.end());
        action->setData(QString::fromStdString(id));
        action->setToolTip(QString::fromStdString(id));
        connect(action, &QAction::triggered, this, [this, id = id] { toggle(id); });
    }
}

void ExcludedAppsEditor::addIdentifier(const std::string& id) {
    std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) return;
    excluded.push_back(id);
    settings_.setArray(SettingsKeys::excludedApps, excluded);
    refresh();
}

void ExcludedAppsEditor::toggle(const std::string& id) {
    std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    if (std::erase(excluded, id) == 0) excluded.push_back(id);
    settings_.setArray(SettingsKeys::excludedApps, excluded);
    refresh();
}

void ExcludedAppsEditor::removeSelected() {
    std::set<std::string> doomed;
    for (const QListWidgetItem* item : parts_->list->selectedItems()) {
        doomed.insert(item->data(kIdRole).toString().toStdString());
    }
    if (doomed.empty()) return;
    std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    std::erase_if(excluded, [&](const std::string& id) { return doomed.count(id) > 0; });
    settings_.setArray(SettingsKeys::excludedApps, excluded);
    refresh();
}

void ExcludedAppsEditor::browse() {
    const std::optional<std::string> path = options_.chooseDesktopFile(this);
    if (!path) return;
    const std::optional<std::string> id = desktopFileID(*path, options_.applicationDirectories);
    if (!id) return;
    // A file outside the directories read at the start still names the application.
    if (!installed_.count(*id)) {
        if (auto entry = readDesktopEntry(*path, *id, interfaceLanguage())) {
            installed_.emplace(*id, std::move(*entry));
        }
    }
    addIdentifier(*id);
}

}  // namespace tavix
