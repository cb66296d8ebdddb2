// One application per user: a second start hands its sign-in link or project file to the
// running application over the local socket, which takes nothing but its own messages.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <memory>
#include <functional>
#include <fstream>
#include <cstring>
#include <thread>

#include "navigator/folder_lockit_badge.h"
#include "metadata/local_http_server.h"
#include "metadata/memory_secret_store.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/json_file.h"
#include "core/utilities/app_storage_helper.h"
#include "group_list/group_list_pane.h"
#include "sessions/session_test_support.h"
#include "shell/content_view.h"
#include "import/import_view.h"
#include "shell/detail_routing.h"
#include "shell/qt_executor.h"
#include "shell/single_instance.h"
#include "shell/start_request.h"
#include "support/app_fixture.h"
#include "support/scoped_temp_folder.h"
#include "support/user_input.h"

namespace korvel::app {

namespace single_instance_test {

using korvel::testing::LocalHttpServer;

const QString kAppPath = QStringLiteral("korvelsync-app");

// Binds or connects `fd` (as `call` does) to the socket file at `path`. A path longer than a
// socket's name may be (in a long TMPDIR) is named by its file name alone, from its folder made
// the working folder for the call.
template <typename Call>
int atSocketPath(int fd, const QString& path, Call call) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QFileInfo file(path);
    const QByteArray whole = QFile::encodeName(path);
    const bool fits = size_t(whole.size()) < sizeof address.sun_path;
    const QByteArray name = fits ? whole : QFile::encodeName(file.fileName());
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof(address.sun_path) - 1));
    const QByteArray working = QFile::encodeName(QDir::currentPath());
    if (!fits && ::chdir(QFile::encodeName(file.absolutePath()).constData()) != 0) return -1;
    const int result = call(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(sizeof address));
    if (!fits && ::chdir(working.constData()) != 0) return -1;
    return result;
}

// A socket file as an application that ended without closing leaves it: bound, never listened on.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(atSocketPath(fd, path, ::bind), 0);
    ::close(fd);
}

// A second start's hand-over, made from another thread as another process makes it, while this
// thread's event loop (the running application's) turns.
bool handOverFromAnotherStart(const QString& name, const StartRequest& request, int timeoutMs = kHandOverTimeoutMs) {
    std::atomic<int> taken = -1;
    std::thread start([&] { taken = handOverToRunningInstance(name, request, timeoutMs) ? 1 : 0; });
    testing::waitUntil([&] { return taken >= 0; }, timeoutMs / 1000.0 + 5);
    start.join();
    return taken == 1;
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
    EXPECT_TRUE(handOverFromAnotherStart(name, parseStartRequest({kAppPath, QStringLiteral("day.korvelsync")})));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].projectFile, QDir::current().absoluteFilePath(QStringLiteral("day.korvelsync")));
    EXPECT_TRUE(received[0].schemeURL.isEmpty());
}

// A runtime folder where the lock cannot be made (one of mode 0500, or, whoever runs, a folder
// standing at the lock's name) is passed over for a private folder of the temporary folder:
// the start runs as the one application instead of ending as a second one, and a later start
// finds it there.
TEST(SingleInstance, ARuntimeFolderThatTakesNoLockIsPassedOver) {
    QTemporaryDir runtime;
    QTemporaryDir temporary;
    const korvel::testing::ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData());
    const korvel::testing::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temporary.path()).constData());
    ASSERT_TRUE(isPrivateFolder(runtime.path()));
    const QString fileName = QStringLiteral("korvelsync-app-%1").arg(::getuid());
    ASSERT_TRUE(QDir(runtime.path()).mkdir(fileName + QStringLiteral(".lock")));

    const QString name = instanceServerName();
    EXPECT_EQ(name, QDir(temporary.path()).filePath(fileName + QLatin1Char('/') + fileName));
    InstanceServer running;
    ASSERT_TRUE(running.listen(name));
    EXPECT_EQ(instanceServerName(), name);
    std::vector<StartRequest> received;
    QObject::connect(&running, &InstanceServer::requestReceived, [&](const StartRequest& r) { received.push_back(r); });
    EXPECT_TRUE(
        handOverFromAnotherStart(instanceServerName(), parseStartRequest({kAppPath, QStringLiteral("day.korvelsync")})));
    EXPECT_EQ(received.size(), 1u);
}

// The folders at the lock's name in the temporary folder `temporary` and in the cache folder, as
// another user makes them first: here open to all, as a folder of this user's cannot be given
// away without root. Those made.
QStringList lockFoldersMadeFirst(const QString& temporary, const testing::XdgFolders& folders) {
    QStringList made;
    for (const QString& base : {temporary, QString::fromStdString((folders.root() / "cache").string())}) {
        const QString folder = QDir(base).filePath(QStringLiteral("korvelsync-app-%1").arg(::getuid()));
        if (QDir().mkdir(folder) && ::chmod(QFile::encodeName(folder).constData(), 0777) == 0) made << folder;
    }
    return made;
}

// Where no XDG_RUNTIME_DIR is set, another local user can make the folder at the lock's name in
// the shared temporary folder before this user does. Such a folder is never used, nor closed and
// taken over; nor is the same in the cache folder. The lock then goes in the data
// folder, and still keeps one application.
TEST(SingleInstance, ALockFolderOthersCanEnterIsNeverUsedAndTheDataFolderHoldsTheLock) {
    testing::XdgFolders folders;
    QTemporaryDir temporary;
    const korvel::testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const korvel::testing::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temporary.path()).constData());
    const QStringList madeFirst = lockFoldersMadeFirst(temporary.path(), folders);
    ASSERT_EQ(madeFirst.size(), 2);

    const InstancePlace place = instancePlace();
    EXPECT_TRUE(place.serverName.isEmpty()) << place.serverName.toStdString();
    for (const QString& folder : madeFirst) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0777u) << folder.toStdString() << " was taken over";
        EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
    }
    const QString data = QString::fromStdString(folders.sessionsFolder().parent_path().string());
    EXPECT_EQ(place.lockFile, QDir(data).filePath(QStringLiteral("korvelsync-app.lock")));
    InstanceServer running;
    ASSERT_TRUE(running.takeLock(place.lockFile));
    EXPECT_FALSE(InstanceServer().takeLock(instancePlace().lockFile)) << "a second application would run";

    // A folder of another owner is refused as well, and a data folder others may write in holds
    // no lock.
    QTemporaryDir own;
    EXPECT_TRUE(isPrivateFolder(own.path()));
    EXPECT_FALSE(isPrivateFolder(own.path(), ::getuid() + 1));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
    EXPECT_TRUE(instancePlace().lockFile.isEmpty());
    // That folder keeps none of this run's files either, and the start says so.
    const std::optional<korvel::AppStorageHelper::UntrustedCaches> told =
        korvel::AppStorageHelper::takeUntrustedDataWarning();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->folder, std::filesystem::path(data.toStdString()));
}

// The lock is taken beside the sessions by every start, not only where no private folder can be
// had. In a temporary folder that any user may write in and that keeps no sticky bit, another
// user can move this user's private folder away; the next start then makes a new one, finds no
// application listening there, and still does not become a second owner of the sessions: it
// ends, saying so.
TEST(SingleInstanceProcess, TheLockHoldsWithThePrivateFolderMovedAway) {
    testing::XdgFolders folders;
    QTemporaryDir temporary;
    ASSERT_EQ(::chmod(QFile::encodeName(temporary.path()).constData(), 0777), 0);
    const korvel::testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const korvel::testing::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temporary.path()).constData());
    // The running application, as its start makes it.
    const InstancePlace place = instancePlace();
    const QString privateFolder = QDir(temporary.path()).filePath(QStringLiteral("korvelsync-app-%1").arg(::getuid()));
    ASSERT_EQ(QFileInfo(place.serverName).absolutePath(), privateFolder);
    ASSERT_FALSE(place.lockFile.isEmpty());
    InstanceServer running;
    ASSERT_TRUE(running.takeLock(place.lockFile));
    ASSERT_TRUE(running.listen(place.serverName));

    ASSERT_TRUE(QDir().rename(privateFolder, temporary.filePath(QStringLiteral("moved"))));
    EXPECT_FALSE(InstanceServer().takeLock(instancePlace().lockFile)) << "a second application would run";
    QProcess second;
    second.start(QStringLiteral(KORVEL_DESKTOP_APP), {QStringLiteral("day.korvelsync")});
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = testing::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 120);
    if (!ended) {
        second.kill();
        second.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the second start runs as a second owner of the sessions";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("KorvelSync already runs for this user"))) << said.toStdString();
}

StartRequest signInLink();

// A socket's name holds at most 107 bytes, and the socket in a private folder of a temporary
// folder with a name of 100 characters is much longer: it is reached through the folder, and a
// second start hands its request over.
TEST(SingleInstance, ALongTemporaryFolderStillHandsOver) {
    testing::XdgFolders folders;
    QTemporaryDir base;
    QString temporary = base.path();
    if (temporary.size() < 99) temporary += QLatin1Char('/') + QString(99 - temporary.size(), QLatin1Char('x'));
    ASSERT_GE(temporary.size(), 100);
    ASSERT_TRUE(QDir().mkpath(temporary));
    const korvel::testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const korvel::testing::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temporary).constData());

    const QString name = instanceServerName();
    ASSERT_TRUE(name.startsWith(temporary + QLatin1Char('/'))) << name.toStdString();
    ASSERT_GT(QFile::encodeName(name).size(), 107);
    InstanceServer running;
    ASSERT_TRUE(running.listen(name)) << running.listenProblem().toStdString();
    EXPECT_TRUE(QFileInfo(name).exists()) << "the socket is where the name says";
    std::vector<StartRequest> received;
    QObject::connect(&running, &InstanceServer::requestReceived, [&](const StartRequest& r) { received.push_back(r); });
    EXPECT_TRUE(handOverFromAnotherStart(instanceServerName(), signInLink()));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].schemeURL, signInLink().schemeURL);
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
    ASSERT_TRUE(handOverFromAnotherStart(name, foreign));
    ASSERT_TRUE(testing::waitUntil([&] { return received == 1; }));
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(account.state().isAuthenticating);

    // The second start as the desktop makes it for the service's redirect.
    ASSERT_TRUE(
        handOverFromAnotherStart(name, parseStartRequest({kAppPath, QStringLiteral("korvel-plintar://") + query})));
    ASSERT_TRUE(testing::waitUntil([&] { return account.state().accountEmail.has_value(); }));
    EXPECT_EQ(delivered, 1);
    const korvel::LockitOAuthService::State after = account.state();
    EXPECT_TRUE(after.isSignedIn);
    EXPECT_EQ(after.accountEmail.value_or(""), "editor@example.org");
    EXPECT_EQ(lockit.count("/api/oauth/access-token"), 1u);
}


// A uid that is not the test's: the squatter of a shared folder.
constexpr uid_t kOtherUser = 65534;

// A socket bound at `path` by this process, not yet listening; -1 on failure.
int bindAt(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (atSocketPath(fd, path, ::bind) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A listening socket at `path`, made by this process; the caller closes it.
int listenAt(const QString& path) {
    const int fd = bindAt(path);
    if (fd >= 0 && ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

StartRequest signInLink() {
    StartRequest request;
    request.schemeURL = QStringLiteral("korvel-plintar://oauth/callback?code=secret-code&state=s");
    request.projectFile = QStringLiteral("/shoot/Day 1.korvelsync");
    return request;
}

TEST(SingleInstance, ASocketOrFolderOfAnotherUserNeverReceivesAHandOver) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to give files to another user";
    // The shared temporary folder, where another user made the folder the fallback name uses.
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const korvel::testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const korvel::testing::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(shared.path()).constData());
    const korvel::testing::ScopedEnvironment cache("XDG_CACHE_HOME",
                                                   QFile::encodeName(shared.filePath(QStringLiteral("home-cache"))).constData());
    const QString squatted = shared.filePath(QStringLiteral("korvelsync-app-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkdir(squatted));
    const QString squatter = QDir(squatted).filePath(QStringLiteral("korvelsync-app-%1").arg(::getuid()));
    const int listening = listenAt(squatter);
    ASSERT_GE(listening, 0);
    for (const QString& path : {squatted, squatter}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    }

    // The first start keeps out of it and listens in a private folder of its own.
    const QString own = instanceServerName();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_FALSE(own.startsWith(squatted + QLatin1Char('/'))) << own.toStdString();
    EXPECT_TRUE(isPrivateFolder(QFileInfo(own).absolutePath()));
    InstanceServer running;
    EXPECT_TRUE(running.listen(own));
    EXPECT_FALSE(InstanceServer().listen(squatter));

    // Handed nothing, not even a connection: the sign-in link never reaches the other user.
    EXPECT_FALSE(handOverToRunningInstance(squatter, signInLink(), 300));
    const int accepted = ::accept(listening, nullptr, nullptr);
    const int acceptError = errno;
    EXPECT_LT(accepted, 0);
    EXPECT_EQ(acceptError, EAGAIN);
    ::close(listening);

    // A socket file of this user in a private folder of this user, but answered by a process of
    // another user: the link is not sent.
    QTemporaryDir mine;
    const QString name = mine.filePath(QStringLiteral("instance"));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file is made as this user; the process that listens (whose credentials a peer
        // sees) is the other one.
        const int fd = bindAt(name);
        if (fd < 0 || ::setuid(kOtherUser) != 0 || ::listen(fd, 4) != 0) ::_exit(2);
        const char ready = 1;
        if (::write(report[1], &ready, 1) != 1) ::_exit(3);
        int received = 0;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) == 1) {
            const int peer = ::accept(fd, nullptr, nullptr);
            char buffer[4096];
            pollfd data{peer, POLLIN, 0};
            while (peer >= 0 && ::poll(&data, 1, 2000) == 1) {
                const ssize_t got = ::read(peer, buffer, sizeof buffer);
                if (got <= 0) break;
                received += int(got);
            }
        }
        if (::write(report[1], &received, sizeof received) != ssize_t(sizeof received)) ::_exit(4);
        ::_exit(0);
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);
    EXPECT_FALSE(handOverToRunningInstance(name, signInLink(), 1000));
    int received = -1;
    EXPECT_EQ(::read(report[0], &received, sizeof received), ssize_t(sizeof received));
    EXPECT_EQ(received, 0);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A connection to the socket at `path` as a second start's would be; -1 on failure.
int connectRaw(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && atSocketPath(fd, path, ::connect) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end let the connection go, the event loop turning meanwhile.
bool letGo(int fd) {
    return testing::waitUntil(
        [fd] {
            pollfd ready{fd, POLLIN, 0};
            char byte = 0;
            return ::poll(&ready, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
        },
        10);
}

// The running application's end reads a message only to its bound, and at most a bounded number
// of connections at once, later ones in their turn; its socket is for this user alone and goes
// with it.
TEST(SingleInstance, TheServerReadsBoundedMessagesOnABoundedNumberOfConnections) {
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("instance"));
    std::vector<StartRequest> received;
    {
        InstanceServer running;
        ASSERT_TRUE(running.listen(name));
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode));
        EXPECT_EQ(status.st_mode & 077, 0u);
        QObject::connect(&running, &InstanceServer::requestReceived, [&](const StartRequest& r) { received.push_back(r); });

        // A hand-over followed by more than the bound: let go unread, nothing taken.
        const int oversized = connectRaw(name);
        ASSERT_GE(oversized, 0);
        std::thread flood([oversized] {
            const QByteArray message = encodeHandOver(signInLink()) + QByteArray(InstanceServer::kMaxMessageBytes, 'x');
            for (qsizetype sent = 0; sent < message.size();) {
                const ssize_t written = ::send(oversized, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
                if (written <= 0) break;
                sent += written;
            }
        });
        EXPECT_TRUE(letGo(oversized));
        flood.join();
        ::close(oversized);

        // Connections that say nothing hold every place; one more start waits its turn, neither
        // read nor let go.
        std::vector<int> silent;
        for (int i = 0; i < InstanceServer::kMaxOpenConnections; ++i) {
            silent.push_back(connectRaw(name));
            ASSERT_GE(silent.back(), 0);
        }
        const int waiting = connectRaw(name);
        ASSERT_GE(waiting, 0);
        const QByteArray message = encodeHandOver(parseStartRequest({kAppPath, QStringLiteral("waited.korvelsync")}));
        ASSERT_EQ(::send(waiting, message.constData(), size_t(message.size()), MSG_NOSIGNAL), ssize_t(message.size()));
        ASSERT_EQ(::shutdown(waiting, SHUT_WR), 0);
        for (const QDeadlineTimer seen(300); !seen.hasExpired();) QCoreApplication::processEvents();
        EXPECT_TRUE(received.empty());
        for (const int fd : silent) {  // still held open
            pollfd ended{fd, POLLIN, 0};
            EXPECT_EQ(::poll(&ended, 1, 0), 0);
        }
        pollfd answered{waiting, POLLIN, 0};
        EXPECT_EQ(::poll(&answered, 1, 0), 0) << "the waiting start was answered before its turn";

        // Once one ends, the waiting start is read and told that its request was taken.
        ::close(silent.back());
        silent.pop_back();
        ASSERT_TRUE(testing::waitUntil([&] { return !received.empty(); }));
        char answer[16] = {};
        EXPECT_EQ(QByteArray(answer, int(::recv(waiting, answer, sizeof answer, 0))), kHandOverTaken.toByteArray());
        ::close(waiting);
        for (const int fd : silent) ::close(fd);
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].schemeURL.isEmpty());
    EXPECT_EQ(received[0].projectFile, QDir::current().absoluteFilePath(QStringLiteral("waited.korvelsync")));
    EXPECT_FALSE(QFileInfo::exists(name));
}

class HandOverTest : public testing::MainWindowFixture {
  protected:
    QList<QMessageBox*> openAlerts() const {
        QList<QMessageBox*> alerts;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) alerts << box;
        return alerts;
    }
    StartRequest missingProject(const QString& name) const {
        StartRequest request;
        request.projectFile = folder_.filePath(name);
        return request;
    }
    QTemporaryDir folder_;
    const QString name_ = folder_.filePath(QStringLiteral("instance"));
};

TEST_F(HandOverTest, AFloodOfHandOversLeavesTheWindowAnsweringWithOneAlert) {
    InstanceServer server;
    ASSERT_TRUE(server.listen(name_));
    HandOverQueue queue(server);
    queue.deliverTo(*window_, *services_);

    // Each names a project that cannot be opened, as fast as a script can send them: more than
    // may wait at once (bench_hand_over_flood sends thousands to a running application).
    constexpr int kHandOvers = int(HandOverQueue::kMaxWaiting) + 44;
    std::atomic<int> sent = 0;
    std::atomic<bool> done = false;
    const std::unique_ptr<QThread> flood(QThread::create([&] {
        for (int i = 0; i < kHandOvers; ++i)
            if (handOverToRunningInstance(name_, missingProject(QStringLiteral("missing-%1.korvelsync").arg(i)), 20000))
                ++sent;
        done = true;
    }));
    flood->start();
    const bool drained = testing::waitUntil([&] { return done.load() && queue.waiting() == 0; }, 600);
    flood->wait();
    ASSERT_TRUE(drained);
    EXPECT_EQ(sent.load(), kHandOvers);
    QCoreApplication::processEvents();

    // One alert, which counts the problems that came while it was open.
    const QList<QMessageBox*> alerts = openAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.front()->text().contains(QStringLiteral("missing-0.korvelsync"))) << alerts.front()->text().toStdString();
    // The alert is redrawn at most every tenth of a second: the count shows once its turn comes.
    EXPECT_TRUE(testing::waitUntil([&] {
        return alerts.front()->informativeText().contains(QStringLiteral("more problems came up while this alert was open"));
    })) << alerts.front()->informativeText().toStdString();

    // Dismissed as a person does; the application still takes the next start's request.
    ASSERT_TRUE(testing::click(alerts.front()->button(QMessageBox::Ok)));
    ASSERT_TRUE(testing::waitUntil([&] { return openAlerts().isEmpty(); }));
    ASSERT_TRUE(handOverFromAnotherStart(name_, missingProject(QStringLiteral("after.korvelsync"))));
    ASSERT_TRUE(testing::waitUntil([&] { return openAlerts().size() == 1; }));
    EXPECT_TRUE(openAlerts().front()->text().contains(QStringLiteral("after.korvelsync")));
    EXPECT_TRUE(openAlerts().front()->informativeText().isEmpty());
}

TEST_F(HandOverTest, AHandOverThatArrivesBeforeTheWindowIsOpenedOnceItIsThere) {
    InstanceServer server;
    ASSERT_TRUE(server.listen(name_));
    HandOverQueue queue(server);
    ASSERT_TRUE(handOverFromAnotherStart(name_, missingProject(QStringLiteral("early.korvelsync"))));
    EXPECT_EQ(queue.waiting(), 1u);
    EXPECT_TRUE(openAlerts().isEmpty());

    queue.deliverTo(*window_, *services_);
    ASSERT_TRUE(testing::waitUntil([&] { return openAlerts().size() == 1; }));
    EXPECT_TRUE(openAlerts().front()->text().contains(QStringLiteral("early.korvelsync")));
    EXPECT_EQ(queue.waiting(), 0u);
}

// `korvelsync-app SHOOT` while the application runs, as a launcher or a file manager hands
// over a card's folder: the folder holds both the camera and the sound files, so the window
// scans it in a new session and lists its clips, as the import screen's top zone does.
TEST_F(HandOverTest, AFolderGivenAloneIsScannedAsOneFolderHoldingBoth) {
    InstanceServer server;
    ASSERT_TRUE(server.listen(name_));
    HandOverQueue queue(server);
    queue.deliverTo(*window_, *services_);
    const QString shoot = QString::fromStdString(testing::sampleShoot().string());

    const StartRequest request = parseStartRequest({kAppPath, shoot});
    ASSERT_TRUE(request.error.isEmpty()) << request.error.toStdString();
    ASSERT_TRUE(handOverFromAnotherStart(name_, request));

    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] {
        return !openAlerts().isEmpty() || content.groupList()->allClipsTab()->count() > 0;
    }));
    ASSERT_TRUE(openAlerts().isEmpty()) << openAlerts().front()->text().toStdString();
    EXPECT_EQ(content.state().selectedTab, SidebarTab::results);
    EXPECT_EQ(content.groupList()->allClipsTab()->count(),
              testing::cliGroupCount(testing::sampleShoot(), testing::sampleShoot()));
    EXPECT_EQ(*services_->controller().videoFolderURL, testing::sampleShoot());
    EXPECT_EQ(*services_->controller().audioFolderURL, testing::sampleShoot());

    // With --video or --audio as well it is not clear which is which: the start says so.
    EXPECT_FALSE(parseStartRequest({kAppPath, shoot, QStringLiteral("--audio"), shoot}).error.isEmpty());
}

// Two starts of the real application 50 ms apart over a session of 3,000 clips: one hands over
// and ends, and only the other ever writes the sessions.
TEST(SingleInstanceProcess, TwoStartsCloseTogetherGiveOneProcess) {
    testing::XdgFolders folders;
    QTemporaryDir runtime;
    const korvel::testing::ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData());
    {
        std::unique_ptr<korvel::UserDefaults> defaults;
        std::unique_ptr<AppServices> services = testing::makeServices(folders, defaults);
        korvel::ImportController& controller = services->controller();
        services->sessionManager().newSession(controller);
        std::vector<korvel::SyncGroup> groups;
        for (int i = 0; i < 3000; ++i)
            groups.push_back(korvel::testing::editedGroup("/Volumes/Card/A" + std::to_string(i) + ".mov"));
        controller.syncGroups.set(std::move(groups));
        services->sessionManager().save(controller);
        services->finishWrites();
    }

    QProcess first;
    QProcess second;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(KORVEL_DESKTOP_APP), {});
    ASSERT_TRUE(first.waitForStarted());
    QThread::msleep(50);
    second.start(QStringLiteral(KORVEL_DESKTOP_APP), {});
    ASSERT_TRUE(second.waitForStarted());

    // One of the two ends on its own, having handed over (which one takes the lock first is
    // up to the system); the other runs on as the one owner.
    const bool oneEnded =
        testing::waitUntil([&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; },
                           120);
    QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess& running = &ended == &first ? second : first;
    EXPECT_TRUE(oneEnded);
    if (oneEnded) {
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode(), 0);
    }
    EXPECT_EQ(running.state(), QProcess::Running);

    running.terminate();  // a close request, as a session log-out sends
    ASSERT_TRUE(running.waitForFinished(120'000));
    if (!oneEnded) {
        ended.kill();
        ended.waitForFinished();
    }
    // The one session on disk is whole, with all its clips.
    std::vector<std::filesystem::path> stored;
    for (const auto& entry : std::filesystem::directory_iterator(folders.sessionsFolder()))
        if (entry.path().extension() == ".korvelsync") stored.push_back(entry.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(korvel::readJsonFile(stored.front() / "groups.json", uint64_t{1} << 30).size(), 3000u);
}

// A request that comes while the queue is full is not taken, and its second start hears so
// at once instead of taking bytes sent for a request delivered.
TEST(SingleInstance, AHandOverBeyondTheQueueIsAnsweredAsNotTaken) {
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("instance"));
    InstanceServer running;
    ASSERT_TRUE(running.listen(name));
    HandOverQueue queue(running);  // no window yet: every request waits
    std::atomic<size_t> taken = 0;
    std::atomic<bool> done = false;
    std::thread starts([&] {
        for (size_t i = 0; i < HandOverQueue::kMaxWaiting; ++i) {
            const StartRequest request = parseStartRequest({kAppPath, QStringLiteral("day-%1.korvelsync").arg(i)});
            if (handOverToRunningInstance(name, request)) ++taken;
        }
        done = true;
    });
    ASSERT_TRUE(testing::waitUntil([&] { return done.load(); }, 120));
    starts.join();
    EXPECT_EQ(taken.load(), HandOverQueue::kMaxWaiting);

    QElapsedTimer answered;
    answered.start();
    EXPECT_FALSE(handOverFromAnotherStart(name, parseStartRequest({kAppPath, QStringLiteral("one-more.korvelsync")})));
    EXPECT_LT(answered.elapsed(), kHandOverTimeoutMs) << "turned away only at the deadline";
    EXPECT_EQ(queue.waiting(), HandOverQueue::kMaxWaiting);
}

// Anything but this user's regular file at the data folder's lock (a FIFO, a folder, a link to a
// file elsewhere) keeps every start from running, whichever folder its socket would be in: one
// with XDG_RUNTIME_DIR and one without both end, each naming the file in the way and what it is.
// A start that ran without the lock would share the sessions with the next.
TEST(SingleInstanceProcess, NoStartRunsWithoutTheDataFoldersLock) {
    struct Case {
        const char* what;
        std::function<bool(const std::filesystem::path& lock)> plant;
        const char* said;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::filesystem::path& lock) { return ::mkfifo(lock.c_str(), 0600) == 0; }, "is a FIFO"},
        {"a folder", [](const std::filesystem::path& lock) { return std::filesystem::create_directory(lock); },
         "is a folder"},
        {"a link",
         [](const std::filesystem::path& lock) {
             const std::filesystem::path elsewhere = lock.parent_path().parent_path() / "elsewhere.lock";
             std::ofstream(elsewhere) << "";
             std::filesystem::create_symlink(elsewhere, lock);
             return std::filesystem::is_symlink(lock);
         },
         "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::XdgFolders folders;
        QTemporaryDir runtime;
        const std::filesystem::path data = folders.sessionsFolder().parent_path();
        std::filesystem::create_directories(data);
        const std::filesystem::path lock = data / "korvelsync-app.lock";
        ASSERT_TRUE(c.plant(lock));
        std::vector<std::unique_ptr<QProcess>> starts;
        for (const bool runtimeFolder : {true, false}) {
            const korvel::testing::ScopedEnvironment socketFolder(
                "XDG_RUNTIME_DIR", runtimeFolder ? QFile::encodeName(runtime.path()).constData() : nullptr);
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->start(QStringLiteral(KORVEL_DESKTOP_APP), {});
            ASSERT_TRUE(starts.back()->waitForStarted());
        }
        const bool ended = testing::waitUntil(
            [&] {
                return std::all_of(starts.begin(), starts.end(),
                                   [](const auto& start) { return start->state() == QProcess::NotRunning; });
            },
            60);
        for (const auto& start : starts) {
            if (start->state() != QProcess::NotRunning) {
                start->kill();
                start->waitForFinished();
            }
        }
        ASSERT_TRUE(ended) << "a start runs without the lock";
        for (const auto& start : starts) {
            EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(start->exitCode(), 1);
            const QString said = QString::fromLocal8Bit(start->readAllStandardError());
            EXPECT_TRUE(said.contains(QStringLiteral("'%1'").arg(QString::fromStdString(lock.string()))) &&
                        said.contains(QLatin1String(c.said)))
                << said.toStdString();
            EXPECT_EQ(said.count(QStringLiteral("korvelsync-app:")), 1) << "said once: " << said.toStdString();
        }
        EXPECT_FALSE(std::filesystem::exists(folders.sessionsFolder()) &&
                     !std::filesystem::is_empty(folders.sessionsFolder()))
            << "a session was kept";
    }
}

// A second start of the real application that cannot hand its request over ends with a status
// that says so, and a message: the running application turned the request away, or there is no
// private folder to reach it through (this test process holds the lock as the running
// application would).
TEST(SingleInstanceProcess, ASecondStartThatCannotHandOverSaysSoAndFails) {
    struct Case {
        const char* name;
        bool privateFolder;
        const char* said;
    };
    const Case cases[] = {
        {"turned away", true, "did not take what this start asked for"},
        {"no private folder", false, "cannot hand anything to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::XdgFolders folders;
        QTemporaryDir runtime;
        const korvel::testing::ScopedEnvironment runtimeFolder(
            "XDG_RUNTIME_DIR", c.privateFolder ? QFile::encodeName(runtime.path()).constData() : nullptr);
        // Without a private folder: the shared places taken by another user (here: open to all).
        const korvel::testing::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(runtime.path()).constData());
        if (!c.privateFolder) {
            ASSERT_EQ(lockFoldersMadeFirst(runtime.path(), folders).size(), 2);
        }
        const InstancePlace place = instancePlace();
        ASSERT_EQ(place.serverName.isEmpty(), !c.privateFolder);
        InstanceServer running;
        ASSERT_TRUE(c.privateFolder ? running.listen(place.serverName) : running.takeLock(place.lockFile));
        running.setHasRoom([] { return false; });

        QProcess second;
        second.start(QStringLiteral(KORVEL_DESKTOP_APP), {QStringLiteral("day.korvelsync")});
        ASSERT_TRUE(second.waitForStarted());
        ASSERT_TRUE(testing::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 120));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
    }
}

// `korvelsync-app --video CARD --audio SOUND` while the application runs, naming folders that
// cannot be read (cards no longer mounted): the import screen names each, as it does for folders
// chosen on it, and the session open before stays open with its folders; no session is made,
// and the summary of the scan before does not stand under the error as if it were this one's.
TEST_F(HandOverTest, FoldersThatCannotBeReadAreEachNamedAndMakeNoSession) {
    InstanceServer server;
    ASSERT_TRUE(server.listen(name_));
    HandOverQueue queue(server);
    queue.deliverTo(*window_, *services_);
    ImportView& view = *window_->contentView()->router()->importView();
    const QString empty = folder_.filePath(QStringLiteral("empty card"));
    ASSERT_TRUE(QDir().mkdir(empty));
    ASSERT_TRUE(handOverFromAnotherStart(name_, parseStartRequest({kAppPath, empty})));
    ASSERT_TRUE(testing::waitUntil([&] { return !view.doneText().isEmpty(); }));
    const std::optional<korvel::Uuid> open = services_->sessionManager().currentSessionId.get();
    ASSERT_TRUE(open.has_value());
    const std::size_t sessions = services_->sessionManager().sessions->size();

    const QString camera = folder_.filePath(QStringLiteral("A001 not mounted"));
    const QString sound = folder_.filePath(QStringLiteral("SOUND not mounted"));
    ASSERT_TRUE(handOverFromAnotherStart(
        name_, parseStartRequest({kAppPath, QStringLiteral("--video"), camera, QStringLiteral("--audio"), sound})));
    auto* error = view.findChild<QLabel*>(QStringLiteral("scanError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(testing::shownText(error),
              QStringLiteral("Cannot read the camera folder \u201c%1\u201d: No such file or directory\n"
                             "Cannot read the sound folder \u201c%2\u201d: No such file or directory")
                  .arg(camera, sound));
    EXPECT_TRUE(view.doneText().isEmpty()) << view.doneText().toStdString();
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::import);
    EXPECT_EQ(services_->sessionManager().sessions->size(), sessions);
    EXPECT_EQ(services_->sessionManager().currentSessionId.get(), open);
    EXPECT_EQ(*services_->controller().videoFolderURL, std::filesystem::path(empty.toStdString()));
}

}  // namespace single_instance_test

}  // namespace korvel::app
