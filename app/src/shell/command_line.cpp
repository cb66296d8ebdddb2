#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>

#include "core/services/metadata/lockit_oauth_service.h"

namespace korvel::app {

StartRequest parseStartRequest(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dual-System Audio Sync for Final Cut Pro"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption video(QStringLiteral("video"), QStringLiteral("Camera folder to scan."), QStringLiteral("DIR"));
    const QCommandLineOption audio(QStringLiteral("audio"), QStringLiteral("Sound folder to scan."), QStringLiteral("DIR"));
    QCommandLineOption screenshots(QStringLiteral("screenshots"), QString(), QStringLiteral("DIR"));
    screenshots.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption firstPaint(QStringLiteral("report-first-paint"));
    firstPaint.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption scanShown(QStringLiteral("report-scan-shown"));
    scanShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({video, audio, screenshots, firstPaint, scanShown});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A KorvelSync project file to open, or one folder holding both the "
                                                "camera and the sound files to scan."),
                                 QStringLiteral("[FILE.korvelsync | FOLDER]"));

    StartRequest request;
    if (!parser.parse(arguments)) {
        request.error = parser.errorText();
        return request;
    }
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    request.videoFolder = parser.value(video);
    request.audioFolder = parser.value(audio);
    request.screenshotsFolder = parser.value(screenshots);
    request.reportFirstPaint = parser.isSet(firstPaint);
    request.reportScanShown = parser.isSet(scanShown);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        request.error = QStringLiteral("only one project file can be opened");
        return request;
    }
    if (!positional.isEmpty()) {
        const QString& argument = positional.front();
        const QString callbackScheme =
            QString::fromUtf8(korvel::LockitOAuthService::kCallbackURLScheme.data(),
                              qsizetype(korvel::LockitOAuthService::kCallbackURLScheme.size()));
        if (argument.startsWith(callbackScheme + QLatin1Char(':'), Qt::CaseInsensitive)) {
            request.schemeURL = argument;
        } else {
            // The desktop may hand over a file URL.
            const QUrl url(argument);
            const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
            // A folder (a card dragged onto the launcher, a shoot opened from the file
            // manager) is one folder holding both, as on the import screen's top zone.
            if (QFileInfo(path).isDir()) {
                if (!request.videoFolder.isEmpty() || !request.audioFolder.isEmpty()) {
                    request.error =
                        QStringLiteral("give either one folder holding both or --video and --audio, not both");
                    return request;
                }
                request.videoFolder = path;
                request.audioFolder = path;
            } else {
                request.projectFile = path;
            }
        }
    }
    if (!request.projectFile.isEmpty() && (!request.videoFolder.isEmpty() || !request.audioFolder.isEmpty()))
        request.error = QStringLiteral("give either a project file or folders, not both");
    return request;
}

}  // namespace korvel::app
