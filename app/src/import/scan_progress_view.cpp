#include "import/scan_progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "activity_spinner.h"
#include "design_kit/fonts.h"
#include "design_kit/tokens.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

QLabel* phaseLabel(QWidget* parent) {
    return makeLabel(QString(), "AvenirNext-Regular", 12, dk::color::textSecondary(), parent);
}

}  // namespace

ScanProgressView::ScanProgressView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);

    determinateRow_ = new QWidget(this);
    auto* determinateLayout = new QVBoxLayout(determinateRow_);
    determinateLayout->setContentsMargins(0, 0, 0, 0);
    determinateLayout->setSpacing(8);
    bar_ = new QProgressBar(determinateRow_);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    bar_->setAccessibleName(QStringLiteral("Scan progress"));
    const QColor accent = dk::color::accent();
    bar_->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,26); border: none;"
                       " border-radius: 3px; }"
                       "QProgressBar::chunk { background: %1; border-radius: 3px; }")
            .arg(accent.name()));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    phaseLabel_ = phaseLabel(determinateRow_);
    countLabel_ = new QLabel(determinateRow_);
    countLabel_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    dk::setForeground(countLabel_, dk::color::textTertiary());
    row->addWidget(phaseLabel_);
    row->addStretch(1);
    row->addWidget(countLabel_);
    determinateLayout->addWidget(bar_);
    determinateLayout->addLayout(row);

    indeterminateRow_ = new QWidget(this);
    auto* indeterminateLayout = new QVBoxLayout(indeterminateRow_);
    indeterminateLayout->setContentsMargins(0, 0, 0, 0);
    indeterminateLayout->setSpacing(8);
    spinner_ = new ActivitySpinner(16, indeterminateRow_);
    spinner_->setColor(dk::color::textSecondary());
    spinnerPhaseLabel_ = phaseLabel(indeterminateRow_);
    indeterminateLayout->addWidget(spinner_, 0, Qt::AlignHCenter);
    indeterminateLayout->addWidget(spinnerPhaseLabel_, 0, Qt::AlignHCenter);

    layout->addWidget(determinateRow_);
    layout->addWidget(indeterminateRow_);
    setProgress(QString(), korvel::ScanProgress::idle);
}

void ScanProgressView::setProgress(const QString& phase, const korvel::ScanProgress& progress) {
    determinate_ = progress.total >= 1;
    determinateRow_->setVisible(determinate_);
    indeterminateRow_->setVisible(!determinate_);
    phaseLabel_->setText(phase);
    spinnerPhaseLabel_->setText(phase);
    setAccessibleName(phase);
    if (determinate_) {
        const double fraction = double(progress.current) / double(progress.total);
        bar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0 + 0.5));
        // Plain decimal integers, no grouping.
        countLabel_->setText(QStringLiteral("%1 / %2")
                                 .arg(QString::number(progress.current),
                                      QString::number(progress.total)));
    } else {
        bar_->setValue(0);
        countLabel_->clear();
    }
}

QString ScanProgressView::phaseText() const { return phaseLabel_->text(); }
QString ScanProgressView::countText() const { return determinate_ ? countLabel_->text() : QString(); }
int ScanProgressView::barValue() const { return bar_->value(); }

}  // namespace korvel::app
