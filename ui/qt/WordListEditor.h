// The editor of one word list of the settings (learnedWords, noSwitchWords): the words sorted
// without regard to case and filtered by a search field, a field to add one, deleting the
// selected ones, and exporting and importing the list as a text file of one word per line.
//
// Words are stored trimmed and lower-cased, sorted and without duplicates, as the pipeline
// stores the words it learns. A word is never both learned and never-switch: adding one to
// either list takes it out of the other, and a never-switch word also loses its undo count
// (undoCounts), which would otherwise turn it into a never-switch word a second time.
// Changes made elsewhere while the editor is open show at once. Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavix {

class SettingsStore;

class WordListEditor final : public QDialog {
    Q_OBJECT

public:
    struct Options {
        // Asks where to save, proposing `proposedName` (KEY.txt); nullopt when the user
        // cancels. Missing: a save dialog.
        std::function<std::optional<std::string>(QWidget* parent, const std::string& proposedName)>
            chooseExportPath;
        // Asks which text file to import; nullopt when the user cancels. Missing: an open dialog.
        std::function<std::optional<std::string>(QWidget* parent)> chooseImportPath;
    };

    // Edits the list stored under `key`; `title` is the window's title.
    WordListEditor(SettingsStore& settings, std::string title, std::string key, Options options,
                   QWidget* parent = nullptr);
    ~WordListEditor() override;

    const std::string& key() const { return key_; }

    // What the buttons do, after asking for the path. False with the reason in `error` when the
    // file cannot be written or read; nothing is changed then.
    bool exportTo(const std::string& path, std::string& error) const;
    bool importFrom(const std::string& path, std::string& error);

private:
    struct Parts;
    void refresh();
    void addEnteredWord();
    void deleteSelected();
    void exportWords();
    void importWords();
    // Adds `words` (already normalised) to the list and takes them out of the other list.
    void add(const std::vector<std::string>& words);
    void showError(const std::string& error);

    SettingsStore& settings_;
    std::string key_;
    Options options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavix
