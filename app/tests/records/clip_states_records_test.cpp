// Kept records of the clip page in the states the matched clip's records leave out, each reached
// as a person meets it: the sample day's MOS clip (a camera that rolled without sound), and, in a
// small shoot dropped on the import page, a clip that several recordings could sound (the
// recordist cut and rolled the next take while the camera ran on) and a clip whose take the
// recorder split in time into two consecutive files.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>

#include "records/record_fixture.h"

namespace korvel::app::testing {
namespace {

namespace fs = std::filesystem;

// Writes one recording with the sample day's tool: a Broadcast Wave file placed at `start` on
// the 23.976 timecode clock, of `seconds`, naming `scene` and `take`.
bool writeStateRecording(const fs::path& file, const char* start, const char* seconds, const char* scene,
                         const char* take) {
    QProcess tool;
    tool.start(QStringLiteral(KORVEL_SAMPLE_MEDIA_TOOL),
               {QString::fromStdString(file.string()), QStringLiteral("--start"), QString::fromLatin1(start),
                QStringLiteral("--seconds"), QString::fromLatin1(seconds), QStringLiteral("--scene"),
                QString::fromLatin1(scene), QStringLiteral("--take"), QString::fromLatin1(take),
                QStringLiteral("--channels"), QStringLiteral("2")});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A shoot of two clips in `folder` (camera/ and sound/). C001C001 rolls from 14:00:00:00 for 5 s
// while the recordist stops take 20-1 three seconds in and rolls 20-2 a second later: both
// recordings lie under the picture, the second for a third as long, so either could be its
// sound. C001C002 rolls from 14:10:00:00 for 4 s over take 21-1, which the recorder split two
// seconds in into a second file that starts where the first ends.
bool makeShootOfAmbiguousAndSplitClips(const fs::path& folder) {
    const auto writeStateCamera = [](const fs::path& file, const char* timecode, const char* seconds) {
        return writeCameraClip(file, QString::fromLatin1(timecode), QString::fromLatin1(seconds));
    };
    fs::create_directories(folder / "camera");
    fs::create_directories(folder / "sound");
    const fs::path sound = folder / "sound";
    return writeStateCamera(folder / "camera" / "C001C001_240315.mov", "14:00:00:00", "5") &&
           writeStateCamera(folder / "camera" / "C001C002_240315.mov", "14:10:00:00", "4") &&
           writeStateRecording(sound / "240315_T10_20-1.wav", "13:59:56:00", "7.007", "20", "1") &&
           writeStateRecording(sound / "240315_T11_20-2.wav", "14:00:04:00", "6", "20", "2") &&
           writeStateRecording(sound / "240315_T12_21-1.wav", "14:09:57:00", "5.005", "21", "1") &&
           writeStateRecording(sound / "240315_T12_21-1_0001.wav", "14:10:02:00", "5", "21", "1");
}

using ClipStatesRecords = RecordFixture;

TEST_F(ClipStatesRecords, TheSampleDaysMosClip) {
    ASSERT_TRUE(dropSampleDay());
    ASSERT_TRUE(scan());
    ASSERT_TRUE(clickClipRow(QStringLiteral("A001C003_MOS_240315"))) << clipRowLabels().join(" | ").toStdString();
    ASSERT_TRUE(waitForClipPage());
    record(QStringLiteral("clip-mos"));
}

TEST_F(ClipStatesRecords, AClipOfSeveralCandidateRecordingsAndAClipOfASplitRecording) {
    ASSERT_TRUE(scanShootMadeBy(makeShootOfAmbiguousAndSplitClips));
    ASSERT_TRUE(clickClipRow(QStringLiteral("20-1"))) << clipRowLabels().join(" | ").toStdString();
    ASSERT_TRUE(waitForClipPage());
    record(QStringLiteral("clip-ambiguous"));

    ASSERT_TRUE(clickClipRow(QStringLiteral("21-1"))) << clipRowLabels().join(" | ").toStdString();
    ASSERT_TRUE(waitForClipPage());
    record(QStringLiteral("clip-split"));
}

}  // namespace
}  // namespace korvel::app::testing
