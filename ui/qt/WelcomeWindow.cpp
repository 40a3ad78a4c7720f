#include "ui/qt/WelcomeWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <initializer_list>
#include <map>

#include "support/Localized.h"
#include "ui/WelcomeModel.h"

namespace tavix {
namespace {

using Permission = WelcomeModel::PermissionState;

constexpr int kIconSize = 18;
constexpr const char* kInputGroupCommand = "sudo usermod -aG input $USER";
// English on purpose: the row explains a failed check of the X session, which no translated
// text covers yet.
constexpr const char* kAccessibilityMissingNote =
    "Not available in this session. Log in to an X11 session (not Wayland) whose X server offers "
    "XInput2 and XTest, then start Tavix again.";
constexpr std::array<const char*, 3> kSensitivities = {"cautious", "balanced", "aggressive"};

QString text(const char* key) {
    return QString::fromStdString(localized(key));
}

// The window itself: reports its showing, hiding and closing to its owner.
class WelcomeWidget final : public QWidget {
public:
    std::function<void()> didShow;
    std::function<void()> didHide;
    std::function<void()> didClose;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (didShow) didShow();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (didHide) didHide();
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (didClose) didClose();
    }
};

// One dot per step; the current one in the accent colour.
class StepDots final : public QWidget {
public:
    static constexpr int kDiameter = 8;
    static constexpr int kGap = 8;

    StepDots() { setFixedSize(3 * kDiameter + 2 * kGap, kDiameter); }
    void setStep(int step) {
        step_ = step;
        setAccessibleName(QString("Step %1 of 3").arg(step + 1));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(i == step_ ? palette().color(QPalette::Highlight)
                                        : palette().color(QPalette::Mid));
            painter.drawEllipse(i * (kDiameter + kGap), 0, kDiameter, kDiameter);
        }
    }

private:
    int step_ = 0;
};

// The first of `names` the icon theme has, else `fallback` drawn here: a desktop without an icon
// theme still gets an icon.
QIcon themedIcon(std::initializer_list<const char*> names,
                 const std::function<void(QPainter&)>& fallback) {
    for (const char* name : names)
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    fallback(painter);
    return QIcon(pixmap);
}

QIcon lockIcon(const QColor& color) {
    return themedIcon({"changes-prevent", "system-lock-screen"}, [color](QPainter& painter) {
        painter.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(9, 4, 14, 18), 0, 180 * 16);
        painter.drawLine(QPointF(9, 13), QPointF(9, 15));
        painter.drawLine(QPointF(23, 13), QPointF(23, 15));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    });
}

QIcon checkIcon() {
    return themedIcon({"object-select", "emblem-ok"}, [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2e, 0xc2, 0x7e));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        QPainterPath mark;
        mark.moveTo(9, 16.5);
        mark.lineTo(14, 21.5);
        mark.lineTo(23, 11);
        painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    });
}

QLabel* iconLabel(const QIcon& icon) {
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(kIconSize, kIconSize));
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

QLabel* wrappingLabel(const QString& content) {
    auto* label = new QLabel(content);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The text colour a third of the way to the background: readable, but quieter than the rest.
QColor quietColor(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor background = palette.color(QPalette::Window);
    return QColor::fromRgbF(text.redF() * 0.65f + background.redF() * 0.35f,
                            text.greenF() * 0.65f + background.greenF() * 0.35f,
                            text.blueF() * 0.65f + background.blueF() * 0.35f);
}

// Explanations under a control: smaller and quieter than what they explain.
QLabel* secondaryLabel(const QString& content) {
    QLabel* label = wrappingLabel(content);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, quietColor(palette));
    label->setPalette(palette);
    return label;
}

// A check box with its explanation under its text, lined up with the text.
QWidget* explainedCheckBox(QCheckBox* box, const QString& explanation) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(box);
    QLabel* label = secondaryLabel(explanation);
    const QStyle* style = box->style();
    const int indent = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                       style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    label->setContentsMargins(indent, 0, 0, 0);
    layout->addWidget(label);
    return block;
}

QLabel* titleLabel(const QString& content) {
    QLabel* label = wrappingLabel(content);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.45);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* boldLabel(const QString& content) {
    QLabel* label = wrappingLabel(content);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* panel() {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// A page that scrolls when a long translation does not fit.
QScrollArea* page(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The same widget under a name tests and accessibility tools can find.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

struct WelcomeWindow::Parts {
    std::unique_ptr<WelcomeWidget> window;
    QTimer* refreshTimer = nullptr;
    QStackedWidget* steps = nullptr;
    StepDots* dots = nullptr;
    QPushButton* back = nullptr;
    QPushButton* skip = nullptr;
    QPushButton* next = nullptr;

    struct PermissionRow {
        QWidget* granted = nullptr;
        QPushButton* grant = nullptr;
    };
    PermissionRow accessibility;
    QWidget* accessibilityMissing = nullptr;
    PermissionRow inputMonitoring;
    QWidget* inputGroupCommand = nullptr;
    QLabel* restartNeeded = nullptr;

    QCheckBox* autoSwitch = nullptr;
    std::map<std::string, QRadioButton*> sensitivity;
    QCheckBox* launchAtLogin = nullptr;
    QWidget* diagnosticsBlock = nullptr;
    QCheckBox* diagnostics = nullptr;
    QLineEdit* email = nullptr;
    QAction* emailInvalid = nullptr;
    QCheckBox* emailReleases = nullptr;
    QCheckBox* emailContact = nullptr;
    QLabel* activationPing = nullptr;
    QPushButton* activationPingToggle = nullptr;
};

WelcomeWindow::WelcomeWindow(WelcomeModel& model) : WelcomeWindow(model, Options{}) {}

WelcomeWindow::WelcomeWindow(WelcomeModel& model, Options options)
    : model_(model), options_(options) {}

WelcomeWindow::~WelcomeWindow() {
    if (parts_) model_.setObserver(nullptr);
}

QWidget* WelcomeWindow::window() const {
    return parts_ ? parts_->window.get() : nullptr;
}

void WelcomeWindow::show() {
    const auto& refresh = model_.actions().onRefresh;
    if (!parts_) {
        if (refresh) refresh();
        build();
        sync();
    } else if (!parts_->window->isVisible() && refresh) {
        refresh();
    }
    QWidget* window = parts_->window.get();
    window->show();
    window->raise();
    window->activateWindow();
}

void WelcomeWindow::build() {
    parts_ = std::make_unique<Parts>();
    Parts& p = *parts_;
    p.window = std::make_unique<WelcomeWidget>();
    WelcomeWidget* window = p.window.get();
    window->setWindowTitle(text("welcome.title"));
    // Tall enough for the last step's choices at common font sizes; longer texts scroll.
    window->resize(540, 560);
    window->setMinimumSize(440, 380);

    // A control calls its action and then shows the model's value again: one whose action did
    // not change the value (or has none) springs back instead of showing a choice not made.
    auto act = [this](auto action) {
        return [this, action](auto... arguments) {
            action(model_.actions(), arguments...);
            sync();
        };
    };

    // Step 1: what Tavix does.
    auto* intro = new QWidget;
    {
        auto* layout = new QVBoxLayout(intro);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(titleLabel(text("welcome.step1Title")));
        layout->addWidget(wrappingLabel(text("welcome.step1Body")));

        QFrame* demo = panel();
        auto* demoLayout = new QHBoxLayout(demo);
        demoLayout->setContentsMargins(16, 12, 16, 12);
        QLabel* typed = new QLabel("ghbdsn");
        QFont typedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        typedFont.setPointSizeF(typed->font().pointSizeF() * 1.3);
        typedFont.setStrikeOut(true);
        typed->setFont(typedFont);
        QLabel* arrow = new QLabel("→");
        QLabel* fixed = new QLabel("привіт");
        QFont fixedFont = fixed->font();
        fixedFont.setPointSizeF(fixedFont.pointSizeF() * 1.3);
        fixedFont.setBold(true);
        fixed->setFont(fixedFont);
        arrow->setFont(fixedFont);
        demoLayout->addStretch();
        demoLayout->addWidget(typed);
        demoLayout->addSpacing(12);
        demoLayout->addWidget(arrow);
        demoLayout->addSpacing(12);
        demoLayout->addWidget(fixed);
        demoLayout->addStretch();
        layout->addWidget(demo);

        auto* privacy = new QHBoxLayout;
        privacy->setSpacing(10);
        privacy->addWidget(iconLabel(lockIcon(window->palette().color(QPalette::WindowText))), 0,
                           Qt::AlignTop);
        privacy->addWidget(wrappingLabel(text("welcome.step1Privacy")), 1);
        layout->addLayout(privacy);
        layout->addStretch();
    }

    // Step 2: the keyboard access.
    auto* access = new QWidget;
    {
        auto* layout = new QVBoxLayout(access);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(titleLabel(text("welcome.step2Title")));

        auto permissionRow = [&](const char* titleKey, const char* whyKey, bool optional,
                                 Parts::PermissionRow& row, const char* buttonName,
                                 auto grantAction) {
            QFrame* frame = panel();
            auto* rowLayout = new QVBoxLayout(frame);
            rowLayout->setContentsMargins(12, 10, 12, 10);
            rowLayout->setSpacing(6);
            auto* heading = new QHBoxLayout;
            // One label for the name and its tag: it takes the row's free width, so a long name
            // wraps only when it must.
            QString title = "<b>" + text(titleKey).toHtmlEscaped() + "</b>";
            if (optional) {
                title += QString("&nbsp;&nbsp;<span style=\"color:%1\">%2</span>")
                             .arg(quietColor(window->palette()).name(),
                                  text("welcome.optional").toHtmlEscaped());
            }
            auto* name = new QLabel(title);
            name->setTextFormat(Qt::RichText);
            name->setWordWrap(true);
            heading->addWidget(name, 1);

            row.granted = new QWidget;
            auto* grantedLayout = new QHBoxLayout(row.granted);
            grantedLayout->setContentsMargins(0, 0, 0, 0);
            grantedLayout->addWidget(iconLabel(checkIcon()));
            grantedLayout->addWidget(new QLabel(text("welcome.granted")));
            heading->addWidget(row.granted);
            row.grant = named(new QPushButton(text("welcome.grant")), buttonName);
            QObject::connect(row.grant, &QPushButton::clicked, window, act(grantAction));
            heading->addWidget(row.grant);
            rowLayout->addLayout(heading);
            rowLayout->addWidget(secondaryLabel(text(whyKey)));
            return rowLayout;
        };

        QVBoxLayout* accessibilityRow = permissionRow(
            "welcome.accessibility", "welcome.accessibilityWhy", false, p.accessibility,
            "grantAccessibility", [](WelcomeModel::Actions& actions, bool) {
                if (actions.onGrantAccessibility) actions.onGrantAccessibility();
            });
        p.accessibilityMissing = new QWidget;
        auto* missingLayout = new QHBoxLayout(p.accessibilityMissing);
        missingLayout->setContentsMargins(0, 4, 0, 0);
        missingLayout->setSpacing(8);
        missingLayout->addWidget(
            iconLabel(window->style()->standardIcon(QStyle::SP_MessageBoxWarning)), 0,
            Qt::AlignTop);
        missingLayout->addWidget(wrappingLabel(kAccessibilityMissingNote), 1);
        accessibilityRow->addWidget(p.accessibilityMissing);
        layout->addWidget(accessibilityRow->parentWidget());

        QVBoxLayout* inputRow = permissionRow(
            "welcome.inputMonitoring", "welcome.inputMonitoringWhy", true, p.inputMonitoring,
            "grantInputMonitoring", [](WelcomeModel::Actions& actions, bool) {
                if (actions.onGrantInputMonitoring) actions.onGrantInputMonitoring();
            });
        auto* command = named(new QLineEdit(kInputGroupCommand), "inputGroupCommand");
        command->setReadOnly(true);
        command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        command->setCursorPosition(0);
        p.inputGroupCommand = command;
        inputRow->addWidget(command);
        p.restartNeeded = wrappingLabel(text("welcome.restartNeeded"));
        inputRow->addWidget(p.restartNeeded);
        layout->addWidget(inputRow->parentWidget());
        layout->addStretch();
    }

    // Step 3: the first choices.
    auto* choices = new QWidget;
    {
        auto* layout = new QVBoxLayout(choices);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(titleLabel(text("welcome.step3Title")));

        p.autoSwitch = named(new QCheckBox(text("welcome.autoSwitch")), "autoSwitch");
        QFont bold = p.autoSwitch->font();
        bold.setBold(true);
        p.autoSwitch->setFont(bold);
        QObject::connect(p.autoSwitch, &QCheckBox::clicked, window,
                         act([](WelcomeModel::Actions& actions, bool on) {
                             if (actions.onToggleAutoSwitch) actions.onToggleAutoSwitch(on);
                         }));
        layout->addWidget(explainedCheckBox(p.autoSwitch, text("welcome.autoSwitchWhy")));

        auto* sensitivity = new QHBoxLayout;
        sensitivity->addWidget(new QLabel(text("settings.sensitivity")));
        sensitivity->addSpacing(8);
        auto* group = new QButtonGroup(window);
        for (const char* name : kSensitivities) {
            const std::string key = std::string("settings.") + name;
            auto* radio = new QRadioButton(text(key.c_str()));
            radio->setObjectName(QString("sensitivity.") + name);
            group->addButton(radio);
            QObject::connect(radio, &QRadioButton::clicked, window,
                             act([name = std::string(name)](WelcomeModel::Actions& actions, bool) {
                                 if (actions.onSelectSensitivity) actions.onSelectSensitivity(name);
                             }));
            sensitivity->addWidget(radio);
            p.sensitivity[name] = radio;
        }
        sensitivity->addStretch();
        auto* sensitivityBlock = new QVBoxLayout;
        sensitivityBlock->setSpacing(2);
        sensitivityBlock->addLayout(sensitivity);
        sensitivityBlock->addWidget(secondaryLabel(text("welcome.tryIt")));
        layout->addLayout(sensitivityBlock);

        p.launchAtLogin = named(new QCheckBox(text("settings.launchAtLogin")), "launchAtLogin");
        QObject::connect(p.launchAtLogin, &QCheckBox::clicked, window,
                         act([](WelcomeModel::Actions& actions, bool on) {
                             if (actions.onToggleLaunchAtLogin) actions.onToggleLaunchAtLogin(on);
                         }));
        layout->addWidget(p.launchAtLogin);

        p.diagnostics = named(new QCheckBox(text("welcome.betaDiagnostics")), "diagnostics");
        QObject::connect(p.diagnostics, &QCheckBox::clicked, window,
                         act([](WelcomeModel::Actions& actions, bool on) {
                             if (actions.onToggleDiagnostics) actions.onToggleDiagnostics(on);
                         }));
        p.diagnosticsBlock = explainedCheckBox(p.diagnostics, text("welcome.betaDiagnosticsWhy"));
        layout->addWidget(p.diagnosticsBlock);

        QFrame* emailPanel = panel();
        auto* emailLayout = new QVBoxLayout(emailPanel);
        emailLayout->setContentsMargins(12, 10, 12, 10);
        emailLayout->setSpacing(4);
        emailLayout->addWidget(boldLabel(text("welcome.emailTitle")));
        p.email = named(new QLineEdit, "email");
        p.email->setPlaceholderText(text("welcome.emailPlaceholder"));
        p.email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        p.emailInvalid =
            p.email->addAction(window->style()->standardIcon(QStyle::SP_MessageBoxWarning),
                               QLineEdit::TrailingPosition);
        QObject::connect(p.email, &QLineEdit::textEdited, window,
                         [this](const QString& typed) { model_.setEmail(typed.toStdString()); });
        emailLayout->addWidget(p.email);
        emailLayout->addSpacing(2);
        p.emailReleases = named(new QCheckBox(text("welcome.emailReleases")), "emailReleases");
        p.emailContact = named(new QCheckBox(text("welcome.emailContact")), "emailContact");
        for (QCheckBox* box : {p.emailReleases, p.emailContact}) {
            QObject::connect(box, &QCheckBox::clicked, window, [this] {
                model_.setEmailPurposes(
                    {parts_->emailReleases->isChecked(), parts_->emailContact->isChecked()});
            });
            emailLayout->addWidget(box);
        }
        emailLayout->addWidget(secondaryLabel(text("welcome.emailWhy")));
        layout->addWidget(emailPanel);

        auto* ping = new QHBoxLayout;
        ping->setSpacing(12);
        p.activationPing = secondaryLabel({});
        ping->addWidget(p.activationPing, 1);
        p.activationPingToggle = named(new QPushButton, "activationPing");
        QObject::connect(p.activationPingToggle, &QPushButton::clicked, window, [this] {
            const bool enabled = model_.values().activationPingEnabled;
            if (model_.actions().onToggleActivationPing)
                model_.actions().onToggleActivationPing(!enabled);
            sync();
        });
        ping->addWidget(p.activationPingToggle, 0, Qt::AlignTop);
        layout->addLayout(ping);
        layout->addStretch();
    }

    p.steps = named(new QStackedWidget, "steps");
    for (QWidget* content : {intro, access, choices}) p.steps->addWidget(page(content));

    p.dots = new StepDots;
    p.back = named(new QPushButton(text("welcome.back")), "back");
    QObject::connect(p.back, &QPushButton::clicked, window, [this] { model_.back(); });
    p.skip = named(new QPushButton(text("welcome.skip")), "skip");
    p.skip->setFlat(true);
    QObject::connect(p.skip, &QPushButton::clicked, window, [this] { model_.skipToLastStep(); });
    p.next = named(new QPushButton, "next");
    p.next->setDefault(true);
    QObject::connect(p.next, &QPushButton::clicked, window, [this] {
        if (model_.values().step >= WelcomeModel::kLastStep) {
            finish();
        } else {
            model_.next();
        }
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(p.dots, 0, Qt::AlignVCenter);
    bar->addStretch();
    bar->addWidget(p.skip);
    bar->addWidget(p.back);
    bar->addWidget(p.next);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(p.steps, 1);
    layout->addLayout(bar);

    p.refreshTimer = new QTimer(window);
    p.refreshTimer->setInterval(options_.refreshIntervalMs);
    QObject::connect(p.refreshTimer, &QTimer::timeout, window, [this] {
        if (model_.actions().onRefresh) model_.actions().onRefresh();
    });
    window->didShow = [this] { parts_->refreshTimer->start(); };
    window->didHide = [this] { parts_->refreshTimer->stop(); };
    window->didClose = [this] {
        if (onClose) onClose();
    };

    model_.setObserver([this] { sync(); });
}

void WelcomeWindow::finish() {
    model_.next();
    if (parts_->window->isVisible()) parts_->window->close();
}

void WelcomeWindow::sync() {
    Parts& p = *parts_;
    const WelcomeModel::Values& v = model_.values();
    const bool last = v.step >= WelcomeModel::kLastStep;

    p.steps->setCurrentIndex(v.step);
    p.dots->setStep(v.step);
    p.back->setEnabled(v.step > 0);
    p.skip->setVisible(v.step == 0);
    p.next->setText(text(last ? "welcome.done" : "welcome.next"));

    auto showPermission = [](Parts::PermissionRow& row, Permission state) {
        row.granted->setVisible(state == Permission::granted);
        row.grant->setVisible(state != Permission::granted);
    };
    showPermission(p.accessibility, v.accessibility);
    p.accessibilityMissing->setVisible(v.accessibility == Permission::missing);
    showPermission(p.inputMonitoring, v.inputMonitoring);
    p.inputGroupCommand->setVisible(v.inputMonitoring == Permission::missing);
    p.restartNeeded->setVisible(v.inputMonitoring == Permission::requested);

    p.autoSwitch->setChecked(v.autoSwitchEnabled);
    // An unknown mode reads as balanced, as the scorer reads it.
    const auto selected = p.sensitivity.find(v.sensitivity);
    (selected != p.sensitivity.end() ? selected->second : p.sensitivity.at("balanced"))
        ->setChecked(true);
    p.launchAtLogin->setChecked(v.launchAtLogin);
    p.diagnosticsBlock->setVisible(v.showsDiagnosticsDisclosure);
    p.diagnostics->setChecked(v.diagnosticsEnabled);

    const QString email = QString::fromStdString(v.email);
    // Only a change from outside is written back: rewriting what was just typed would move the
    // text cursor to the end.
    if (p.email->text() != email) p.email->setText(email);
    const bool emailValid = WelcomeModel::isValidSignupEmail(v.email);
    p.emailInvalid->setVisible(!v.email.empty() && !emailValid);
    p.emailInvalid->setToolTip(emailValid ? QString() : text("welcome.emailPlaceholder"));
    p.emailReleases->setChecked(v.emailPurposes.releases);
    p.emailContact->setChecked(v.emailPurposes.bugContact);

    p.activationPing->setText(
        text(v.activationPingEnabled ? "welcome.activationPing" : "welcome.activationPingOff"));
    p.activationPingToggle->setText(text(v.activationPingEnabled ? "welcome.activationPingDisable"
                                                                 : "welcome.activationPingEnable"));
}

}  // namespace tavix
