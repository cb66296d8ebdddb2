#pragma once
// The starting state every record is taken from: the main window at its default size over fresh
// settings, the pointer off the window and the text cursor steady, and the sample day scanned
// through the window as a person scans it: the two folders dropped on the import page and Scan &
// Match clicked.
#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/app_fixture.h"
#include "support/kept_record.h"
#include "support/user_input.h"

namespace korvel::app::testing {

// Writes a camera clip with ffmpeg, as the sample day's are written: a small test picture at
// 23.976 fps of `seconds` from `timecode`, shot on the sample day's date, without sound.
bool writeCameraClip(const std::filesystem::path& file, const QString& timecode, const QString& seconds);

class RecordFixture : public MainWindowFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Drops the sample day's camera and sound folders on the import page (false when either drop
    // was refused).
    bool dropSampleDay();
    // Drops the camera/ and sound/ folders of another shoot on the import page, as the sample day's
    // are dropped (false when either drop was refused).
    bool dropShoot(const std::filesystem::path& shoot);
    // Makes a shoot with `make` in a folder of the test's own (kept until the test ends), drops
    // its camera and sound folders on the import page and scans it; false when any step fails.
    bool scanShootMadeBy(const std::function<bool(const std::filesystem::path&)>& make);
    // Clicks Scan & Match and waits until the results show.
    bool scan();
    // Clicks the row of the window's clip list that reads `label` (its first when several do)
    // where it is drawn; false when none reads so.
    bool clickClipRow(const QString& label, int nth = 0);
    // The labels of the clip list's rows, in order (to name a row in a failure).
    QStringList clipRowLabels();
    // Waits until the clip page's picture is loaded, then lets the window settle.
    bool waitForClipPage();
    // The shown control under `root` of kind `Control` whose accessible name is `name`.
    template <typename Control = QWidget>
    static Control* named(QWidget* root, const QString& name) {
        for (Control* control : root->findChildren<Control*>())
            if (control->isVisible() && control->accessibleName() == name) return control;
        return nullptr;
    }
    // The first shown control under `root` whose shown text or accessible name starts with `start`.
    static QWidget* findShownStarting(QWidget* root, const QString& start);
    // Takes the record `name` of the main window and `more` windows over it.
    void record(const QString& name, const QList<QWidget*>& more = {}, Picture picture = Picture::kept);

  private:
    int flashTime_ = 0;
    std::unique_ptr<QTemporaryDir> madeShoots_;
};

}  // namespace korvel::app::testing
