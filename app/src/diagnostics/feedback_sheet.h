#pragma once
// The feedback sheet: a message to the makers, sent with a diagnostics text and, when the
// person asks for it, a picture of the main window. Before anything is sent the sheet shows
// exactly what will leave the machine (the six texts and the screenshot's size, as the
// feedback service renders them); the login name travels only when the person ticks that it
// may. Without a server in the settings, sending says that feedback is not configured.
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <optional>

#include "core/services/feedback/feedback_service.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvel::app {

class AppServices;

class FeedbackSheet final : public QDialog {
    Q_OBJECT
  public:
    // `mainWindow` is what the screenshot shows; the sheet is window-modal over it.
    FeedbackSheet(AppServices& services, QWidget* mainWindow, QString origin,
                  QString liveDiagnostics);

    // Opens a sheet over `mainWindow` without waiting for it.
    static FeedbackSheet* present(AppServices& services, QWidget* mainWindow, const QString& origin,
                                  const QString& liveDiagnostics);

    // "%.0f KB" below 1024 KB, else "%.1f MB" (1024 bytes give 1 KB, 1,048,576 give 1.0 MB).
    static QString formatBytes(qint64 bytes);

    // The payload a send made now would carry.
    korvel::FeedbackPayload payload() const;

    // What a person sees and presses, for tests and the screenshots.
    QPlainTextEdit* messageField() const { return message_; }
    QCheckBox* screenshotSwitch() const { return screenshotSwitch_; }
    QCheckBox* userNameSwitch() const { return userNameSwitch_; }
    QPushButton* sendButton() const { return send_; }
    QString previewText() const;
    QString statusText() const;
    std::optional<bool> statusOK() const { return statusOK_; }
    bool hasScreenshot() const { return screenshot_.has_value(); }
    QString screenshotSizeText() const;

  private:
    void captureScreenshot();
    void screenshotSwitched(bool on);
    void startSending();
    void finishSending(const std::optional<std::string>& id, const QString& error);
    void refresh();

    AppServices& services_;
    QPointer<QWidget> mainWindow_;
    QString origin_;
    QString liveDiagnostics_;
    std::string report_;
    std::optional<QByteArray> screenshot_;
    bool sending_ = false;
    std::optional<bool> statusOK_;
    int captureGeneration_ = 0;

    QPlainTextEdit* message_;
    QCheckBox* screenshotSwitch_;
    QCheckBox* userNameSwitch_;
    QLabel* screenshotPreview_;
    QLabel* screenshotSize_;
    QLabel* senderValue_;
    QPlainTextEdit* preview_;
    QWidget* statusRow_;
    QLabel* statusIcon_;
    QLabel* status_;
    QPushButton* send_;
};

}  // namespace korvel::app
