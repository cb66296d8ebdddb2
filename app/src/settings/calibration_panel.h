#pragma once
// The Smart Audio calibration in three steps: build the calibration matrix (source clip, black
// reference video, calibration document), bounce it in the editing application, measure the
// folder of bounced files; a fourth box shows the calibration in effect or the latest
// measurement. The long work runs on the executor's background threads; the panel's state
// changes on the main thread only.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/services/calibration/smart_audio_calibration.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QGroupBox;

namespace korvel {
class Executor;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

// "%+0.2f", or "—" for a value that is not finite.
QString calibrationDeltaText(double value);
// The colour of a delta by its exact magnitude: below 1 active text, below 6 warning, else error.
QColor calibrationDeltaColor(double value);

class CalibrationPanel final : public QWidget {
    Q_OBJECT
  public:
    // Where the panel asks for files; replaced by tests.
    struct Choosers {
        std::function<std::optional<std::filesystem::path>(QWidget*)> inputAudio;
        std::function<std::optional<std::filesystem::path>(QWidget*)> bouncedFolder;
        std::function<void(const std::filesystem::path&)> reveal;
    };

    CalibrationPanel(korvel::Executor& executor, korvel::UserDefaults& defaults, QWidget* parent = nullptr);
    void setChoosers(Choosers choosers) { choosers_ = std::move(choosers); }

    // Restores what an earlier run left on disk (the panel does this when created).
    void refreshState();
    void chooseInputAudio();
    void buildMatrix();
    void chooseBouncedFolder();
    void measureBounced();
    void saveCalibration(const korvel::CalibrationResult& result);

    bool isBuildingMatrix() const { return isBuildingMatrix_; }
    bool isMeasuring() const { return isMeasuring_; }
    bool hasMatrixOnDisk() const { return hasMatrixOnDisk_; }
    const std::optional<korvel::SmartAudioCalibration::SourceInfo>& sourceInfo() const { return sourceInfo_; }
    const std::optional<korvel::CalibrationResult>& measurement() const { return measurement_; }
    const std::optional<korvel::CalibrationResult>& savedCalibration() const { return savedCalibration_; }
    std::optional<QString> matrixError() const { return matrixError_; }
    std::optional<QString> measurementError() const { return measurementError_; }
    QPushButton* buildButton() const { return buildButton_; }
    QPushButton* measureButton() const { return measureButton_; }
    QPushButton* saveButton() const { return saveButton_; }

  private:
    void redraw();
    void fillResults(const korvel::CalibrationResult& result);

    korvel::Executor& executor_;
    korvel::UserDefaults& defaults_;
    Choosers choosers_;
    korvel::SmartAudioCalibration service_;

    bool isBuildingMatrix_ = false;
    std::optional<QString> matrixError_;
    std::optional<korvel::SmartAudioCalibration::SourceInfo> sourceInfo_;
    bool hasMatrixOnDisk_ = false;
    std::optional<std::filesystem::path> bouncedFolder_;
    bool isMeasuring_ = false;
    std::optional<korvel::CalibrationResult> measurement_;
    std::optional<QString> measurementError_;
    std::optional<korvel::CalibrationResult> savedCalibration_;

    QLabel* sourceName_;
    QPushButton* clearSource_;
    QWidget* sourceFigures_;
    QLabel* sourceLine_;
    QLabel* sourceLevels_;
    QPushButton* buildButton_;
    QPushButton* revealButton_;
    QLabel* matrixErrorLabel_;
    QPushButton* folderButton_;
    QPushButton* measureButton_;
    QPushButton* saveButton_;
    QLabel* measureHint_;
    QLabel* measurementErrorLabel_;
    QGroupBox* resultsBox_;
    QLabel* resultsSummary_;
    QLabel* resultsSource_;
    QVBoxLayout* resultRows_;
};

}  // namespace korvel::app
