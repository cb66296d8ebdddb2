#pragma once
// The import screen: the camera folder and the sound folder (or one folder holding both), the
// "Scan & Match" button, the scan's progress and its outcome. It keeps no state of its own: it
// shows the controller's published fields and changes only the two folders and starts the scan.
#include <QAbstractButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "core/services/scan/scan_pipeline.h"

namespace korvel {
class ImportController;
}

class QLabel;

namespace korvel::app {

class ActivitySpinner;
class ControllerBridge;
class DropZoneView;
class ScanProgressView;

// The accent-filled scan button; draws its own label (icon or spinner, then the text).
class ScanButton final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ScanButton(QWidget* parent = nullptr);
    void setScanning(bool scanning);
    bool isScanning() const { return scanning_; }
    // "Scan & Match" or "Scanning...".
    QString label() const;
    // The fill: the accent, at 0.4 opacity while the button cannot start a scan.
    QColor fillColor() const;
    QSize sizeHint() const override { return {320, 38}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool scanning_ = false;
    ActivitySpinner* spinner_;
};

class ImportView final : public QWidget {
    Q_OBJECT
  public:
    ImportView(korvel::ImportController& controller, ControllerBridge& bridge,
               QWidget* parent = nullptr);

    DropZoneView* combinedZone() const { return combinedZone_; }
    DropZoneView* videoZone() const { return videoZone_; }
    DropZoneView* audioZone() const { return audioZone_; }
    ScanButton* scanButton() const { return scanButton_; }
    ScanProgressView* progressView() const { return progressView_; }
    // Visible only while the controller holds a discovery result.
    QWidget* countsRow() const { return countsRow_; }
    QString countsText() const;
    // Visible only when the scan is done.
    QWidget* doneSection() const { return doneSection_; }
    QString doneText() const;

    // The progress view's phase text for a scan state; empty when no scan runs.
    static QString phaseText(korvel::ScanState state);
    // How long the scan looks at one folder before the screen says that it waits for it.
    static constexpr int silentFolderMs = 3000;
    // What the screen says while the scan waits for a folder that does not answer; empty
    // otherwise.
    QString waitingText() const;

  private:
    void refresh(const QString& field);
    void refreshFolders();
    void refreshScan();
    void refreshCounts();
    void refreshDone();
    void refreshWaiting();

    korvel::ImportController& controller_;
    DropZoneView* combinedZone_;
    DropZoneView* videoZone_;
    DropZoneView* audioZone_;
    QWidget* countsRow_;
    QLabel* videoCountLabel_;
    QLabel* audioCountLabel_;
    ScanButton* scanButton_;
    ScanProgressView* progressView_;
    QWidget* doneSection_;
    QLabel* matchedLabel_;
    QLabel* unmatchedLabel_;
    QLabel* scannedLabel_;
    QLabel* scanErrorLabel_;  // why the last scan could not start
    QLabel* waitingLabel_;    // the folder a scan has waited for too long
    QTimer silentFolder_;     // runs while the scan looks at one folder
};

}  // namespace korvel::app
