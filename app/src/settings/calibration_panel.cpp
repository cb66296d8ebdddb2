#include "settings/calibration_panel.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/audio/audio_file.h"
#include "core/controllers/executor.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "core/utilities/app_storage_helper.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "settings/settings_form.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace dk = design_kit;

namespace {

constexpr const char* kInputAudioKey = "calib.inputAudioURL";
constexpr const char* kSourceName = "calibration_source.wav";
constexpr const char* kDocumentName = "KorvelSyncCalibration.fcpxml";

fs::path calibrationFile(const char* name) { return korvel::AppStorageHelper::calibrationDirectory() / name; }

QLabel* text(const QString& content, double size, const QColor& color, bool figures = false) {
    return settings::makeText(content, size, color, figures);
}

QPushButton* smallButton(const QString& title, const QString& symbol = {}) {
    auto* button = new QPushButton(title);
    button->setAccessibleName(title);
    if (!symbol.isEmpty()) button->setIcon(dk::symbolIcon(symbol, dk::DS::textActive(), 12));
    return button;
}

// The step box's title: the step number in an accent circle is drawn as text here.
QGroupBox* stepBox(int number, const QString& title) {
    auto* box = new QGroupBox(QStringLiteral("%1  %2").arg(number).arg(title));
    box->setAccessibleName(title);
    box->setFont(dk::korvelFont(13, dk::FontWeight::demiBold));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    return box;
}

// The source figures again from the file an earlier build left; none when it cannot be read.
std::optional<korvel::SmartAudioCalibration::SourceInfo> measureExistingSource(const fs::path& file) {
    auto reader = korvel::AudioFileReader::open(file);
    if (!reader) return std::nullopt;
    const int channels = std::max(1, reader->channelCount());
    std::vector<float> block(static_cast<std::size_t>(48'000) * static_cast<std::size_t>(channels));
    float peak = 0;
    double squares = 0;
    int64_t count = 0;
    while (true) {
        const int64_t read = reader->read(block.data(), 48'000);
        if (read <= 0) break;
        for (int64_t i = 0; i < read * channels; ++i) {
            const float sample = block[static_cast<std::size_t>(i)];
            peak = std::max(peak, std::abs(sample));
            squares += static_cast<double>(sample) * sample;
        }
        count += read * channels;
    }
    if (count < 1) return std::nullopt;
    korvel::SmartAudioCalibration::SourceInfo info;
    info.url = file;
    info.videoURL = fs::path(file).replace_extension("mov");
    info.durationSeconds = static_cast<double>(reader->frameCount()) / reader->sampleRate();
    info.sampleRate = reader->sampleRate();
    info.peakDBFS = 20.0 * std::log10(std::max(peak, 1e-6f));
    info.rmsDBFS = 20.0 * std::log10(std::max(std::sqrt(squares / static_cast<double>(count)), 1e-6));
    info.integratedLUFS = korvel::LUFSMeter().measureIntegratedLUFS(file).value_or(-70.0);
    return info;
}

QString relativeTime(const korvel::Date& when) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - when).count();
    if (seconds < 60) return QStringLiteral("%1 sec. ago").arg(std::max<long long>(seconds, 0));
    if (seconds < 3600) return QStringLiteral("%1 min. ago").arg(seconds / 60);
    if (seconds < 86400) return QStringLiteral("%1 hr. ago").arg(seconds / 3600);
    return QStringLiteral("%1 days ago").arg(seconds / 86400);
}

}  // namespace

QString calibrationDeltaText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("—");
    return QString::asprintf("%+0.2f", value);
}

QColor calibrationDeltaColor(double value) {
    if (!std::isfinite(value)) return dk::DS::statusError();
    const double size = std::abs(value);
    if (size < 1.0) return dk::DS::textActive();
    if (size < 6.0) return dk::DS::statusWarning();
    return dk::DS::statusError();
}

CalibrationPanel::CalibrationPanel(korvel::Executor& executor, korvel::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), executor_(executor), defaults_(defaults) {
    setObjectName(QStringLiteral("CalibrationPanel"));
    choosers_.inputAudio = [](QWidget* parent) -> std::optional<fs::path> {
        const QString file = QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a recording"), {},
                                                          QStringLiteral("Audio (*.wav *.bwf *.aif *.aiff);;All Files (*)"));
        if (file.isEmpty()) return std::nullopt;
        return fs::path(file.toStdString());
    };
    choosers_.bouncedFolder = [](QWidget* parent) -> std::optional<fs::path> {
        const QString folder =
            QFileDialog::getExistingDirectory(parent, QStringLiteral("Pick the folder of bounced calibration WAVs."));
        if (folder.isEmpty()) return std::nullopt;
        return fs::path(folder.toStdString());
    };
    choosers_.reveal = [](const fs::path& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
    };

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    QLabel* title = text(QStringLiteral("Smart Audio Calibration"), 13, dk::DS::textActive());
    title->setFont(dk::korvelFont(13, dk::FontWeight::medium));
    stack->addWidget(title);
    QLabel* intro = settings::makeNote(
        QStringLiteral("Measure how FCP's Voice Iso + Loudness + Uniformity actually change the level vs. our in-app "
                       "preview. Run once, save, the Master Gain suggestion uses the calibration to predict the right "
                       "gain."),
        dk::color::textTertiary(), false);
    intro->setFont(dk::korvelFont(12, dk::FontWeight::regular));
    stack->addWidget(intro);

    // Step 1.
    QGroupBox* step1 = stepBox(1, QStringLiteral("Build calibration matrix"));
    QLabel* sourceTitle = text(QStringLiteral("Source audio"), 12, dk::DS::textActive());
    sourceTitle->setFont(dk::korvelFont(12, dk::FontWeight::demiBold));
    sourceTitle->setFixedWidth(90);
    sourceName_ = text({}, 12, dk::color::textSecondary(), true);
    auto* choose = smallButton(QStringLiteral("Choose…"));
    clearSource_ = smallButton({}, QStringLiteral("xmark.circle.fill"));
    clearSource_->setAccessibleName(QStringLiteral("Use the synthetic source"));
    clearSource_->setFlat(true);
    step1->layout()->addWidget(settings::row({sourceTitle, sourceName_, nullptr, choose, clearSource_}));
    sourceLine_ = text({}, 12, dk::DS::textActive(), true);
    sourceLevels_ = text({}, 12, dk::DS::statusOK(), true);
    sourceFigures_ = settings::row({sourceLine_, sourceLevels_, nullptr}, 12);
    step1->layout()->addWidget(sourceFigures_);
    buildButton_ = smallButton(QStringLiteral("Build matrix"), QStringLiteral("wand.and.stars"));
    revealButton_ = smallButton(QStringLiteral("Show in Folder"), QStringLiteral("folder"));
    step1->layout()->addWidget(settings::row({buildButton_, revealButton_, nullptr}));
    matrixErrorLabel_ = text({}, 12, dk::DS::statusError());
    matrixErrorLabel_->setWordWrap(true);
    step1->layout()->addWidget(matrixErrorLabel_);
    stack->addWidget(step1);

    // Step 2: instructions only.
    QGroupBox* step2 = stepBox(2, QStringLiteral("Bounce in Final Cut Pro"));
    for (const QString& line :
         {QStringLiteral("Open `KorvelSyncCalibration.fcpxml` (File → Import → XML, or double-click)."),
          QStringLiteral("File → Share → Export File… → Settings → Format: Audio Only → WAV."),
          QStringLiteral("Pick a fresh empty folder — FCP exports one WAV per clip, named after the clip.")}) {
        QLabel* instruction = text(QStringLiteral("›  ") + line, 12, dk::DS::textActive());
        instruction->setTextFormat(Qt::PlainText);
        instruction->setWordWrap(true);
        step2->layout()->addWidget(instruction);
    }
    QLabel* tagNote = text(QStringLiteral("Each bounced WAV's filename keeps the perm tag (Calib_VI50_L50_U50.wav). The "
                                          "app reads the folder, matches each file to its perm via the filename, and "
                                          "measures peak / RMS in step 3."),
                           12, dk::color::textSecondary());
    tagNote->setWordWrap(true);
    step2->layout()->addWidget(tagNote);
    stack->addWidget(step2);

    // Step 3.
    QGroupBox* step3 = stepBox(3, QStringLiteral("Measure bounced folder"));
    folderButton_ = smallButton(QStringLiteral("Choose folder…"), QStringLiteral("folder.fill.badge.questionmark"));
    measureButton_ = smallButton(QStringLiteral("Measure"), QStringLiteral("ruler"));
    saveButton_ = smallButton(QStringLiteral("Save calibration"), QStringLiteral("tray.and.arrow.down.fill"));
    saveButton_->setDefault(true);
    step3->layout()->addWidget(settings::row({folderButton_, measureButton_, saveButton_, nullptr}));
    measureHint_ = text(QStringLiteral("Build the matrix in step 1 first — measurement needs the source levels as "
                                       "baseline."),
                        12, dk::color::textSecondary());
    measureHint_->setWordWrap(true);
    measurementErrorLabel_ = text({}, 12, dk::DS::statusError());
    measurementErrorLabel_->setWordWrap(true);
    step3->layout()->addWidget(measureHint_);
    step3->layout()->addWidget(measurementErrorLabel_);
    stack->addWidget(step3);

    // Step 4: the results table.
    resultsBox_ = stepBox(4, QStringLiteral("Calibration result"));
    resultsSummary_ = text({}, 12, dk::color::textTertiary());
    resultsSource_ = text({}, 12, dk::color::textSecondary(), true);
    resultsBox_->layout()->addWidget(settings::row({resultsSummary_, nullptr, resultsSource_}, 12));
    auto* rows = new QWidget;
    resultRows_ = new QVBoxLayout(rows);
    resultRows_->setContentsMargins(0, 0, 0, 0);
    resultRows_->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(240);
    scroll->setFrameShape(QFrame::NoFrame);
    resultsBox_->layout()->addWidget(scroll);
    stack->addWidget(resultsBox_);

    connect(choose, &QPushButton::clicked, this, &CalibrationPanel::chooseInputAudio);
    connect(clearSource_, &QPushButton::clicked, this, [this] {
        defaults_.set(kInputAudioKey, "");
        redraw();
    });
    connect(buildButton_, &QPushButton::clicked, this, &CalibrationPanel::buildMatrix);
    connect(revealButton_, &QPushButton::clicked, this, [this] { choosers_.reveal(calibrationFile(kDocumentName)); });
    connect(folderButton_, &QPushButton::clicked, this, &CalibrationPanel::chooseBouncedFolder);
    connect(measureButton_, &QPushButton::clicked, this, &CalibrationPanel::measureBounced);
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (measurement_) saveCalibration(*measurement_);
    });
    refreshState();
}

void CalibrationPanel::refreshState() {
    std::error_code error;
    hasMatrixOnDisk_ = fs::exists(calibrationFile(kSourceName), error) && fs::exists(calibrationFile(kDocumentName), error);
    QPointer<CalibrationPanel> self(this);
    const korvel::SmartAudioCalibration service = service_;
    korvel::deliver(
        executor_, [service] { return service.loadSaved(); },
        [self](std::optional<korvel::CalibrationResult> saved) {
            if (!self || !saved) return;
            self->savedCalibration_ = std::move(saved);
            self->redraw();
        });
    if (hasMatrixOnDisk_ && !sourceInfo_) {
        korvel::deliver(
            executor_, [] { return measureExistingSource(calibrationFile(kSourceName)); },
            [self](std::optional<korvel::SmartAudioCalibration::SourceInfo> info) {
                if (!self || !info || self->sourceInfo_) return;
                self->sourceInfo_ = std::move(info);
                self->redraw();
            });
    }
    redraw();
}

void CalibrationPanel::chooseInputAudio() {
    if (const auto file = choosers_.inputAudio(this)) {
        defaults_.set(kInputAudioKey, file->string());
        redraw();
    }
}

void CalibrationPanel::buildMatrix() {
    isBuildingMatrix_ = true;
    matrixError_.reset();
    redraw();
    const std::string input = defaults_.stringValue(kInputAudioKey, "");
    struct Outcome {
        std::optional<korvel::SmartAudioCalibration::SourceInfo> info;
        std::optional<std::string> error;
    };
    const korvel::SmartAudioCalibration service = service_;
    QPointer<CalibrationPanel> self(this);
    korvel::deliver(
        executor_,
        [service, input] {
            Outcome outcome;
            try {
                const fs::path source = calibrationFile(kSourceName);
                outcome.info = service.generateSource(
                    source, input.empty() ? std::nullopt : std::optional<fs::path>(fs::path(input)));
                const std::string document = service.buildFCPXML(
                    outcome.info->url, outcome.info->videoURL, outcome.info->durationSeconds, outcome.info->sampleRate,
                    korvel::SmartAudioCalibration::defaultMatrix(), "KorvelSync Calibration");
                korvel::writeFileAtomically(calibrationFile(kDocumentName), document);
            } catch (const std::exception& failure) {
                outcome.error = failure.what();
            }
            return outcome;
        },
        [self](Outcome outcome) {
            if (!self) return;
            if (outcome.info) self->sourceInfo_ = outcome.info;
            if (outcome.error) {
                self->matrixError_ = QStringLiteral("Couldn't build matrix: ") + QString::fromStdString(*outcome.error);
            } else {
                self->hasMatrixOnDisk_ = true;
                self->choosers_.reveal(calibrationFile(kDocumentName));
            }
            self->isBuildingMatrix_ = false;
            self->redraw();
        });
}

void CalibrationPanel::chooseBouncedFolder() {
    if (const auto folder = choosers_.bouncedFolder(this)) {
        bouncedFolder_ = folder;
        measurement_.reset();
        redraw();
    }
}

void CalibrationPanel::measureBounced() {
    if (!bouncedFolder_ || !sourceInfo_) return;
    isMeasuring_ = true;
    measurementError_.reset();
    redraw();
    const korvel::SmartAudioCalibration service = service_;
    const fs::path folder = *bouncedFolder_;
    const auto source = *sourceInfo_;
    QPointer<CalibrationPanel> self(this);
    korvel::deliver(
        executor_,
        [service, folder, source] {
            return service.measure(folder, source.peakDBFS, source.rmsDBFS, source.integratedLUFS);
        },
        [self](korvel::CalibrationResult result) {
            if (!self) return;
            if (result.measurements.empty())
                self->measurementError_ = QStringLiteral("No files in this folder matched the VI/L/U naming pattern. "
                                                         "Make sure FCP exported with role-suffixes preserved.");
            self->measurement_ = std::move(result);
            self->isMeasuring_ = false;
            self->redraw();
        });
}

void CalibrationPanel::saveCalibration(const korvel::CalibrationResult& result) {
    const korvel::SmartAudioCalibration service = service_;
    QPointer<CalibrationPanel> self(this);
    korvel::deliver(
        executor_,
        [service, result]() -> std::optional<std::string> {
            try {
                service.save(result);
                return std::nullopt;
            } catch (const std::exception& failure) {
                return std::string(failure.what());
            }
        },
        [self, result](std::optional<std::string> error) {
            if (!self) return;
            if (error)
                self->measurementError_ = QStringLiteral("Save failed: ") + QString::fromStdString(*error);
            else
                self->savedCalibration_ = result;
            self->redraw();
        });
}

void CalibrationPanel::redraw() {
    const std::string input = defaults_.stringValue(kInputAudioKey, "");
    if (input.empty()) {
        sourceName_->setText(QStringLiteral("(synthetic pink noise — pick a WAV for real-dialog calibration)"));
        dk::setForeground(sourceName_, dk::color::textSecondary());
    } else {
        sourceName_->setText(QString::fromStdString(fs::path(input).filename().string()));
        dk::setForeground(sourceName_, dk::DS::statusOK());
    }
    settings::setShown(clearSource_, !input.empty());
    settings::setShown(sourceFigures_, sourceInfo_.has_value());
    if (sourceInfo_) {
        sourceLine_->setText(QStringLiteral("Source: %1 @ %2 Hz")
                                 .arg(QString::asprintf("%.1f s", sourceInfo_->durationSeconds))
                                 .arg(static_cast<long long>(sourceInfo_->sampleRate)));
        sourceLevels_->setText(QStringLiteral("Peak %1 dBFS · RMS %2 dBFS")
                                   .arg(QString::asprintf("%.1f", sourceInfo_->peakDBFS))
                                   .arg(QString::asprintf("%.1f", sourceInfo_->rmsDBFS)));
    }
    buildButton_->setEnabled(!isBuildingMatrix_);
    buildButton_->setText(isBuildingMatrix_   ? QStringLiteral("Building…")
                          : hasMatrixOnDisk_ ? QStringLiteral("Rebuild matrix")
                                             : QStringLiteral("Build matrix"));
    buildButton_->setIcon(dk::symbolIcon(hasMatrixOnDisk_ ? QStringLiteral("arrow.clockwise") : QStringLiteral("wand.and.stars"),
                                         dk::DS::textActive(), 12));
    buildButton_->setAccessibleName(buildButton_->text());
    settings::setShown(revealButton_, hasMatrixOnDisk_);
    settings::setShown(matrixErrorLabel_, matrixError_.has_value());
    matrixErrorLabel_->setText(matrixError_.value_or(QString()));

    folderButton_->setText(bouncedFolder_ ? QString::fromStdString(bouncedFolder_->filename().string())
                                          : QStringLiteral("Choose folder…"));
    settings::setShown(measureButton_, bouncedFolder_.has_value());
    measureButton_->setEnabled(!isMeasuring_ && sourceInfo_.has_value());
    measureButton_->setText(isMeasuring_ ? QStringLiteral("Measuring…") : QStringLiteral("Measure"));
    settings::setShown(saveButton_, measurement_ && (!savedCalibration_ || savedCalibration_->measuredAt != measurement_->measuredAt));
    settings::setShown(measureHint_, !sourceInfo_);
    settings::setShown(measurementErrorLabel_, measurementError_.has_value());
    measurementErrorLabel_->setText(measurementError_.value_or(QString()));

    const std::optional<korvel::CalibrationResult>& shown = savedCalibration_ ? savedCalibration_ : measurement_;
    settings::setShown(resultsBox_, shown.has_value());
    if (shown) fillResults(*shown);
}

void CalibrationPanel::fillResults(const korvel::CalibrationResult& result) {
    resultsSummary_->setText(QStringLiteral("Measured %1 of %2 perms · saved %3")
                                 .arg(result.measurements.size())
                                 .arg(korvel::SmartAudioCalibration::defaultMatrix().size())
                                 .arg(relativeTime(result.measuredAt)));
    resultsSource_->setText(QStringLiteral("Source LUFS %1 · Peak %2 · RMS %3")
                                .arg(QString::asprintf("%.1f", result.sourceLUFS))
                                .arg(QString::asprintf("%.1f", result.sourcePeakDBFS))
                                .arg(QString::asprintf("%.1f", result.sourceRMSDBFS)));
    while (QLayoutItem* item = resultRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    struct Column {
        QString title;
        int width;
    };
    const Column columns[] = {{QStringLiteral("VI%"), 40},        {QStringLiteral("Loud%"), 50},
                              {QStringLiteral("Uni%"), 40},       {QString(), 20},
                              {QStringLiteral("ΔLUFS"), 70},      {QStringLiteral("ΔPeak dB"), 70},
                              {QStringLiteral("ΔRMS dB"), 70},    {QStringLiteral("Bounced file"), 0}};
    auto makeRow = [&columns](const std::vector<std::pair<QString, QColor>>& cells, bool header) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(6);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            QLabel* cell = text(cells[i].first, 12, cells[i].second, true);
            if (header) cell->setFont(dk::korvelFont(12, dk::FontWeight::demiBold));
            if (columns[i].width > 0) {
                cell->setFixedWidth(columns[i].width);
                cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            layout->addWidget(cell, columns[i].width > 0 ? 0 : 1);
        }
        if (header) {
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, dk::DS::tolvaneSurface());
            line->setPalette(palette);
        }
        return line;
    };
    std::vector<std::pair<QString, QColor>> header;
    for (const Column& column : columns) header.emplace_back(column.title, dk::DS::textActive());
    resultRows_->addWidget(makeRow(header, true));
    std::vector<korvel::CalibrationMeasurement> sorted = result.measurements;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.perm < b.perm; });
    for (const auto& m : sorted) {
        resultRows_->addWidget(makeRow({{QString::number(m.perm.voiceIsoAmount), dk::DS::textActive()},
                                        {QString::number(m.perm.loudnessAmount), dk::DS::textActive()},
                                        {QString::number(m.perm.uniformity), dk::DS::textActive()},
                                        {QString(), dk::DS::textActive()},
                                        {calibrationDeltaText(m.lufsDeltaDB), calibrationDeltaColor(m.lufsDeltaDB)},
                                        {calibrationDeltaText(m.peakDeltaDB), calibrationDeltaColor(m.peakDeltaDB)},
                                        {calibrationDeltaText(m.rmsDeltaDB), calibrationDeltaColor(m.rmsDeltaDB)},
                                        {QString::fromStdString(m.bouncedFilename), dk::color::textSecondary()}},
                                       false));
    }
    resultRows_->addStretch(1);
}

}  // namespace korvel::app
