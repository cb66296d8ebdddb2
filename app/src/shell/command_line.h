#pragma once
// What the application is asked to open when it starts: a project file, camera and sound
// folders (one folder given alone holds both), or a sign-in link of its callback URL scheme
// (handed over by the desktop).
#include <QString>
#include <QStringList>
#include <optional>

namespace korvel::app {

struct StartRequest {
    QString projectFile;
    QString videoFolder;
    QString audioFolder;
    QString schemeURL;
    // Hidden: write the screenshots of the application's pages into this folder and quit.
    QString screenshotsFolder;
    // Hidden: print the time to the first painted main window and quit.
    bool reportFirstPaint = false;
    // Hidden: once the scan of the given folders has ended and its results are painted, print
    // the time since the start and quit.
    bool reportScanShown = false;
    // Why the arguments were refused; empty when they were read.
    QString error;
};

StartRequest parseStartRequest(const QStringList& arguments);

}  // namespace korvel::app
