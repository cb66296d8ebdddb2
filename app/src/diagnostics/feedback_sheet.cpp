#include "diagnostics/feedback_sheet.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "shell/about_window.h"
#include "shell/app_services.h"
#include "core/controllers/executor.h"
#include "core/platform/user_defaults.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/status.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

// How long the thanks stay readable before the sheet closes itself.
constexpr int kCloseAfterSuccessMs = 1500;

QLabel* sheetSectionTitle(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, "AvenirNext-DemiBold", 12, dk::color::textSecondary(), parent);
    label->setContentsMargins(0, 6, 0, 0);
    return label;
}

QLabel* sheetCaption(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, "AvenirNext-Regular", 11, dk::color::textTertiary(), parent);
    label->setWordWrap(true);
    return label;
}

std::vector<uint8_t> bytesOf(const QByteArray& data) { return {data.begin(), data.end()}; }

struct SendOutcome {
    std::optional<std::string> id;
    QString error;
};

}  // namespace

QString FeedbackSheet::formatBytes(qint64 bytes) {
    const double kilobytes = static_cast<double>(bytes) / 1024.0;
    if (kilobytes >= 1024) return QString::asprintf("%.1f MB", kilobytes / 1024.0);
    return QString::asprintf("%.0f KB", kilobytes);
}

FeedbackSheet* FeedbackSheet::present(AppServices& services, QWidget* mainWindow,
                                      const QString& origin, const QString& liveDiagnostics) {
    auto* sheet = new FeedbackSheet(services, mainWindow, origin, liveDiagnostics);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

FeedbackSheet::FeedbackSheet(AppServices& services, QWidget* mainWindow, QString origin,
                             QString liveDiagnostics)
    : QDialog(mainWindow),
      services_(services),
      mainWindow_(mainWindow),
      origin_(std::move(origin)),
      liveDiagnostics_(std::move(liveDiagnostics)),
      // Taken once, so that what the sheet shows is what a send carries.
      report_(korvel::FeedbackService::diagnosticsReport(services.defaults(),
                                                         AboutWindow::appVersion().toStdString(),
                                                         std::chrono::system_clock::now())) {
    setObjectName(QStringLiteral("feedbackSheet"));
    setWindowTitle(QStringLiteral("Send Feedback"));
    setAccessibleName(QStringLiteral("Send Feedback"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(540, 640);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dk::color::surface());
    setPalette(palette);
    dk::setForeground(this, dk::DS::textActive());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 12);
    auto* icon = new QLabel(header);
    icon->setPixmap(dk::symbolPixmap(QStringLiteral("envelope.badge"), 22, dk::color::accent(),
                                     devicePixelRatioF()));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(QStringLiteral("Send Feedback"), "AvenirNext-DemiBold", 14,
                                dk::DS::textActive(), header));
    titles->addWidget(
        sheetCaption(QStringLiteral("Goes straight to me. No need to copy anything."), header));
    headerRow->addWidget(icon);
    headerRow->addLayout(titles, 1);
    layout->addWidget(header);
    layout->addWidget(new dk::Divider(this));

    // Content.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(6);

    column->addWidget(sheetSectionTitle(QStringLiteral("Your Feedback"), content));
    message_ = new QPlainTextEdit(content);
    message_->setAccessibleName(QStringLiteral("Your Feedback"));
    message_->setMinimumHeight(140);
    message_->setTabChangesFocus(true);
    column->addWidget(message_);
    column->addWidget(sheetCaption(
        QStringLiteral("What's broken, what would be cool, where are you stuck?"), content));

    column->addWidget(sheetSectionTitle(QStringLiteral("Optional"), content));
    screenshotSwitch_ = new QCheckBox(QStringLiteral("Include current screenshot"), content);
    screenshotSwitch_->setAccessibleName(screenshotSwitch_->text());
    column->addWidget(screenshotSwitch_);
    screenshotPreview_ = new QLabel(content);
    screenshotPreview_->setAccessibleName(QStringLiteral("Screenshot"));
    screenshotPreview_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    screenshotSize_ = sheetCaption(QString(), content);
    column->addWidget(screenshotPreview_);
    column->addWidget(screenshotSize_);
    userNameSwitch_ =
        new QCheckBox(QStringLiteral("Include my user name (%1)")
                          .arg(QString::fromStdString(korvel::FeedbackService::loginName())),
                      content);
    userNameSwitch_->setAccessibleName(QStringLiteral("Include my user name"));
    column->addWidget(userNameSwitch_);

    column->addWidget(
        sheetSectionTitle(QStringLiteral("Sent automatically (for diagnostics)"), content));
    auto* facts = new QFormLayout;
    facts->setLabelAlignment(Qt::AlignRight);
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(2);
    auto factLabel = [content](const QString& text) {
        return makeLabel(text, "AvenirNext-Regular", 12, dk::color::textTertiary(), content);
    };
    auto factValue = [content](const QString& text) {
        QLabel* value = makeLabel(text, "AvenirNext-Regular", 12, dk::DS::textActive(), content);
        value->setWordWrap(true);
        return value;
    };
    senderValue_ = factValue(QString());
    facts->addRow(factLabel(QStringLiteral("Sender")), senderValue_);
    // The caption is made before its value, whatever order a compiler evaluates arguments in, so
    // that the sheet's widgets stand in one order in every build.
    auto addFact = [&](const QString& caption, const QString& text) {
        QLabel* label = factLabel(caption);
        facts->addRow(label, factValue(text));
    };
    addFact(QStringLiteral("App version"), AboutWindow::appVersion());
    addFact(QStringLiteral("System"), QString::fromStdString(korvel::FeedbackService::osVersion()));
    if (!origin_.isEmpty()) addFact(QStringLiteral("Area"), origin_);
    column->addLayout(facts);
    column->addWidget(sheetCaption(
        QStringLiteral("Also: settings, sync-group count + match status. No media; file paths are "
                       "cut to file names. This is everything that will be sent:"),
        content));
    preview_ = new QPlainTextEdit(content);
    preview_->setObjectName(QStringLiteral("feedbackPreview"));
    preview_->setAccessibleName(QStringLiteral("What will be sent"));
    preview_->setReadOnly(true);
    preview_->setMinimumHeight(160);
    preview_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 11));
    column->addWidget(preview_);

    statusRow_ = new QWidget(content);
    auto* statusLayout = new QHBoxLayout(statusRow_);
    statusLayout->setContentsMargins(0, 6, 0, 0);
    statusIcon_ = new QLabel(statusRow_);
    status_ = makeLabel(QString(), "AvenirNext-Medium", 12, dk::DS::textActive(), statusRow_);
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("Send result"));
    statusLayout->addWidget(statusIcon_, 0, Qt::AlignTop);
    statusLayout->addWidget(status_, 1);
    statusRow_->hide();
    column->addWidget(statusRow_);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(new dk::Divider(this));

    // Footer.
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 12);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    send_ = new QPushButton(QStringLiteral("Send Feedback"), footer);
    send_->setObjectName(QStringLiteral("sendFeedback"));
    send_->setAccessibleName(QStringLiteral("Send Feedback"));
    send_->setDefault(true);
    footerRow->addWidget(cancel);
    footerRow->addStretch(1);
    footerRow->addWidget(send_);
    layout->addWidget(footer);

    // The kit's colours for the two switches and the prominent send button, readable on the dark
    // sheet.
    setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid %1;"
                       " border-radius: 3px; background: %2; }"
                       "QCheckBox::indicator:checked { background: %3; border-color: %3; }"
                       "QPushButton#sendFeedback { background: %3; color: white; border: none;"
                       " border-radius: 5px; padding: 5px 14px; }"
                       "QPushButton#sendFeedback:disabled { background: %4; color: %5; }")
            .arg(dk::color::textTertiary().name(QColor::HexArgb), dk::DS::bgInput().name(),
                 dk::color::accent().name(), dk::DS::bgSurface().name(),
                 dk::color::textTertiary().name(QColor::HexArgb)));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send_, &QPushButton::clicked, this, &FeedbackSheet::startSending);
    connect(message_, &QPlainTextEdit::textChanged, this, &FeedbackSheet::refresh);
    connect(userNameSwitch_, &QCheckBox::toggled, this, &FeedbackSheet::refresh);
    connect(screenshotSwitch_, &QCheckBox::toggled, this, &FeedbackSheet::screenshotSwitched);
    refresh();
}

korvel::FeedbackPayload FeedbackSheet::payload() const {
    korvel::FeedbackDraft draft;
    draft.text = message_->toPlainText().toStdString();
    draft.includeUserName = userNameSwitch_->isChecked();
    draft.appVersion = AboutWindow::appVersion().toStdString();
    draft.origin = origin_.toStdString();
    draft.liveDiagnostics = liveDiagnostics_.toStdString();
    // Whatever capture has arrived; one still running is not waited for.
    if (screenshotSwitch_->isChecked() && screenshot_) draft.screenshotPNG = bytesOf(*screenshot_);
    return korvel::FeedbackService::payload(draft, report_);
}

QString FeedbackSheet::previewText() const { return preview_->toPlainText(); }
QString FeedbackSheet::statusText() const {
    return statusRow_->isHidden() ? QString() : status_->text();
}
QString FeedbackSheet::screenshotSizeText() const {
    return screenshotSize_->isHidden() ? QString() : screenshotSize_->text();
}

void FeedbackSheet::screenshotSwitched(bool on) {
    ++captureGeneration_;
    screenshot_.reset();
    if (on) {
        // Shown once the sheet has painted "Creating screenshot…".
        QTimer::singleShot(0, this, [this, generation = captureGeneration_] {
            if (generation == captureGeneration_) captureScreenshot();
        });
    }
    refresh();
}

void FeedbackSheet::captureScreenshot() {
    if (mainWindow_ == nullptr) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The window alone, as it is drawn, without the sheet over it.
    if (!mainWindow_->grab().save(&buffer, "PNG")) return;
    screenshot_ = png;
    refresh();
}

void FeedbackSheet::refresh() {
    senderValue_->setText(userNameSwitch_->isChecked()
                              ? QString::fromStdString(korvel::FeedbackService::loginName())
                              : QStringLiteral("not sent"));
    const bool wantShot = screenshotSwitch_->isChecked();
    QPixmap picture;
    if (wantShot && screenshot_) picture.loadFromData(*screenshot_, "PNG");
    screenshotPreview_->setVisible(wantShot);
    screenshotSize_->setVisible(wantShot && !picture.isNull());
    if (!picture.isNull()) {
        screenshotPreview_->setPixmap(picture.scaledToHeight(160, Qt::SmoothTransformation));
        screenshotSize_->setText(QStringLiteral("Size: ") + formatBytes(screenshot_->size()));
    } else {
        screenshotPreview_->setPixmap({});
        screenshotPreview_->setText(QStringLiteral("Creating screenshot…"));
        dk::setForeground(screenshotPreview_, dk::color::textTertiary());
    }
    const QString shown = QString::fromStdString(korvel::FeedbackService::preview(payload()));
    if (preview_->toPlainText() != shown) preview_->setPlainText(shown);
    send_->setText(sending_ ? QStringLiteral("Sending…") : QStringLiteral("Send Feedback"));
    send_->setEnabled(!sending_ && !message_->toPlainText().trimmed().isEmpty());
}

void FeedbackSheet::startSending() {
    if (sending_ || message_->toPlainText().trimmed().isEmpty()) return;
    sending_ = true;
    refresh();
    auto service = std::make_shared<korvel::FeedbackService>(
        korvel::FeedbackConfiguration::load(services_.defaults()));
    QPointer<FeedbackSheet> self(this);
    korvel::deliver(
        services_.executor(),
        [service, payload = payload()]() -> SendOutcome {
            try {
                return {service->send(payload), {}};
            } catch (const std::exception& error) {
                return {std::nullopt, QString::fromUtf8(error.what())};
            }
        },
        [self](SendOutcome outcome) {
            // A sheet closed while its upload ran has nothing left to show.
            if (self) self->finishSending(outcome.id, outcome.error);
        });
}

void FeedbackSheet::finishSending(const std::optional<std::string>& id, const QString& error) {
    statusOK_ = id.has_value();
    status_->setText(
        id ? QStringLiteral("Thanks! Feedback received (ID: %1)").arg(QString::fromStdString(*id))
           : QStringLiteral("Send failed: ") + error);
    const QColor color = id ? dk::DS::statusOK() : QColor(255, 149, 0);
    statusIcon_->setPixmap(dk::symbolPixmap(id ? QStringLiteral("checkmark.circle.fill")
                                               : QStringLiteral("exclamationmark.circle.fill"),
                                            14, color, devicePixelRatioF()));
    statusRow_->show();
    if (id) {
        QTimer::singleShot(kCloseAfterSuccessMs, this, [this] {
            sending_ = false;
            accept();
        });
        return;
    }
    sending_ = false;
    refresh();
}

}  // namespace korvel::app
