#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/services/metadata/lockit_oauth_service.h"
#include "core/utilities/app_storage_helper.h"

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

// What the file of status `info` is, when it is not a regular file.
QString kindOf(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return QStringLiteral("is a symbolic link");
    if (S_ISDIR(info.st_mode)) return QStringLiteral("is a folder");
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("is a FIFO");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("is a socket");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return QStringLiteral("is a device");
    return QStringLiteral("is not a regular file");
}

// The lock file at `path` opened (made when missing) for this user; -1 when it cannot be, or is
// a link, not a plain file, or another user's (whose holder could keep every start out), with
// why in `problem` when given. Opened without following a link and without waiting (a FIFO would
// hold the open), and judged by what was opened.
int openLockFile(const QString& path, QString* problem = nullptr) {
    const QByteArray name = QFile::encodeName(path);
    const int lock = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat status {};
    if (lock < 0) {
        const int cause = errno;
        if (problem != nullptr)
            *problem = ::lstat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)
                           ? kindOf(status)
                           : QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(cause)));
        return -1;
    }
    QString why;
    if (::fstat(lock, &status) != 0)
        why = QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISREG(status.st_mode))
        why = kindOf(status);
    else if (status.st_uid != ::getuid())
        why = QStringLiteral("belongs to another user");
    if (why.isEmpty()) return lock;
    ::close(lock);
    if (problem != nullptr) *problem = why;
    return -1;
}

// The user id of the process at the other end of a connected local socket; none when unknown.
std::optional<uid_t> peerUser(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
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

// Whether this user's lock file opens at `path`. In a folder that takes no file, one of mode
// 0500 say, the lock could never be taken, and every start would read as a second one and end.
bool lockOpensAt(const QString& path) {
    const int lock = openLockFile(path);
    if (lock < 0) return false;
    ::close(lock);  // a lock this process holds stays: it is held by another descriptor
    return true;
}

QString lockFileIn(const QString& folder) {
    return QDir(folder).filePath(instanceFileName() + QStringLiteral(".lock"));
}

struct DataFolderLock {
    QString file;     // empty when the data folder holds no lock
    QString problem;  // why the start cannot go on, when the lock cannot be had
};

// The lock in the data folder; none when that folder is not one the application keeps its files
// in (another user could write it: this run's sessions are its own then). Where the folder is
// used, a lock that cannot be opened as this user's regular file (a FIFO, a folder or a link at
// its name, another user's file, a folder that takes no file) is a problem: a start that ran
// without it would share the sessions with the next.
DataFolderLock dataFolderLock() {
    const std::optional<std::filesystem::path> data = korvel::AppStorageHelper::trustedApplicationSupportDirectory();
    if (!data) return {};
    const QString lock = QDir(QString::fromStdString(data->string())).filePath(QStringLiteral("korvelsync-app.lock"));
    QString why;
    const int opened = openLockFile(lock, &why);
    if (opened < 0)
        return {{},
                QStringLiteral("the lock '%1', which keeps the sessions beside it to one running KorvelSync, %2; "
                               "KorvelSync does not start without it. Remove what stands at that name and start again")
                    .arg(lock, why)};
    ::close(opened);  // a lock this process holds stays: it is held by another descriptor
    return {lock, {}};
}

struct SocketFolder {
    QString folder;
    QString problem;  // why none, when `folder` is empty
};

// The first private folder, in the order `instancePlace` gives.
SocketFolder findSocketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime) &&
        lockOpensAt(lockFileIn(runtime)))
        return {runtime, {}};
    for (const QString& base : {QDir::tempPath(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)}) {
        if (base.isEmpty()) continue;
        QDir().mkpath(base);
        const QString folder = QDir(base).filePath(instanceFileName());
        if (privateFolderAt(folder) && lockOpensAt(lockFileIn(folder))) return {folder, {}};
    }
    return {{}, QStringLiteral("no private folder of this user's for the single-instance socket")};
}

}  // namespace

QString instanceFolder() { return findSocketFolder().folder; }

QString instanceServerName() {
    const QString folder = instanceFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(instanceFileName());
}

InstancePlace instancePlace() {
    const SocketFolder socket = findSocketFolder();
    InstancePlace place;
    if (!socket.folder.isEmpty()) place.serverName = QDir(socket.folder).filePath(instanceFileName());
    place.socketProblem = socket.problem;
    const DataFolderLock lock = dataFolderLock();
    place.lockFile = lock.file;
    place.lockProblem = lock.problem;
    return place;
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

namespace {

// The address of the socket file at `path`, and the descriptor of its folder that the address
// goes through when the path is longer than a local socket's name may be (107 bytes): a
// temporary folder with a long name leaves no room for the socket's own. The folder is reached
// then through this process's descriptor of it ("/proc/self/fd/<n>/<name>"), which the system
// resolves to the very folder. Empty when the path is empty or no address can be made.
class SocketAddress {
  public:
    explicit SocketAddress(const QByteArray& path) {
        address_.sun_family = AF_UNIX;
        if (path.isEmpty()) return;
        if (size_t(path.size()) < sizeof address_.sun_path) {
            valid_ = set(path);
            return;
        }
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0) return;
        const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
        folder_ = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) return;
        valid_ = set("/proc/self/fd/" + QByteArray::number(folder_) + '/' + path.mid(slash + 1));
    }
    ~SocketAddress() {
        if (folder_ >= 0) ::close(folder_);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool isValid() const { return valid_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    static constexpr socklen_t size() { return sizeof(sockaddr_un); }

  private:
    bool set(const QByteArray& name) {
        if (size_t(name.size()) >= sizeof address_.sun_path) return false;
        std::memcpy(address_.sun_path, name.constData(), size_t(name.size()));
        return true;
    }
    sockaddr_un address_{};
    int folder_ = -1;
    bool valid_ = false;
};

// The longest path a local socket's name may have, in bytes.
constexpr qsizetype kMaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 1;

// A socket connected to the one listening at `path`, or -1 when none takes the connection now
// (none listens, or its queue of connections is full).
int connectTo(const QByteArray& path) {
    const SocketAddress address(path);
    if (!address.isValid()) return -1;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    if (::connect(socket, address.get(), SocketAddress::size()) == 0) return socket;
    ::close(socket);
    return -1;
}

// Waits until the socket is ready for `events`, an interruption, or the deadline; false once the
// deadline has passed.
bool waitFor(int socket, short events, const QDeadlineTimer& deadline) {
    if (deadline.hasExpired()) return false;
    pollfd ready{socket, events, 0};
    const qint64 left = deadline.remainingTime();
    ::poll(&ready, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
    return true;
}

// Writes all of `bytes` to the socket, waiting for room until the deadline.
bool sendAll(int socket, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(socket, POLLOUT, deadline)) continue;
        return false;
    }
    return true;
}

// Whether the running application answers that it has taken the request before the deadline.
// It closes its end without that answer when it turns the request away.
bool answeredTaken(int socket, const QDeadlineTimer& deadline) {
    QByteArray answer;
    char chunk[16];
    while (answer != kHandOverTaken) {
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got > 0 && answer.size() + got <= kHandOverTaken.size()) {
            answer.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(socket, POLLIN, deadline)) continue;
        return false;
    }
    return true;
}

}  // namespace

bool handOverToRunningInstance(const QString& serverName, const StartRequest& request, int timeoutMs) {
    if (serverName.isEmpty()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray path = QFile::encodeName(serverName);
    int socket = -1;
    // An application that has just taken the lock listens a moment later; one that reads as many
    // starts as it can at once takes this one when another ends.
    for (;;) {
        if (isOwnSocket(serverName) && (socket = connectTo(path)) >= 0) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    // The one answering must be this user's own process, whoever made the file. The end of
    // what this end writes marks the message complete.
    const bool taken = peerUser(socket) == ::getuid() && sendAll(socket, encodeHandOver(request), deadline) &&
                       ::shutdown(socket, SHUT_WR) == 0 && answeredTaken(socket, deadline);
    ::close(socket);
    return taken;
}

// One second start's connection: read to its end within the bounds, then let go.
class InstanceServer::Connection final : public QObject {
  public:
    Connection(int socket, InstanceServer& server)
        : QObject(&server), socket_(socket), server_(server), readable_(socket, QSocketNotifier::Read, this) {
        connect(&readable_, &QSocketNotifier::activated, this, &Connection::read);
        QTimer::singleShot(kMaxConnectionMs, this, [this] { end(false); });
    }
    ~Connection() override { ::close(socket_); }

  private:
    void read() {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
            if (got > 0) {
                if (message_.size() + got > kMaxMessageBytes) return end(false);
                message_.append(chunk, got);
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            return end(got == 0);
        }
    }
    // A message is complete when the second start closed its end; one cut short is dropped. A
    // complete one is taken when there is room, and only once its second start has been told:
    // one that gave up waiting says nothing was opened, and nothing is.
    void end(bool complete) {
        if (ended_) return;
        ended_ = true;
        readable_.setEnabled(false);
        deleteLater();
        server_.connectionEnded();
        if (!complete) return;
        const std::optional<StartRequest> request = decodeHandOver(message_);
        if (!request || (server_.hasRoom_ && !server_.hasRoom_())) return;
        if (::send(socket_, kHandOverTaken.data(), size_t(kHandOverTaken.size()), MSG_NOSIGNAL | MSG_DONTWAIT) !=
            ssize_t(kHandOverTaken.size()))
            return;
        emit server_.requestReceived(*request);
    }

    int socket_;
    InstanceServer& server_;
    QSocketNotifier readable_;
    QByteArray message_;
    bool ended_ = false;
};

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
    close();
    for (const int lock : {socketLock_, lockFile_})
        if (lock >= 0) ::close(lock);
}

namespace {

// The lock at `path`, taken for this process; -1 when another holds it or it cannot be opened.
int takeLockAt(const QString& path) {
    const int lock = openLockFile(path);
    if (lock < 0) return -1;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return -1;
    }
    return lock;
}

}  // namespace

bool InstanceServer::takeLock(const QString& lockFile) {
    if (lockFile_ >= 0 || lockFile.isEmpty()) return false;
    lockFile_ = takeLockAt(lockFile);  // -1: another application owns this user's sessions
    return lockFile_ >= 0;
}

bool InstanceServer::listen(const QString& serverName) {
    if (socketLock_ >= 0 || serverName.isEmpty() || !isPrivateFolder(QFileInfo(serverName).absolutePath()))
        return false;
    const QByteArray path = QFile::encodeName(serverName);
    socketLock_ = takeLockAt(serverName + QStringLiteral(".lock"));
    if (socketLock_ < 0) return false;
    const auto failed = [this](const char* step) {
        listenProblem_ = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const SocketAddress address(path);
    if (!address.isValid()) {
        listenProblem_ = QStringLiteral("its path is longer than the %1 bytes a local socket's name may have, and "
                                        "its folder cannot be reached through /proc by a shorter one")
                             .arg(kMaxSocketPathBytes);
        return false;
    }
    ::unlink(path.constData());  // left by one that ended
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return failed("socket");
    if (::bind(socket, address.get(), SocketAddress::size()) != 0) {
        failed("bind");
        ::close(socket);
        return false;
    }
    // For this user alone (the folder is already closed to others).
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::listen(socket, 50) != 0) {
        failed("listen");
        ::close(socket);
        ::unlink(path.constData());
        return false;
    }
    socket_ = socket;
    socketPath_ = path;
    incoming_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, &InstanceServer::accept);
    return true;
}

void InstanceServer::close() {
    if (socket_ < 0) return;
    delete incoming_;
    incoming_ = nullptr;
    ::close(socket_);
    socket_ = -1;
    // The file goes with the server, so that a later start does not try it.
    ::unlink(socketPath_.constData());
}

void InstanceServer::accept() {
    // One connection a turn, the others waiting in the socket's queue: the connections already
    // open are read (and end) in between, so a burst of second starts is not cut off at the bound.
    int peer = -1;
    do {
        peer = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (peer < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (peer < 0) return;  // none waiting
    if (peerUser(peer) != ::getuid()) {
        ::close(peer);
        return;
    }
    new Connection(peer, *this);
    ++openConnections_;
    // At the bound, later starts wait in the socket's queue (and, once it is full, at their
    // end) until a connection ends.
    if (openConnections_ >= kMaxOpenConnections) incoming_->setEnabled(false);
}

void InstanceServer::connectionEnded() {
    --openConnections_;
    if (incoming_ != nullptr) incoming_->setEnabled(true);
}

}  // namespace korvel::app
