#pragma once
// The export sheet: the export's option rows and a summary of what it will contain, a notice
// about clips without Smart Audio analysis, the last error, and three actions: "Export FCPXML"
// (to a file chosen in a save dialog), "Export & Open in FCP" (the same, then opened with the
// application the desktop registers for the document) and "Send to FCP" (written to the
// temporary folder and opened there). The document is built before any dialog appears.
#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace design_kit {
class Chip;
}

namespace korvel {
struct ExportResult;
}  // namespace korvel

namespace korvel::app {

class AppServices;

// Opens a document with the application the desktop registers for its type; false when none
// is registered or it could not be started.
bool openWithRegisteredApplication(const std::filesystem::path& file);

class ExportSheet final : public QDialog {
    Q_OBJECT
  public:
    // The desktop services the sheet uses; tests replace them.
    struct Platform {
        // The save dialog: the chosen file, or none when cancelled.
        std::function<std::optional<std::filesystem::path>(QWidget*, const QString& fileName, const QString& message)>
            saveLocation;
        std::function<bool(const std::filesystem::path&)> open;
        // A modal alert with a message and an informative text.
        std::function<void(QWidget*, const QString& message, const QString& informative)> alert;
        std::filesystem::path temporaryFolder;
    };
    static Platform desktopPlatform();

    explicit ExportSheet(AppServices& services, QWidget* parent = nullptr);
    void setPlatform(Platform platform) { platform_ = std::move(platform); }

    void exportToFile(bool openAfter);
    void sendToFCP();

    // The file the last successful action wrote.
    const std::optional<std::filesystem::path>& writtenFile() const { return written_; }
    std::optional<QString> exportError() const { return exportError_; }

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* exportAndOpenButton() const { return exportAndOpen_; }
    QPushButton* suggestionButton() const { return suggestion_; }
    QLineEdit* eventNameField() const { return eventName_; }
    design_kit::Chip* splitChip() const { return split_; }
    // The tiles shown now, as "count label" texts in their order.
    std::vector<QString> tileTexts() const;
    QString noticeText() const;
    // The error shown under the tiles; empty while none is.
    QString errorText() const;
    QString previewText() const;
    QString projectRateText() const;

  private:
    void refresh();
    void finishWrite(const std::filesystem::path& file, const std::vector<std::string>& warnings, bool open);
    void presentExportWarnings(const std::vector<std::string>& warnings);
    void fail(const QString& message);
    // Marks the sheet busy and builds the document from the current settings; on failure the
    // sheet shows the error and there is none.
    std::optional<korvel::ExportResult> buildDocument();

    AppServices& services_;
    Platform platform_;
    bool isExporting_ = false;
    std::optional<QString> exportError_;
    std::optional<std::filesystem::path> written_;

    QLineEdit* eventName_;
    QPushButton* suggestion_;
    QLabel* rate_;
    QLabel* disagree_;
    design_kit::Chip* split_;
    QWidget* patternLine_;
    QLineEdit* pattern_;
    QLabel* help_;
    design_kit::Chip* multicam_;
    QHBoxLayout* tiles_;
    QWidget* notice_;
    QLabel* noticeText_;
    QLabel* errorBox_;
    QPushButton* cancel_;
    QPushButton* send_;
    QPushButton* export_;
    QPushButton* exportAndOpen_;
};

}  // namespace korvel::app
