#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/services/metadata/lockit_oauth_service.h"

namespace korvel::app {

namespace {

constexpr QByteArrayView kHandOverMark = "korvelsync-app hand-over";
constexpr QByteArrayView kHandOverLinkKey = "url";
constexpr QByteArrayView kHandOverProjectKey = "project";
constexpr QByteArrayView kHandOverVideoKey = "video";
constexpr QByteArrayView kHandOverAudioKey = "audio";

bool handOverTextIsPlain(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return !text.isEmpty();
}

bool isCallbackLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = QString::fromUtf8(korvel::LockitOAuthService::kCallbackURLScheme.data(),
                                             qsizetype(korvel::LockitOAuthService::kCallbackURLScheme.size()));
    return url.isValid() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

QString instanceFileName() { return QStringLiteral("korvelsync-app-%1").arg(::getuid()); }

// `path` as this user's private folder: made when missing; one of this user's own with a
// looser mode is closed to others. False for anything else.
bool privateFolderAt(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    const QByteArray bytes = QFile::encodeName(path);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat status {};
    if (::lstat(bytes.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    if ((status.st_mode & 077) != 0 && ::chmod(bytes.constData(), 0700) != 0) return false;
    return true;
}

// The user id of the process at the other end of a connected local socket; none when unknown.
std::optional<uid_t> peerUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// A socket file of this user in this user's private folder.
bool isOwnSocket(const QString& serverName) {
    if (!isPrivateFolder(QFileInfo(serverName).absolutePath())) return false;
    struct stat status {};
    return ::lstat(QFile::encodeName(serverName).constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::getuid();
}

}  // namespace

bool isPrivateFolder(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

namespace {

// Whether this user's lock file opens in `folder` (made when missing). In a folder that takes no
// file, one of mode 0500 say, the lock could never be taken, and every start would read as a
// second one and end.
bool lockOpensIn(const QString& folder) {
    const QByteArray lockPath = QFile::encodeName(QDir(folder).filePath(instanceFileName()) + QStringLiteral(".lock"));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    ::close(lock);  // a lock this process holds stays: it is held by another descriptor
    return true;
}

}  // namespace

QString instanceFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime) && lockOpensIn(runtime))
        return runtime;
    for (const QString& base : {QDir::tempPath(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)}) {
        if (base.isEmpty()) continue;
        QDir().mkpath(base);
        const QString folder = QDir(base).filePath(instanceFileName());
        if (privateFolderAt(folder) && lockOpensIn(folder)) return folder;
    }
    return {};
}

QString instanceServerName() {
    const QString folder = instanceFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(instanceFileName());
}

QByteArray encodeHandOver(const StartRequest& request) {
    QByteArray message = kHandOverMark.toByteArray() + '\n';
    auto line = [&message](QByteArrayView key, const QString& value) {
        if (!handOverTextIsPlain(value)) return;
        message += key.toByteArray() + ' ' + value.toUtf8() + '\n';
    };
    line(kHandOverLinkKey, request.schemeURL);
    if (!request.projectFile.isEmpty()) line(kHandOverProjectKey, QFileInfo(request.projectFile).absoluteFilePath());
    if (!request.videoFolder.isEmpty()) line(kHandOverVideoKey, QDir(request.videoFolder).absolutePath());
    if (!request.audioFolder.isEmpty()) line(kHandOverAudioKey, QDir(request.audioFolder).absolutePath());
    return message;
}

std::optional<StartRequest> decodeHandOver(const QByteArray& message) {
    if (message.size() > InstanceServer::kMaxMessageBytes) return std::nullopt;
    QList<QByteArray> lines = message.split('\n');
    if (lines.front() != kHandOverMark) return std::nullopt;
    lines.removeFirst();
    StartRequest request;
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0) continue;
        const QByteArrayView key = QByteArrayView(line).first(space);
        const QString value = QString::fromUtf8(line.mid(space + 1));
        if (!handOverTextIsPlain(value)) continue;
        if (key == kHandOverLinkKey && request.schemeURL.isEmpty() && isCallbackLink(value))
            request.schemeURL = value;
        else if (key == kHandOverProjectKey && request.projectFile.isEmpty() && QDir::isAbsolutePath(value))
            request.projectFile = value;
        else if (key == kHandOverVideoKey && request.videoFolder.isEmpty() && QDir::isAbsolutePath(value))
            request.videoFolder = value;
        else if (key == kHandOverAudioKey && request.audioFolder.isEmpty() && QDir::isAbsolutePath(value))
            request.audioFolder = value;
    }
    return request;
}

bool handOverToRunningInstance(const QString& serverName, const StartRequest& request, int timeoutMs) {
    if (serverName.isEmpty()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // An application that has just taken the lock listens a moment later.
    for (;;) {
        if (isOwnSocket(serverName)) {
            socket.connectToServer(serverName);
            if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) break;
        }
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    // The one answering must be this user's own process, whoever made the file.
    if (peerUser(socket.socketDescriptor()) != ::getuid()) {
        socket.abort();
        return false;
    }
    const QByteArray message = encodeHandOver(request);
    if (socket.write(message) != message.size()) return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    server_.close();
    if (lockFile_ >= 0) ::close(lockFile_);
}

bool InstanceServer::listen(const QString& serverName) {
    if (lockFile_ >= 0 || serverName.isEmpty() || !isPrivateFolder(QFileInfo(serverName).absolutePath()))
        return false;
    const QByteArray lockPath = QFile::encodeName(serverName + QStringLiteral(".lock"));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {  // another application owns this user's sessions
        ::close(lock);
        return false;
    }
    lockFile_ = lock;
    QLocalServer::removeServer(serverName);  // left by one that ended
    return server_.listen(serverName);
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (openConnections_ >= kMaxOpenConnections || peerUser(socket->socketDescriptor()) != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++openConnections_;
        auto buffer = std::make_shared<QByteArray>();
        auto tooLong = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, tooLong] {
            if (*tooLong) return;
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessageBytes) {
                *tooLong = true;
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, tooLong] {
            --openConnections_;
            socket->deleteLater();
            if (*tooLong) return;
            *buffer += socket->readAll();
            if (const std::optional<StartRequest> request = decodeHandOver(*buffer)) emit requestReceived(*request);
        });
        QTimer::singleShot(kMaxConnectionMs, socket, [socket, tooLong] {
            *tooLong = true;
            socket->abort();
        });
    }
}

}  // namespace korvel::app
