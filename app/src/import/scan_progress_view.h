#pragma once
// A running scan: its phase with a bar and the done / total counts, or with a spinner while no
// total is known. Shows only what it is given.
#include <QString>
#include <QWidget>

#include "core/models/scan_records.h"

class QLabel;
class QProgressBar;

namespace korvel::app {

class ActivitySpinner;

class ScanProgressView final : public QWidget {
    Q_OBJECT
  public:
    explicit ScanProgressView(QWidget* parent = nullptr);

    void setProgress(const QString& phase, const korvel::ScanProgress& progress);

    bool isDeterminate() const { return determinate_; }
    QString phaseText() const;
    // "current / total"; empty while indeterminate.
    QString countText() const;
    // The bar's fraction in thousandths.
    int barValue() const;

  private:
    bool determinate_ = false;
    QWidget* determinateRow_;
    QWidget* indeterminateRow_;
    QProgressBar* bar_;
    QLabel* phaseLabel_;
    QLabel* countLabel_;
    ActivitySpinner* spinner_;
    QLabel* spinnerPhaseLabel_;
};

}  // namespace korvel::app
