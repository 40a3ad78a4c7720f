#include "ui/qt/WordListEditor.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"
#include "ui/qt/SettingsObserver.h"

// Qt defines `emit` as an empty macro, which would rewrite log::emit.
#pragma push_macro("emit")
#undef emit
#include "support/Log.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

QString text(const char* key) {
    return QString::fromStdString(localized(key));
}

// What the pipeline would store for a word the user typed: trimmed (any Unicode white space)
// and lower-cased; empty when nothing is left.
std::string normalised(const QString& word) {
    return toLower(word.trimmed().toStdString());
}

std::optional<std::string> askForExportPath(QWidget* parent, const std::string& proposedName) {
    const QString path = QFileDialog::getSaveFileName(parent, text("editor.export"),
                                                      QString::fromStdString(proposedName));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> askForImportPath(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, text("editor.import"));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

QPushButton* button(const char* key, const char* name) {
    auto* b = new QPushButton(text(key));
    b->setObjectName(name);
    // Return in the word field adds the word; it must not also press a button and close.
    b->setAutoDefault(false);
    return b;
}

// The list that may not hold the same words as `key`, if any.
const char* otherList(const std::string& key) {
    if (key == SettingsKeys::noSwitchWords) return SettingsKeys::learnedWords;
    if (key == SettingsKeys::learnedWords) return SettingsKeys::noSwitchWords;
    return nullptr;
}

// Without regard to case, then upper case first, so the order never depends on the store's.
void sortForShowing(QStringList& words) {
    std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

std::vector<std::string> sortedUnique(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

}  // namespace

struct WordListEditor::Parts {
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* entry = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    std::unique_ptr<QtSettingsObserver> observer;
};

WordListEditor::WordListEditor(SettingsStore& settings, std::string title, std::string key,
                               Options options, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      key_(std::move(key)),
      options_(std::move(options)),
      parts_(std::make_unique<Parts>()) {
    if (!options_.chooseExportPath) options_.chooseExportPath = askForExportPath;
    if (!options_.chooseImportPath) options_.chooseImportPath = askForImportPath;
    setObjectName(QString::fromStdString("wordListEditor." + key_));
    setWindowTitle(QString::fromStdString(title));
    resize(380, 440);

    Parts& p = *parts_;
    p.search = new QLineEdit;
    p.search->setObjectName("search");
    p.search->setPlaceholderText(text("editor.search"));
    p.search->setClearButtonEnabled(true);
    p.list = new QListWidget;
    p.list->setObjectName("words");
    p.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p.list->setUniformItemSizes(true);
    p.entry = new QLineEdit;
    p.entry->setObjectName("entry");
    p.entry->setPlaceholderText(text("editor.enterWord"));
    p.add = button("editor.add", "add");
    p.remove = button("editor.delete", "delete");
    QPushButton* importButton = button("editor.import", "import");
    QPushButton* exportButton = button("editor.export", "export");
    QPushButton* done = button("editor.done", "done");

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(p.entry, 1);
    entryRow->addWidget(p.add);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(p.remove);
    buttons->addStretch(1);
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    buttons->addSpacing(12);
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(p.search);
    layout->addWidget(p.list, 1);
    layout->addLayout(entryRow);
    layout->addLayout(buttons);

    connect(p.search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(p.entry, &QLineEdit::returnPressed, this, [this] { addEnteredWord(); });
    connect(p.entry, &QLineEdit::textChanged, this,
            [this] { parts_->add->setEnabled(!normalised(parts_->entry->text()).empty()); });
    connect(p.add, &QPushButton::clicked, this, [this] { addEnteredWord(); });
    connect(p.remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(p.list, &QListWidget::itemSelectionChanged, this,
            [this] { parts_->remove->setEnabled(!parts_->list->selectedItems().isEmpty()); });
    connect(importButton, &QPushButton::clicked, this, [this] { importWords(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportWords(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    p.add->setEnabled(false);
    p.remove->setEnabled(false);

    p.observer =
        std::make_unique<QtSettingsObserver>(settings_, this, [this](const std::string& k) {
            if (k == key_) refresh();
        });
    refresh();
}

WordListEditor::~WordListEditor() = default;

void WordListEditor::refresh() {
    Parts& p = *parts_;
    std::set<QString> selected;
    for (const QListWidgetItem* item : p.list->selectedItems()) selected.insert(item->text());
    QStringList words;
    const QString filter = p.search->text().trimmed();
    for (const std::string& word : settings_.arrayForKey(key_)) {
        const QString shown = QString::fromStdString(word);
        if (filter.isEmpty() || shown.contains(filter, Qt::CaseInsensitive)) words << shown;
    }
    sortForShowing(words);
    words.removeDuplicates();
    p.list->clear();
    for (const QString& word : words) {
        auto* item = new QListWidgetItem(word, p.list);
        if (selected.count(word)) item->setSelected(true);
    }
    p.remove->setEnabled(!p.list->selectedItems().isEmpty());
}

void WordListEditor::add(const std::vector<std::string>& words) {
    if (words.empty()) return;
    std::vector<std::string> list = settings_.arrayForKey(key_);
    list.insert(list.end(), words.begin(), words.end());
    settings_.setArray(key_, sortedUnique(std::move(list)));
    const std::set<std::string> added(words.begin(), words.end());
    if (const char* other = otherList(key_)) {
        std::vector<std::string> otherWords = settings_.arrayForKey(other);
        if (std::erase_if(otherWords, [&](const std::string& w) { return added.count(w) > 0; })) {
            settings_.setArray(other, otherWords);
        }
    }
    if (key_ == SettingsKeys::noSwitchWords) {
        std::map<std::string, std::int64_t> counts =
            settings_.dictionaryForKey(SettingsKeys::undoCounts);
        if (std::erase_if(counts,
                          [&](const auto& entry) { return added.count(entry.first) > 0; })) {
            settings_.setDictionary(SettingsKeys::undoCounts, counts);
        }
    }
}

void WordListEditor::addEnteredWord() {
    const std::string word = normalised(parts_->entry->text());
    if (word.empty()) return;
    const std::vector<std::string> list = settings_.arrayForKey(key_);
    if (std::find(list.begin(), list.end(), word) == list.end()) add({word});
    parts_->entry->clear();
    refresh();
}

void WordListEditor::deleteSelected() {
    std::set<std::string> doomed;
    for (const QListWidgetItem* item : parts_->list->selectedItems()) {
        doomed.insert(item->text().toStdString());
    }
    if (doomed.empty()) return;
    std::vector<std::string> list = settings_.arrayForKey(key_);
    std::erase_if(list, [&](const std::string& word) { return doomed.count(word) > 0; });
    settings_.setArray(key_, list);
    refresh();
}

bool WordListEditor::exportTo(const std::string& path, std::string& error) const {
    QStringList words;
    for (const std::string& word : settings_.arrayForKey(key_)) {
        words << QString::fromStdString(word);
    }
    sortForShowing(words);
    QSaveFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString& word : words) file.write((word + '\n').toUtf8());
        if (file.commit()) return true;
    }
    error = "Cannot write " + path + ": " + file.errorString().toStdString();
    return false;
}

bool WordListEditor::importFrom(const std::string& path, std::string& error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Cannot read " + path + ": " + file.errorString().toStdString();
        return false;
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = "Cannot read " + path + ": " + file.errorString().toStdString();
        return false;
    }
    std::vector<std::string> words;
    std::set<std::string> seen;
    for (const QString& line : QString::fromUtf8(contents).split('\n')) {
        std::string word = normalised(line);
        if (!word.empty() && seen.insert(word).second) words.push_back(std::move(word));
    }
    add(words);
    refresh();
    return true;
}

void WordListEditor::exportWords() {
    const std::optional<std::string> path = options_.chooseExportPath(this, key_ + ".txt");
    if (!path) return;
    std::string error;
    if (!exportTo(*path, error)) showError(error);
}

void WordListEditor::importWords() {
    const std::optional<std::string> path = options_.chooseImportPath(this);
    if (!path) return;
    std::string error;
    if (!importFrom(*path, error)) showError(error);
}

void WordListEditor::showError(const std::string& error) {
    log::error(LogCategory::app, "Word list {}: {}", key_, error);
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(error),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace tavix
