#include "import/import_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "activity_spinner.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "import/drop_zone_view.h"
#include "import/scan_progress_view.h"
#include "view_parts.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace dk = design_kit;

namespace {

// A symbol's picture of `size` points, rendered when the label is first shown: the rows that
// hold these (the folders' counts, the scan's summary) are hidden until a scan, so a start
// renders none of them. The label asks the layout for the picture's size from the first.
class SymbolLabel final : public QLabel {
  public:
    SymbolLabel(QString symbol, double size, QColor color, QWidget* parent)
        : QLabel(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {}

    QSize sizeHint() const override {
        const int side = int(std::lround(size_));
        return {side, side};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void showEvent(QShowEvent* event) override {
        if (pixmap().isNull()) setPixmap(dk::symbolPixmap(symbol_, size_, color_, devicePixelRatioF()));
        QLabel::showEvent(event);
    }

  private:
    QString symbol_;
    double size_;
    QColor color_;
};

// An icon followed by a text, as one row.
QWidget* iconTextItem(const QString& symbol, const QColor& iconColor, QLabel* text,
                      int spacing, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(new SymbolLabel(symbol, 12, iconColor, item));
    text->setParent(item);
    layout->addWidget(text);
    return item;
}

}  // namespace

// ---- Scan button --------------------------------------------------------------------------

ScanButton::ScanButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Scan and match media files"));
    setFocusPolicy(Qt::StrongFocus);
    spinner_ = new ActivitySpinner(13, this);
    spinner_->setColor(Qt::white);
    spinner_->hide();
}

QString ScanButton::label() const {
    return scanning_ ? QStringLiteral("Scanning...") : QStringLiteral("Scan & Match");
}

void ScanButton::setScanning(bool scanning) {
    if (scanning == scanning_) return;
    scanning_ = scanning;
    spinner_->setVisible(scanning);
    update();
}

QColor ScanButton::fillColor() const {
    const QColor accent = dk::color::accent();
    return isEnabled() && !scanning_ ? accent : dk::withOpacity(accent, 0.4);
}

void ScanButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

void ScanButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dk::fillRounded(p, QRectF(rect()), dk::CornerRadius::button, fillColor());
    if (hasFocus()) dk::strokeRoundedInside(p, QRectF(rect()), dk::CornerRadius::button, QColor(255, 255, 255, 120), 1.5);

    const QFont font = dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 14);
    const QFontMetrics metrics(font);
    const QString text = label();
    constexpr int iconSize = 14;
    constexpr int spacing = 8;
    const int contentWidth = iconSize + spacing + metrics.horizontalAdvance(text);
    const int x = (width() - contentWidth) / 2;
    const int centreY = height() / 2;
    if (scanning_) {
        // The spinner is a child; place it where the icon goes.
        spinner_->move(x + (iconSize - spinner_->width()) / 2, centreY - spinner_->height() / 2);
    } else {
        p.drawPixmap(QRect(x, centreY - iconSize / 2, iconSize, iconSize),
                     dk::symbolPixmap(QStringLiteral("bolt.fill"), iconSize, Qt::white, devicePixelRatioF()));
    }
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(x + iconSize + spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---- Import view --------------------------------------------------------------------------

QString ImportView::phaseText(korvel::ScanState state) {
    switch (state) {
        case korvel::ScanState::discovering: return QStringLiteral("Discovering files...");
        case korvel::ScanState::probing: return QStringLiteral("Reading metadata...");
        case korvel::ScanState::matching: return QStringLiteral("Matching timecodes...");
        case korvel::ScanState::idle:
        case korvel::ScanState::done: break;
    }
    return {};
}

ImportView::ImportView(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setAccessibleName(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    // Header.
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 8);
    headerLayout->setSpacing(4);
    auto* title = makeLabel(QStringLiteral("KorvelSync"), "AvenirNext-DemiBold", 22, dk::DS::textActive(), header);
    auto* tagline = makeLabel(QStringLiteral("Dual-System Audio Sync for Final Cut Pro"), "AvenirNext-Regular", 13,
                              dk::color::textTertiary(), header);
    headerLayout->addWidget(title, 0, Qt::AlignHCenter);
    headerLayout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addWidget(header);

    // Drop zones. The combined zone shows a folder only while both folders are that folder;
    // giving it one sets both.
    auto* zones = new QVBoxLayout;
    zones->setSpacing(10);
    korvel::ImportController* c = &controller_;
    combinedZone_ = new DropZoneView(
        QStringLiteral("Drop one folder containing video AND audio"), QStringLiteral("folder.fill.badge.plus"),
        FolderBinding{[c]() -> std::optional<fs::path> {
                          if (*c->videoFolderURL && *c->audioFolderURL && **c->videoFolderURL == **c->audioFolderURL)
                              return *c->videoFolderURL;
                          return std::nullopt;
                      },
                      [c](std::optional<fs::path> folder) {
                          c->videoFolderURL.set(folder);
                          c->audioFolderURL.set(std::move(folder));
                      }},
        this);
    auto* divider = new QHBoxLayout;
    divider->setSpacing(4);
    auto rule = [this] {
        auto* line = new QWidget(this);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, dk::color::divider());
        line->setPalette(palette);
        return line;
    };
    auto* orSplit = makeLabel(QStringLiteral("or split"), "AvenirNext-Regular", 12, dk::color::textTertiary(), this);
    orSplit->setContentsMargins(6, 0, 6, 0);
    divider->addWidget(rule(), 1, Qt::AlignVCenter);
    divider->addWidget(orSplit);
    divider->addWidget(rule(), 1, Qt::AlignVCenter);
    videoZone_ = new DropZoneView(
        QStringLiteral("Drop Video Folder"), QStringLiteral("film"),
        FolderBinding{[c] { return *c->videoFolderURL; },
                      [c](std::optional<fs::path> folder) { c->videoFolderURL.set(std::move(folder)); }},
        this);
    audioZone_ = new DropZoneView(
        QStringLiteral("Drop Audio Folder"), QStringLiteral("waveform"),
        FolderBinding{[c] { return *c->audioFolderURL; },
                      [c](std::optional<fs::path> folder) { c->audioFolderURL.set(std::move(folder)); }},
        this);

    countsRow_ = new QWidget(this);
    auto* countsLayout = new QHBoxLayout(countsRow_);
    countsLayout->setContentsMargins(0, 0, 0, 0);
    countsLayout->setSpacing(16);
    videoCountLabel_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textSecondary(), countsRow_);
    audioCountLabel_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textSecondary(), countsRow_);
    countsLayout->addStretch(1);
    countsLayout->addWidget(iconTextItem(QStringLiteral("film"), dk::color::textSecondary(), videoCountLabel_, 4, countsRow_));
    countsLayout->addWidget(iconTextItem(QStringLiteral("waveform"), dk::color::textSecondary(), audioCountLabel_, 4, countsRow_));
    countsLayout->addStretch(1);

    zones->addWidget(combinedZone_);
    zones->addLayout(divider);
    zones->addWidget(videoZone_);
    zones->addWidget(audioZone_);
    zones->addWidget(countsRow_);
    layout->addLayout(zones);

    // Scan button.
    scanButton_ = new ScanButton(this);
    layout->addSpacing(4);
    layout->addWidget(scanButton_);
    connect(scanButton_, &QAbstractButton::clicked, this, [this] { controller_.startScan(); });

    // Status area: the progress while scanning, the summary when done, nothing while idle.
    progressView_ = new ScanProgressView(this);
    layout->addWidget(progressView_);
    scanErrorLabel_ = makeLabel({}, "AvenirNext-Medium", 12, dk::DS::statusError(), this);
    scanErrorLabel_->setObjectName(QStringLiteral("scanError"));
    scanErrorLabel_->setWordWrap(true);
    scanErrorLabel_->setAlignment(Qt::AlignHCenter);
    scanErrorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(scanErrorLabel_);
    waitingLabel_ = makeLabel({}, "AvenirNext-Medium", 12, dk::DS::statusWarning(), this);
    waitingLabel_->setObjectName(QStringLiteral("scanWaiting"));
    waitingLabel_->setWordWrap(true);
    waitingLabel_->setAlignment(Qt::AlignHCenter);
    waitingLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    waitingLabel_->hide();
    layout->addWidget(waitingLabel_);
    silentFolder_.setSingleShot(true);
    silentFolder_.setInterval(silentFolderMs);
    connect(&silentFolder_, &QTimer::timeout, this, &ImportView::refreshWaiting);

    doneSection_ = new QWidget(this);
    auto* doneLayout = new QVBoxLayout(doneSection_);
    doneLayout->setContentsMargins(0, 4, 0, 0);
    doneLayout->setSpacing(8);
    auto* countItems = new QHBoxLayout;
    countItems->setSpacing(16);
    matchedLabel_ = makeLabel({}, "AvenirNext-Medium", 12, dk::DS::textActive(), doneSection_);
    unmatchedLabel_ = makeLabel({}, "AvenirNext-Medium", 12, dk::DS::textActive(), doneSection_);
    countItems->addStretch(1);
    countItems->addWidget(iconTextItem(QStringLiteral("checkmark.circle.fill"), dk::DS::statusOK(), matchedLabel_, 4, doneSection_));
    countItems->addWidget(iconTextItem(QStringLiteral("xmark.circle.fill"), dk::DS::statusError(), unmatchedLabel_, 4, doneSection_));
    countItems->addStretch(1);
    scannedLabel_ = makeLabel({}, "AvenirNext-Regular", 12, dk::color::textTertiary(), doneSection_);
    doneLayout->addLayout(countItems);
    doneLayout->addWidget(scannedLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(doneSection_);

    layout->addStretch(1);

    connect(&bridge, &ControllerBridge::changed, this, &ImportView::refresh);
    refreshFolders();
    refreshScan();
    refreshCounts();
    refreshDone();
}

void ImportView::refresh(const QString& field) {
    if (field == QLatin1String("videoFolderURL") || field == QLatin1String("audioFolderURL")) {
        refreshFolders();
        refreshScan();
    } else if (field == QLatin1String("scanError")) {
        refreshScan();
        refreshDone();
    } else if (field == QLatin1String("scanFolder")) {
        // Each folder gets its own time to answer.
        if (controller_.scanFolder->has_value())
            silentFolder_.start();
        else
            silentFolder_.stop();
        refreshWaiting();
    } else if (field == QLatin1String("scanState") || field == QLatin1String("progress")) {
        refreshScan();
        refreshDone();
    } else if (field == QLatin1String("discoveryResult")) {
        refreshCounts();
    } else if (field == QLatin1String("scanResult") || field == QLatin1String("syncGroups")) {
        refreshDone();
    }
}

void ImportView::refreshFolders() {
    combinedZone_->refresh();
    videoZone_->refresh();
    audioZone_->refresh();
}

void ImportView::refreshScan() {
    const korvel::ScanState state = *controller_.scanState;
    const bool scanning = isScanning(state);
    scanButton_->setScanning(scanning);
    scanButton_->setEnabled(controller_.canScan() && !scanning);
    progressView_->setVisible(scanning);
    if (scanning) progressView_->setProgress(phaseText(state), *controller_.progress);
    const auto& error = *controller_.scanError;
    scanErrorLabel_->setText(error ? QString::fromStdString(*error) : QString());
    scanErrorLabel_->setAccessibleName(scanErrorLabel_->text());
    scanErrorLabel_->setVisible(error.has_value() && !scanning);
    refreshWaiting();
}

void ImportView::refreshWaiting() {
    const auto& folder = *controller_.scanFolder;
    const bool waiting = folder && isScanning(*controller_.scanState) && !silentFolder_.isActive();
    waitingLabel_->setText(waiting ? QStringLiteral("Waiting for \u201c%1\u201d to answer. A network share or a disk "
                                                    "that stopped answering holds the scan until it answers again.")
                                         .arg(QString::fromStdString(folder->string()))
                                   : QString());
    waitingLabel_->setAccessibleName(waitingLabel_->text());
    waitingLabel_->setVisible(waiting);
}

QString ImportView::waitingText() const { return waitingLabel_->isVisibleTo(this) ? waitingLabel_->text() : QString(); }

void ImportView::refreshCounts() {
    const auto& discovery = *controller_.discoveryResult;
    countsRow_->setVisible(discovery.has_value());
    if (!discovery) return;
    videoCountLabel_->setText(QStringLiteral("%1 videos").arg(discovery->videoCount()));
    audioCountLabel_->setText(QStringLiteral("%1 audios").arg(discovery->audioCount()));
}

void ImportView::refreshDone() {
    // A scan that could not start says why; the counts of an earlier one do not stand under it.
    const bool done = *controller_.scanState == korvel::ScanState::done && !controller_.scanError->has_value();
    doneSection_->setVisible(done);
    if (!done) return;
    matchedLabel_->setText(QStringLiteral("%1 matched").arg(controller_.matchedCount()));
    unmatchedLabel_->setText(QStringLiteral("%1 unmatched").arg(controller_.unmatchedCount()));
    const auto& result = *controller_.scanResult;
    scannedLabel_->setVisible(result.has_value());
    if (result) {
        // One fractional digit in the user's locale (a comma in German).
        scannedLabel_->setText(QStringLiteral("Scanned %1 files in %2s")
                                   .arg(result->totalFiles())
                                   .arg(QLocale().toString(result->scanDuration, 'f', 1)));
    }
}

QString ImportView::countsText() const {
    return countsRow_->isHidden() ? QString() : videoCountLabel_->text() + QLatin1Char(' ') + audioCountLabel_->text();
}

QString ImportView::doneText() const {
    if (doneSection_->isHidden()) return {};
    QString text = matchedLabel_->text() + QLatin1Char(' ') + unmatchedLabel_->text();
    if (!scannedLabel_->isHidden()) text += QLatin1Char(' ') + scannedLabel_->text();
    return text;
}

}  // namespace korvel::app
