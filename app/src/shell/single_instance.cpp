#include "shell/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <unistd.h>

#include "core/services/metadata/lockit_oauth_service.h"

namespace korvel::app {

namespace {

constexpr QByteArrayView kHandOverMark = "korvelsync-app hand-over";
constexpr QByteArrayView kHandOverLinkKey = "url";
constexpr QByteArrayView kHandOverProjectKey = "project";
// A peer that connects and never finishes its message is let go after this long.
constexpr int kHandOverIdleMs = 10'000;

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

}  // namespace

QString instanceServerName() {
    const QString name = QStringLiteral("korvelsync-app-%1").arg(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return name;
}

QByteArray encodeHandOver(const StartRequest& request) {
    QByteArray message = kHandOverMark.toByteArray() + '\n';
    auto line = [&message](QByteArrayView key, const QString& value) {
        if (!handOverTextIsPlain(value)) return;
        message += key.toByteArray() + ' ' + value.toUtf8() + '\n';
    };
    line(kHandOverLinkKey, request.schemeURL);
    if (!request.projectFile.isEmpty()) line(kHandOverProjectKey, QFileInfo(request.projectFile).absoluteFilePath());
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
    }
    return request;
}

bool handOverToRunningInstance(const QString& serverName, const StartRequest& request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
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

InstanceServer::~InstanceServer() { server_.close(); }

bool InstanceServer::listen(const QString& serverName) {
    {
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (probe.waitForConnected(1000)) return false;  // another application runs
    }
    QLocalServer::removeServer(serverName);  // left by one that ended
    return server_.listen(serverName);
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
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
            socket->deleteLater();
            if (*tooLong) return;
            *buffer += socket->readAll();
            if (const std::optional<StartRequest> request = decodeHandOver(*buffer)) emit requestReceived(*request);
        });
        QTimer::singleShot(kHandOverIdleMs, socket, [socket, tooLong] {
            *tooLong = true;
            socket->abort();
        });
    }
}

}  // namespace korvel::app
