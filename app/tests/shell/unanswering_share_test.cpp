// The real application with a camera folder on a network share that stopped answering: a close
// request ends it while its scan still waits for the share, so that the user can start it
// again without waiting for the share.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/app_fixture.h"
#include "support/scoped_temp_folder.h"
#include "support/unanswering_folder.h"

namespace korvel::app {
namespace unanswering_share_test {

namespace fs = std::filesystem;

// Whether a thread of the process waits for an answer of a FUSE server.
bool waitsOnTheShare(qint64 pid) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string channel;
        std::ifstream(task.path() / "wchan") >> channel;
        if (channel.find("request_wait_answer") != std::string::npos || channel.find("fuse") != std::string::npos)
            return true;
    }
    return false;
}

TEST(UnansweringShare, AClosedApplicationEndsWhileItsScanWaitsForTheShare) {
    testing::XdgFolders folders;
    QTemporaryDir runtime;
    const korvel::testing::ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData());
    testing::UnansweringFolder share(folders.root() / "share");
    if (!share.isAvailable()) GTEST_SKIP() << "no share can be made here: " << share.problem();

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(KORVEL_DESKTOP_APP),
              {QStringLiteral("--video"), QString::fromStdString(share.path().string()), QStringLiteral("--audio"),
               QString::fromStdString((testing::sampleShoot() / "sound").string())});
    ASSERT_TRUE(app.waitForStarted());
    const bool waiting = testing::waitUntil([&] { return waitsOnTheShare(app.processId()); }, 120);
    const testing::UnansweringFolder::Deadline deadline(share, 60);
    EXPECT_TRUE(waiting) << "the scan never reached the share";

    app.terminate();  // a close request, as the window's close button or a log-out sends
    ASSERT_TRUE(app.waitForFinished(120'000));
    EXPECT_FALSE(deadline.fired()) << "the application waited for the share to end";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    // The next start is the user's one application again, not a hand-over to the ended one.
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(KORVEL_DESKTOP_APP), {});
    ASSERT_TRUE(again.waitForStarted());
    EXPECT_FALSE(again.waitForFinished(5000)) << "the next start ended with " << again.exitCode();
    again.terminate();
    ASSERT_TRUE(again.waitForFinished(120'000));
    EXPECT_EQ(again.exitCode(), 0);
}

}  // namespace unanswering_share_test
}  // namespace korvel::app
