#include "ui/qt/StatisticsWindow.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "records/SwitchStatistics.h"
#include "ui/StatisticsReport.h"

namespace tavix {
namespace {

// The window itself: tells its owner when it is shown and hidden (closing hides it).
class StatisticsWidget final : public QWidget {
public:
    std::function<void()> didShow;
    std::function<void()> didHide;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (didShow) didShow();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (didHide) didHide();
    }
};

std::string localClockTime(double unixTime) {
    const auto milliseconds = static_cast<qint64>(unixTime * 1000);
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toString("HH:mm:ss").toStdString();
}

std::optional<std::string> askForSavePath(QWidget* parent, const std::string& proposedName) {
    const QString path = QFileDialog::getSaveFileName(
        parent, "Save Statistics", QDir::home().filePath(QString::fromStdString(proposedName)),
        "Text files (*.txt);;All files (*)");
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace

struct StatisticsWindow::Parts {
    std::unique_ptr<StatisticsWidget> window;
    QPlainTextEdit* text = nullptr;
    QTimer* refreshTimer = nullptr;
    QTimer* titleTimer = nullptr;
    std::string report;
};

StatisticsWindow::StatisticsWindow(std::shared_ptr<SwitchStatistics> statistics)
    : StatisticsWindow(std::move(statistics), Options{}) {}

StatisticsWindow::StatisticsWindow(std::shared_ptr<SwitchStatistics> statistics, Options options)
    : statistics_(std::move(statistics)), options_(std::move(options)) {
    if (!options_.chooseSavePath) options_.chooseSavePath = askForSavePath;
    if (!options_.formatTime) options_.formatTime = localClockTime;
}

StatisticsWindow::~StatisticsWindow() = default;

QWidget* StatisticsWindow::window() const {
    return parts_ ? parts_->window.get() : nullptr;
}

void StatisticsWindow::build() {
    parts_ = std::make_unique<Parts>();
    parts_->window = std::make_unique<StatisticsWidget>();
    StatisticsWidget* window = parts_->window.get();
    window->setWindowTitle(kTitle);
    window->resize(620, 500);

    auto* text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->document()->setDocumentMargin(8);
    text->setObjectName("report");
    parts_->text = text;

    auto* copy = new QPushButton("Copy to Clipboard");
    copy->setObjectName("copy");
    QObject::connect(copy, &QPushButton::clicked, window, [this] { copyToClipboard(); });
    auto* save = new QPushButton("Save to File…");
    save->setObjectName("save");
    QObject::connect(save, &QPushButton::clicked, window, [this] { saveToFile(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addLayout(buttons);

    parts_->refreshTimer = new QTimer(window);
    parts_->refreshTimer->setInterval(options_.refreshIntervalMs);
    QObject::connect(parts_->refreshTimer, &QTimer::timeout, window, [this] { refresh(); });
    parts_->titleTimer = new QTimer(window);
    parts_->titleTimer->setSingleShot(true);
    parts_->titleTimer->setInterval(options_.copiedTitleMs);
    QObject::connect(parts_->titleTimer, &QTimer::timeout, window,
                     [window] { window->setWindowTitle(kTitle); });

    // Reading the statistics costs little, but nobody needs it while the window is hidden.
    window->didShow = [this] {
        refresh();
        parts_->refreshTimer->start();
    };
    window->didHide = [this] { parts_->refreshTimer->stop(); };
}

void StatisticsWindow::show() {
    if (!parts_) build();
    QWidget* window = parts_->window.get();
    window->show();
    window->raise();
    window->activateWindow();
}

void StatisticsWindow::refresh() {
    if (!parts_) return;
    std::string report;
    if (statistics_) {
        report = statisticsReport(statistics_->summary(), statistics_->replacements(),
                                  statistics_->wordAnalyses(), options_.formatTime);
    }
    if (report == parts_->report) return;
    parts_->report = std::move(report);
    QScrollBar* scroll = parts_->text->verticalScrollBar();
    const int position = scroll->value();
    parts_->text->setPlainText(QString::fromStdString(parts_->report));
    scroll->setValue(position);
}

// Both read the statistics first, so what is copied or saved is what the window shows now.
void StatisticsWindow::copyToClipboard() {
    refresh();
    QGuiApplication::clipboard()->setText(QString::fromStdString(parts_->report));
    parts_->window->setWindowTitle(kCopiedTitle);
    parts_->titleTimer->start();
}

void StatisticsWindow::saveToFile() {
    refresh();
    QWidget* window = parts_->window.get();
    const std::optional<std::string> chosen = options_.chooseSavePath(window, kProposedFileName);
    if (!chosen) return;
    const QString path = QString::fromStdString(*chosen);
    const QByteArray contents = QByteArray::fromStdString(parts_->report);
    // QSaveFile replaces the file only once everything is written: a failed save never leaves a
    // truncated file where an older one was.
    QSaveFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
    if (saved) return;
    auto* box =
        new QMessageBox(QMessageBox::Warning, "Statistics Not Saved",
                        "Tavix could not save the statistics to\n" + path, QMessageBox::Ok, window);
    box->setInformativeText(file.errorString());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace tavix
