// The word-list editor on Qt's offscreen platform over a settings file of its own: what adding,
// deleting, importing and exporting store, the learned and never-switch lists kept apart, and
// the list shown sorted, filtered and following changes made elsewhere.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/WordListEditor.h"

// Qt defines `emit` as an empty macro, which would rewrite log::emit.
#pragma push_macro("emit")
#undef emit
#include "tests/support/TestSupport.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

using Words = std::vector<std::string>;
using K = SettingsKeys;

class WordListEditorTest : public ::testing::Test {
protected:
    WordListEditorTest() : settings(dir / "settings.json") {
        uitest::application();
        registerSettingsDefaults(settings, ReleaseChannel::alpha);
    }

    std::unique_ptr<WordListEditor> open(const char* key) {
        WordListEditor::Options options;
        options.chooseExportPath = [this](QWidget*, const std::string& proposed) {
            proposedName = proposed;
            return exportPath;
        };
        options.chooseImportPath = [this](QWidget*) { return importPath; };
        auto editor = std::make_unique<WordListEditor>(settings, "Words", key, options);
        editor->show();
        return editor;
    }

    template <typename T>
    static T* part(WordListEditor& editor, const char* name) {
        T* widget = editor.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static void enter(WordListEditor& editor, const QString& word) {
        auto* entry = part<QLineEdit>(editor, "entry");
        entry->setText(word);
        QTest::keyClick(entry, Qt::Key_Return);
    }

    static QStringList shown(WordListEditor& editor) {
        QStringList words;
        auto* list = part<QListWidget>(editor, "words");
        for (int i = 0; i < list->count(); ++i) words << list->item(i)->text();
        return words;
    }

    test::TempDir dir;
    SettingsStore settings;
    std::optional<std::string> exportPath;
    std::optional<std::string> importPath;
    std::string proposedName;
};

TEST_F(WordListEditorTest, AddingStoresTheWordTrimmedAndLowerCasedOnce) {
    auto editor = open(K::learnedWords);
    enter(*editor, "  Hello\t");
    enter(*editor, "HELLO");
    enter(*editor, "   ");
    enter(*editor, "ПРИВЕТ");  // lower-cased beyond ASCII, as the pipeline does
    part<QLineEdit>(*editor, "entry")->setText(" Zebra ");
    QTest::mouseClick(part<QPushButton>(*editor, "add"), Qt::LeftButton);

    EXPECT_EQ(settings.arrayForKey(K::learnedWords), (Words{"hello", "zebra", "привет"}));
    EXPECT_TRUE(part<QLineEdit>(*editor, "entry")->text().isEmpty());
    EXPECT_TRUE(editor->isVisible()) << "Return in the field must not close the dialog";
}

TEST_F(WordListEditorTest, ANeverSwitchWordLeavesTheLearnedListAndItsUndoCount) {
    settings.setArray(K::learnedWords, {"hello", "world"});
    settings.setDictionary(K::undoCounts, {{"hello", 2}, {"other", 1}});
    settings.setArray(K::noSwitchWords, {"zeta", "alpha", "zeta"});
    auto editor = open(K::noSwitchWords);
    enter(*editor, "Hello");

    EXPECT_EQ(settings.arrayForKey(K::noSwitchWords), (Words{"alpha", "hello", "zeta"}))
        << "stored sorted and without duplicates";
    EXPECT_EQ(settings.arrayForKey(K::learnedWords), (Words{"world"}));
    EXPECT_EQ(settings.dictionaryForKey(K::undoCounts),
              (std::map<std::string, std::int64_t>{{"other", 1}}));
}

TEST_F(WordListEditorTest, ALearnedWordLeavesTheNeverSwitchList) {
    settings.setArray(K::noSwitchWords, {"hello", "world"});
    settings.setDictionary(K::undoCounts, {{"hello", 2}});
    auto editor = open(K::learnedWords);
    enter(*editor, "hello");

    EXPECT_EQ(settings.arrayForKey(K::learnedWords), (Words{"hello"}));
    EXPECT_EQ(settings.arrayForKey(K::noSwitchWords), (Words{"world"}));
    EXPECT_EQ(settings.dictionaryForKey(K::undoCounts).size(), 1u) << "only never-switch clears";
}

TEST_F(WordListEditorTest, ShowsTheWordsSortedWithoutCaseAndFiltersBySubstring) {
    settings.setArray(K::learnedWords, {"zebra", "Apple", "banana", "apricot", "Ёж", "ёлка"});
    auto editor = open(K::learnedWords);
    EXPECT_EQ(shown(*editor), (QStringList{"Apple", "apricot", "banana", "zebra", "Ёж", "ёлка"}));

    part<QLineEdit>(*editor, "search")->setText("AP");
    EXPECT_EQ(shown(*editor), (QStringList{"Apple", "apricot"}));
    part<QLineEdit>(*editor, "search")->setText("ё");
    EXPECT_EQ(shown(*editor), (QStringList{"Ёж", "ёлка"}));
}

TEST_F(WordListEditorTest, DeletesTheSelectedWords) {
    settings.setArray(K::learnedWords, {"one", "two", "three"});
    auto editor = open(K::learnedWords);
    auto* remove = part<QPushButton>(*editor, "delete");
    EXPECT_FALSE(remove->isEnabled());
    auto* list = part<QListWidget>(*editor, "words");
    list->findItems("one", Qt::MatchExactly).front()->setSelected(true);
    list->findItems("three", Qt::MatchExactly).front()->setSelected(true);
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);

    EXPECT_EQ(settings.arrayForKey(K::learnedWords), (Words{"two"}));
    EXPECT_EQ(shown(*editor), (QStringList{"two"}));
}

TEST_F(WordListEditorTest, ImportMergesNormalisedLinesAndKeepsTheListsApart) {
    settings.setArray(K::noSwitchWords, {"bar", "qux"});
    settings.setArray(K::learnedWords, {"foo", "kept"});
    test::writeFile(dir / "import.txt", "  Foo\n\nbar\nfoo\r\nBAZ \n\t\n");
    importPath = dir / "import.txt";
    auto editor = open(K::noSwitchWords);
    QTest::mouseClick(part<QPushButton>(*editor, "import"), Qt::LeftButton);

    EXPECT_EQ(settings.arrayForKey(K::noSwitchWords), (Words{"bar", "baz", "foo", "qux"}));
    EXPECT_EQ(settings.arrayForKey(K::learnedWords), (Words{"kept"}));
    EXPECT_EQ(shown(*editor), (QStringList{"bar", "baz", "foo", "qux"}));
}

TEST_F(WordListEditorTest, AnUnreadableImportChangesNothing) {
    settings.setArray(K::learnedWords, {"kept"});
    auto editor = open(K::learnedWords);
    std::string error;
    EXPECT_FALSE(editor->importFrom(dir / "missing.txt", error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
    EXPECT_EQ(settings.arrayForKey(K::learnedWords), (Words{"kept"}));
}

TEST_F(WordListEditorTest, ExportWritesOneWordPerLineUnderTheProposedName) {
    settings.setArray(K::learnedWords, {"zebra", "Apple", "привет"});
    exportPath = dir / "out.txt";
    auto editor = open(K::learnedWords);
    part<QLineEdit>(*editor, "search")->setText("zebra");  // a filter does not shorten the file
    QTest::mouseClick(part<QPushButton>(*editor, "export"), Qt::LeftButton);

    EXPECT_EQ(proposedName, "learnedWords.txt");
    EXPECT_EQ(test::readFile(dir / "out.txt"), "Apple\nzebra\nпривет\n");
}

TEST_F(WordListEditorTest, AnUnwritableExportSaysWhy) {
    settings.setArray(K::learnedWords, {"word"});
    test::writeFile(dir / "file", "");
    auto editor = open(K::learnedWords);
    std::string error;
    EXPECT_FALSE(editor->exportTo(dir / "file/out.txt", error));
    EXPECT_NE(error.find("file/out.txt"), std::string::npos) << error;
}

TEST_F(WordListEditorTest, FollowsChangesMadeElsewhereOnAnyThread) {
    auto editor = open(K::learnedWords);
    std::thread([this] { settings.setArray(K::learnedWords, {"from", "elsewhere"}); }).join();
    EXPECT_TRUE(uitest::processEventsUntil([&] {
        return shown(*editor) == QStringList{"elsewhere", "from"};
    }));
}

}  // namespace
}  // namespace tavix
