#include "naming/batch_renamer_sheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/utilities/match_results.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "naming/naming_view_parts.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

QLineEdit* textField(const QString& placeholder, const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    field->setClearButtonEnabled(false);
    return field;
}

QString digitsSuffix(int digits) { return digits == 1 ? QStringLiteral(" digit") : QStringLiteral(" digits"); }

}  // namespace

// ---- Preview lines --------------------------------------------------------------------------

BatchRenamePreviewView::BatchRenamePreviewView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int BatchRenamePreviewView::lineHeight() const { return QFontMetrics(monospacedFont(12)).height() + 4; }

void BatchRenamePreviewView::setLines(std::vector<korvel::BatchRenamePreview::Line> lines) {
    lines_ = std::move(lines);
    setFixedHeight(std::max(0, static_cast<int>(lines_.size()) * lineHeight() - 4));
    update();
}

QSize BatchRenamePreviewView::sizeHint() const { return QSize(400, height()); }

void BatchRenamePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(monospacedFont(12));
    const int arrow = 12;
    const int half = (width() - arrow - 16) / 2;
    const QPixmap arrowPixmap = dk::symbolPixmap(QStringLiteral("arrow.right"), 9,
                                                 dk::withOpacity(dk::color::textTertiary(), 0.5), devicePixelRatioF());
    int y = 0;
    for (const auto& line : lines_) {
        const int h = lineHeight() - 4;
        const QRect before(0, y, half, h);
        const QRect after(half + 8 + arrow + 8, y, half, h);
        painter.setPen(dk::color::textTertiary());
        painter.drawText(before, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(qText(line.before), Qt::ElideRight, before.width()));
        painter.drawPixmap(QRect(half + 8, y + (h - 10) / 2, 10, 10), arrowPixmap);
        painter.setPen(line.changed() ? dk::color::accent() : dk::DS::textActive());
        painter.drawText(after, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(qText(line.after), Qt::ElideRight, after.width()));
        y += lineHeight();
    }
}

// ---- Sheet ----------------------------------------------------------------------------------

BatchRenamerSheet::BatchRenamerSheet(korvel::ImportController& controller, ControllerBridge& bridge,
                                     korvel::UserDefaults& defaults, QWidget* parent)
    : QDialog(parent), controller_(controller), defaults_(defaults) {
    setWindowTitle(QStringLiteral("Batch Rename Clips"));
    setAccessibleName(QStringLiteral("Batch Rename Clips"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(540, 600);
    fillBackground(this, dk::DS::tolvaneBase());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->addWidget(makeLabel(QStringLiteral("Batch Rename Clips"), "AvenirNext-DemiBold", 18, dk::DS::textActive(), this));
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setIcon(dk::symbolIcon(QStringLiteral("xmark.circle.fill"), dk::color::textSecondary(), 18));
    close->setIconSize(QSize(18, 18));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);
    layout->addWidget(makeInsetDivider(this));
    layout->addWidget(buildFields());
    layout->addWidget(makeInsetDivider(this));

    auto* previewBox = new QVBoxLayout;
    previewBox->setContentsMargins(20, 20, 20, 20);
    previewBox->setSpacing(6);
    previewBox->addWidget(makeLabel(QStringLiteral("PREVIEW"), "AvenirNext-DemiBold", 12, dk::color::textTertiary(), this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(220);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(4);
    preview_ = new BatchRenamePreviewView(content);
    contentLayout->addWidget(preview_);
    more_ = makeLabel(QString(), "AvenirNext-Regular", 12, dk::withOpacity(dk::color::textTertiary(), 0.6), content);
    more_->setContentsMargins(0, 4, 0, 0);
    contentLayout->addWidget(more_);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    previewBox->addWidget(scroll);
    layout->addLayout(previewBox);
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addWidget(makeInsetDivider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    clear_ = new QPushButton(QStringLiteral("Clear all manual names"), this);
    clear_->setFlat(true);
    clear_->setAutoDefault(false);
    clear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(dk::DS::statusError().name()));
    clear_->setAccessibleName(clear_->text());
    dk::Tooltip::install(clear_, QStringLiteral("Drop every per-clip manual rename, fall back to the auto-derived names "
                                                "from the chosen Source."));
    footer->addWidget(clear_);
    footer->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_->setDefault(true);
    apply_->setAccessibleName(QStringLiteral("Apply"));
    apply_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 5px; padding: 4px 14px; }"
                                         "QPushButton:disabled { background: %2; color: %3; }")
                              .arg(dk::color::accent().name(), dk::withOpacity(dk::color::accent(), 0.3).name(QColor::HexArgb),
                                   dk::withOpacity(QColor(Qt::white), 0.4).name(QColor::HexArgb)));
    footer->addWidget(cancel_);
    footer->addWidget(apply_);
    layout->addLayout(footer);

    connect(clear_, &QPushButton::clicked, this, &BatchRenamerSheet::clearManualNames);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] {
        applyToAll();
        accept();
    });
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups")) refresh();
    });
    refresh();
}

QWidget* BatchRenamerSheet::buildFields() {
    auto* host = new QWidget(this);
    auto* form = new QFormLayout(host);
    form->setContentsMargins(20, 20, 20, 20);
    form->setVerticalSpacing(14);
    form->setLabelAlignment(Qt::AlignLeft);
    auto label = [host](const char* text) {
        QLabel* l = makeLabel(QString::fromUtf8(text), "AvenirNext-Medium", 13, dk::DS::textActive(), host);
        l->setFixedWidth(120);
        return l;
    };
    find_ = textField(QStringLiteral("e.g. _"), QStringLiteral("Find"), host);
    replace_ = textField(QStringLiteral("e.g. -"), QStringLiteral("Replace with"), host);
    prefix_ = textField(QStringLiteral("(none)"), QStringLiteral("Prefix"), host);
    suffix_ = textField(QStringLiteral("(none)"), QStringLiteral("Suffix"), host);

    auto* padRow = new QHBoxLayout;
    pad_ = new QSpinBox(host);
    pad_->setRange(0, korvel::BatchRenameFields::maxPadDigits);
    pad_->setSuffix(digitsSuffix(0));
    pad_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 13));
    pad_->setAccessibleName(QStringLiteral("Pad numbers to"));
    padRow->addWidget(pad_);
    padRow->addStretch(1);
    padRow->addWidget(makeLabel(QStringLiteral("0 = no padding"), "AvenirNext-Regular", 12, dk::color::textTertiary(), host));

    form->addRow(label("Find"), find_);
    form->addRow(label("Replace with"), replace_);
    form->addRow(label("Pad numbers to"), padRow);
    form->addRow(label("Prefix"), prefix_);
    form->addRow(label("Suffix"), suffix_);

    for (QLineEdit* field : {find_, replace_, prefix_, suffix_})
        connect(field, &QLineEdit::textChanged, this, &BatchRenamerSheet::refresh);
    connect(pad_, &QSpinBox::valueChanged, this, [this](int digits) {
        pad_->setSuffix(digitsSuffix(digits));
        refresh();
    });
    return host;
}

korvel::BatchRenameFields BatchRenamerSheet::fields() const {
    return {find_->text().toStdString(), replace_->text().toStdString(), pad_->value(),
            prefix_->text().toStdString(), suffix_->text().toStdString()};
}

korvel::BatchRenamer BatchRenamerSheet::renamer() const {
    // The naming settings are read at every use, so a change elsewhere shows at once.
    return korvel::BatchRenamer(korvel::NamingSettings::fromDefaults(defaults_));
}

void BatchRenamerSheet::refresh() {
    // The preview lines follow the results list's rows, where the cameras of one recording stand
    // together under the first of them; each clip is named among the whole session, as the views
    // and "Apply" name it.
    const std::vector<korvel::SyncGroup>& groups = *controller_.syncGroups;
    std::vector<std::size_t> rows;
    rows.reserve(groups.size());
    for (const auto& bundle : korvel::MatchResults::bundles(groups, korvel::MatchResults::FilterMode::all))
        rows.insert(rows.end(), bundle.cams.begin(), bundle.cams.end());
    const korvel::BatchRenamePreview preview = renamer().preview(groups, rows, fields());
    preview_->setLines(preview.lines);
    more_->setVisible(preview.moreCount > 0);
    more_->setText(QStringLiteral("… and %1 more").arg(preview.moreCount));
    apply_->setEnabled(fields().hasOperation());
}

void BatchRenamerSheet::applyToAll() {
    if (!fields().hasOperation()) return;
    controller_.renameClips(renamer().renames(*controller_.syncGroups, fields()));
}

void BatchRenamerSheet::clearManualNames() { controller_.clearAllManualClipNames(); }

}  // namespace korvel::app
