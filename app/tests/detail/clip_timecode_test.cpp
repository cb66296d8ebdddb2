// The clip page's timecode readouts (under the picture and in the box over it) count as the
// camera's timecode is numbered: a 29.97 clip whose timecode runs non-drop reads non-drop from
// its own start, and one running drop-frame reads drop-frame.
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/tests/support/fixture_ffmpeg.h"
#include "detail/group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

namespace {

namespace fs = std::filesystem;

class ClipTimecodeTest : public GroupDetailTest {
  protected:
    // A two-second 29.97 camera clip starting at `timecode` (";" before the frames: drop-frame).
    static bool makeClip(const fs::path& file, const QString& timecode) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("bash"),
                     {QString::fromUtf8(korvel::testing::kFixtureFfmpegScript), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=160x90:rate=30000/1001"), QStringLiteral("-t"), QStringLiteral("2"),
                      QStringLiteral("-timecode"), timecode, QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                      QString::fromStdString(file.string())});
        ffmpeg.waitForFinished(60000);
        return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }
    void scanCameraFolder(const fs::path& folder) {
        controller().videoFolderURL.set(folder);
        bool done = false;
        controller().startScan([&] { done = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    }
    void clickClipRow(const korvel::Uuid& id) {
        GroupListPane& pane = *content().groupList();
        const QModelIndex index = pane.model()->index(pane.model()->rowOf(selection::Group{id}));
        pane.list()->scrollTo(index);
        ASSERT_TRUE(testing::click(pane.list()->viewport(), pane.list()->visualRect(index).center()));
        ASSERT_EQ(view().groupID(), id);
        ASSERT_TRUE(testing::waitUntil([&] { return view().player().engine().transport.isLoaded.get(); }, 30));
    }
    template <typename Widget>
    Widget* named(const QString& name) {
        for (Widget* widget : view().findChildren<Widget*>())
            if (widget->accessibleName() == name && widget->isVisible()) return widget;
        return nullptr;
    }
};

TEST_F(ClipTimecodeTest, A2997ClipReadsItsTimecodeAsItIsNumbered) {
    QTemporaryDir shoot;
    const fs::path camera = fs::path(shoot.path().toStdString()) / "camera";
    fs::create_directories(camera);
    const struct {
        const char* file;
        QString start;
        QString afterOneFrame;
    } cases[] = {
        {"D001C002_240316.mov", QStringLiteral("11:12:00:00"), QStringLiteral("11:12:00:01")},
        {"D001C001_240316.mov", QStringLiteral("11:10:00;00"), QStringLiteral("11:10:00;01")},
    };
    for (const auto& c : cases) ASSERT_TRUE(makeClip(camera / c.file, c.start)) << c.file;
    ASSERT_NO_FATAL_FAILURE(scanCameraFolder(camera));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const korvel::SyncGroup* clip = nullptr;
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.video.filename() == c.file) clip = &group;
        ASSERT_NE(clip, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickClipRow(clip->id));
        QLabel* readout = named<QLabel>(QStringLiteral("Timecode"));
        QLabel* overlay = named<QLabel>(QStringLiteral("Timecode overlay"));
        ASSERT_NE(readout, nullptr);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(testing::shownText(readout), c.start);
        EXPECT_TRUE(overlay->text().startsWith(QStringLiteral("V  ") + c.start)) << overlay->text().toStdString();

        QToolButton* stepForward = named<QToolButton>(QStringLiteral("Step forward 1 frame (K+L)"));
        ASSERT_NE(stepForward, nullptr);
        ASSERT_TRUE(testing::click(stepForward));
        EXPECT_TRUE(testing::waitUntil([&] { return testing::shownText(readout) == c.afterOneFrame; }, 10))
            << testing::shownText(readout).toStdString();
        EXPECT_TRUE(overlay->text().startsWith(QStringLiteral("V  ") + c.afterOneFrame))
            << overlay->text().toStdString();
    }
}

}  // namespace

}  // namespace korvel::app::group_detail_testing
