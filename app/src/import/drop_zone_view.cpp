#include "import/drop_zone_view.h"

#include <QDragEnterEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <system_error>

#include "core/platform/file_access.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace dk = design_kit;

namespace {

constexpr int kZoneHeight = 100;
constexpr double kCornerRadius = 10;

QColor mix(const QColor& from, const QColor& to, double amount) {
    auto lerp = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

// The last folder chosen or dropped on a zone in this run: the next chooser opens beside it,
// where a shooting day's other folder usually is (the sound folder next to the camera folder).
fs::path& lastZoneFolder() {
    static fs::path folder;
    return folder;
}

QString chooserStart() {
    // A folder on a share that stopped answering would hold the dialog too: home instead.
    const fs::path beside = lastZoneFolder().parent_path();
    if (!beside.empty() && korvel::typeWithin(beside, korvel::kInterfaceLookLimit) == fs::file_type::directory)
        return QString::fromStdString(beside.string());
    return QDir::homePath();
}

std::optional<fs::path> dialogFolderPicker(QWidget* parent, const QString& message) {
    QFileDialog dialog(parent, message, chooserStart());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return fs::path(chosen.front().toStdString());
}

DropZoneView::FolderPicker& folderPicker() {
    static DropZoneView::FolderPicker picker = dialogFolderPicker;
    return picker;
}

// A one-line label that cuts its text at the end when it does not fit.
class ElidedLabel final : public QLabel {
  public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        updateText();
    }
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        updateText();
    }

  private:
    void updateText() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }
    QString full_;
};

}  // namespace

void DropZoneView::setFolderPicker(FolderPicker picker) {
    folderPicker() = picker ? std::move(picker) : FolderPicker(dialogFolderPicker);
}

DropZoneView::DropZoneView(QString title, QString icon, FolderBinding folder, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), icon_(std::move(icon)), binding_(std::move(folder)) {
    setAcceptDrops(true);
    setFixedHeight(kZoneHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_);
    setAccessibleDescription(QStringLiteral("Drop a folder here or click to choose one"));

    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    emptyContent_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyContent_);
    emptyLayout->setSpacing(8);
    emptyLayout->addStretch(1);
    emptyIcon_ = new QLabel(emptyContent_);
    emptyIcon_->setAlignment(Qt::AlignCenter);
    emptyTitle_ = new QLabel(title_, emptyContent_);
    emptyTitle_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 13));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon_);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addStretch(1);

    stack_->addWidget(emptyContent_);

    hoverAnimation_ = new QVariantAnimation(this);
    hoverAnimation_->setDuration(150);
    hoverAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toDouble();
        applyColors();
    });
    refresh();
}

QSize DropZoneView::sizeHint() const { return {400, kZoneHeight}; }

// The filled zone's parts are made when it first shows a folder: a start on empty zones shows
// none of them.
void DropZoneView::buildFilledContent() {
    filledContent_ = new QWidget(this);
    auto* filledLayout = new QHBoxLayout(filledContent_);
    filledLayout->setContentsMargins(16, 12, 16, 12);
    filledLayout->setSpacing(10);
    folderIcon_ = new QLabel(filledContent_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    nameLabel_ = new ElidedLabel(filledContent_);
    nameLabel_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 14));
    dk::setForeground(nameLabel_, dk::DS::textActive());
    pathLabel_ = new ElidedLabel(filledContent_);
    pathLabel_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    dk::setForeground(pathLabel_, dk::color::textTertiary());
    texts->addWidget(nameLabel_);
    texts->addWidget(pathLabel_);
    texts->addStretch(1);
    removeButton_ = new QToolButton(filledContent_);
    removeButton_->setAutoRaise(true);
    removeButton_->setCursor(Qt::ArrowCursor);
    removeButton_->setIcon(dk::symbolIcon(QStringLiteral("xmark.circle.fill"), dk::color::textSecondary(), 16));
    removeButton_->setIconSize(QSize(16, 16));
    removeButton_->setAccessibleName(QStringLiteral("Remove folder"));
    removeButton_->setToolTip(QStringLiteral("Remove folder"));
    removeButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(removeButton_, &QToolButton::clicked, this, [this] {
        binding_.set(std::nullopt);
        refresh();
    });
    filledLayout->addWidget(folderIcon_);
    filledLayout->addLayout(texts, 1);
    filledLayout->addWidget(removeButton_);
    stack_->addWidget(filledContent_);
    keepTabOrderWithin(*this);
}

void DropZoneView::refresh() {
    const std::optional<fs::path> folder = binding_.get();
    if (folder && filledContent_ == nullptr) buildFilledContent();
    emptyContent_->setVisible(!folder);
    if (filledContent_ != nullptr) filledContent_->setVisible(folder.has_value());
    if (folder) {
        // A folder given with a trailing separator still names itself, not "".
        const fs::path shown = folder->has_filename() ? *folder : folder->parent_path();
        static_cast<ElidedLabel*>(nameLabel_)->setFullText(QString::fromStdString(shown.filename().string()));
        static_cast<ElidedLabel*>(pathLabel_)->setFullText(QString::fromStdString(shown.parent_path().string()));
        setCursor(Qt::ArrowCursor);
        setAccessibleDescription(QString::fromStdString(shown.string()));
    } else {
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(QStringLiteral("Drop a folder here or click to choose one"));
    }
    applyColors();
    update();
}

QString DropZoneView::folderNameText() const {
    return nameLabel_ != nullptr ? static_cast<ElidedLabel*>(nameLabel_)->fullText() : QString();
}
QString DropZoneView::parentPathText() const {
    return pathLabel_ != nullptr ? static_cast<ElidedLabel*>(pathLabel_)->fullText() : QString();
}

void DropZoneView::applyColors() {
    const qreal dpr = devicePixelRatioF();
    const QColor iconColor = mix(dk::DS::textPlaceholder(), dk::color::accent(), hoverAmount_);
    emptyIcon_->setPixmap(dk::symbolPixmap(icon_, 24, iconColor, dpr));
    dk::setForeground(emptyTitle_, mix(dk::DS::textPlaceholder(), dk::DS::textActive(), hoverAmount_));
    if (folderIcon_ != nullptr)
        folderIcon_->setPixmap(dk::symbolPixmap(QStringLiteral("folder.fill"), 20, dk::color::accent(), dpr));
    update();
}

void DropZoneView::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    hoverAnimation_->stop();
    hoverAnimation_->setStartValue(hoverAmount_);
    hoverAnimation_->setEndValue(hovering ? 1.0 : 0.0);
    hoverAnimation_->start();
}

void DropZoneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const QColor fill = mix(dk::DS::bgDropZone(), dk::withOpacity(dk::color::accent(), 0.08), hoverAmount_);
    dk::fillRounded(p, r, kCornerRadius, fill);

    const double lineWidth = 1.0 + hoverAmount_;
    const QColor stroke = mix(dk::DS::border(), dk::color::accent(), hoverAmount_);
    QPen pen(stroke, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!binding_.get()) {
        // 6 pt drawn, 4 pt gap (Qt counts dashes in line widths).
        pen.setDashPattern({6.0 / lineWidth, 4.0 / lineWidth});
        pen.setDashOffset(0);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double inset = lineWidth / 2;
    p.drawPath(dk::continuousRoundedRect(r.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset));
}

void DropZoneView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !binding_.get())
        chooseFolder();
    QWidget::mouseReleaseEvent(event);
}

QString DropZoneView::chooserMessage() const {
    // The zone titles already name the folder ("Drop Video Folder"); ask with the kind of
    // folder alone.
    QString kind = title_;
    if (kind.startsWith(QStringLiteral("Drop "))) kind = kind.mid(5);
    kind = kind.toLower();
    if (kind.startsWith(QStringLiteral("one "))) return QStringLiteral("Choose %1").arg(kind);
    return QStringLiteral("Choose the %1").arg(kind);
}

void DropZoneView::chooseFolder() {
    if (std::optional<fs::path> chosen = folderPicker()(this, chooserMessage())) {
        lastZoneFolder() = *chosen;
        binding_.set(std::move(chosen));
        refresh();
    }
}

bool DropZoneView::acceptDroppedUrls(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
    const fs::path location(urls.front().toLocalFile().toStdString());
    // Asked on a thread and waited for briefly: a folder of a share that stopped answering is
    // taken as the folder it was dropped as, and the scan says what it waits for.
    const std::optional<fs::file_type> type = korvel::typeWithin(location, korvel::kInterfaceLookLimit);
    if (type && *type != fs::file_type::directory) return false;
    lastZoneFolder() = location;
    binding_.set(location);
    refresh();
    return true;
}

void DropZoneView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setHovering(true);
}

void DropZoneView::dragLeaveEvent(QDragLeaveEvent*) { setHovering(false); }

void DropZoneView::dropEvent(QDropEvent* event) {
    setHovering(false);
    if (acceptDroppedUrls(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace korvel::app
