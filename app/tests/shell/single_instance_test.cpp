// One application per user: a second start hands its sign-in link or project file to the
// running application over the local socket, which takes nothing but its own messages.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "navigator/folder_lockit_badge.h"
#include "metadata/local_http_server.h"
#include "metadata/memory_secret_store.h"
#include "shell/qt_executor.h"
#include "shell/single_instance.h"
#include "support/app_fixture.h"

namespace korvel::app {

namespace single_instance_test {

using korvel::testing::LocalHttpServer;

const QString kAppPath = QStringLiteral("korvelsync-app");

// A socket file as an application that ended without closing leaves it: bound, never listened on.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof(address.sun_path) - 1));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

TEST(SingleInstance, ASecondStartFindsTheRunningOneAndNeverTakesItsPlace) {
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("instance"));
    EXPECT_FALSE(handOverToRunningInstance(name, {}, 500));  // nobody runs

    leaveStaleSocket(name);
    EXPECT_FALSE(handOverToRunningInstance(name, {}, 500));
    InstanceServer running;
    ASSERT_TRUE(running.listen(name));  // the ended one's socket is replaced

    std::vector<StartRequest> received;
    QObject::connect(&running, &InstanceServer::requestReceived, [&](const StartRequest& r) { received.push_back(r); });
    InstanceServer second;
    EXPECT_FALSE(second.listen(name));  // its check connects without a message
    EXPECT_TRUE(handOverToRunningInstance(name, parseStartRequest({kAppPath, QStringLiteral("day.korvelsync")})));
    ASSERT_TRUE(testing::waitUntil([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].projectFile, QDir::current().absoluteFilePath(QStringLiteral("day.korvelsync")));
    EXPECT_TRUE(received[0].schemeURL.isEmpty());
}

TEST(SingleInstance, AMessageIsReadAsDataAndOnlyTheCallbackSchemeIsTaken) {
    struct Case {
        const char* name;
        QByteArray message;
        bool read;
        QString link;
        QString project;
    };
    const QByteArray mark = "korvelsync-app hand-over\n";
    const QByteArray link = "korvel-plintar://oauth/callback?code=c&state=s";
    const Case cases[] = {
        {"link and project", mark + "url " + link + "\nproject /shoot/Day 1.korvelsync\n", true, QString::fromUtf8(link),
         QStringLiteral("/shoot/Day 1.korvelsync")},
        {"scheme in capitals", mark + "url KORVEL-PLINTAR://oauth/callback?code=c\n", true,
         QStringLiteral("KORVEL-PLINTAR://oauth/callback?code=c"), {}},
        {"web link", mark + "url https://evil.example/?code=c\n", true, {}, {}},
        {"other scheme", mark + "url korvelsync://oauth/callback?code=c\n", true, {}, {}},
        {"file link", mark + "url file:///bin/sh\n", true, {}, {}},
        {"relative project", mark + "project ../day.korvelsync\n", true, {}, {}},
        {"unknown line", mark + "run /bin/sh -c reboot\n", true, {}, {}},
        {"control character", mark + "url " + link + "\x07\n", true, {}, {}},
        {"second link ignored", mark + "url " + link + "\nurl " + link + "2\n", true, QString::fromUtf8(link), {}},
        {"no mark", "url " + link + "\n", false, {}, {}},
        {"empty", QByteArray(), false, {}, {}},
        {"too long", mark + "url " + link + "\n" + QByteArray(InstanceServer::kMaxMessageBytes, 'x'), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StartRequest> request = decodeHandOver(c.message);
        ASSERT_EQ(request.has_value(), c.read);
        if (!request) continue;
        EXPECT_EQ(request->schemeURL, c.link);
        EXPECT_EQ(request->projectFile, c.project);
        EXPECT_TRUE(request->videoFolder.isEmpty() && request->audioFolder.isEmpty());
    }
}

TEST(SingleInstance, AHandedOverLinkCompletesTheWaitingBrowserSignIn) {
    LocalHttpServer lockit([](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
        if (request.path() == "/api/oauth/access-token")
            return {200, R"({"access_token":"access","refresh_token":"refresh","expires_in":3600})"};
        if (request.path() == "/api/user") return {200, R"({"uuid":"u1","email":"editor@example.org"})"};
        return {404, ""};
    });
    QTemporaryDir folder;
    const QString opened = folder.filePath(QStringLiteral("opened-url"));
    // The browser's opener records the page it was asked to show (the page's URL comes last, $2).
    auto session = std::make_unique<korvel::BrowserAuthenticationSession>(
        std::chrono::seconds(120),
        std::vector<std::string>{"sh", "-c", "printf '%s' \"$2\" > \"$1.part\" && mv \"$1.part\" \"$1\"", "opener",
                                 opened.toStdString()});
    QtExecutor executor;
    ServiceLockitAccount account(korvel::LockitServiceConfiguration{lockit.baseURL() + "/api", "client", "secret"},
                                 std::make_unique<korvel::testing::MemorySecretStore>(), std::move(session), executor);

    const QString name = folder.filePath(QStringLiteral("instance"));
    InstanceServer running;
    ASSERT_TRUE(running.listen(name));
    int delivered = 0;
    QObject::connect(&running, &InstanceServer::requestReceived, [&](const StartRequest& request) {
        if (!request.schemeURL.isEmpty() && account.deliverCallback(request.schemeURL.toStdString())) ++delivered;
    });
    int received = 0;
    QObject::connect(&running, &InstanceServer::requestReceived, [&](const StartRequest&) { ++received; });

    account.signIn();
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(opened); }));
    QFile page(opened);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const std::string state = korvel::LockitOAuthService::queryParam(page.readAll().toStdString(), "state").value_or("");
    ASSERT_FALSE(state.empty());
    const QString query = QStringLiteral("oauth/callback?code=the-code&state=") + QString::fromStdString(state);

    // A link on a scheme of someone else's is not handed to the sign-in.
    StartRequest foreign;
    foreign.schemeURL = QStringLiteral("korvelsync://") + query;
    ASSERT_TRUE(handOverToRunningInstance(name, foreign));
    ASSERT_TRUE(testing::waitUntil([&] { return received == 1; }));
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(account.state().isAuthenticating);

    // The second start as the desktop makes it for the service's redirect.
    ASSERT_TRUE(handOverToRunningInstance(name, parseStartRequest({kAppPath, QStringLiteral("korvel-plintar://") + query})));
    ASSERT_TRUE(testing::waitUntil([&] { return account.state().accountEmail.has_value(); }));
    EXPECT_EQ(delivered, 1);
    const korvel::LockitOAuthService::State after = account.state();
    EXPECT_TRUE(after.isSignedIn);
    EXPECT_EQ(after.accountEmail.value_or(""), "editor@example.org");
    EXPECT_EQ(lockit.count("/api/oauth/access-token"), 1u);
}

}  // namespace single_instance_test

}  // namespace korvel::app
