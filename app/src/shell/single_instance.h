#pragma once
// One running application per user. A second start hands what it was asked to open (a sign-in
// link of the callback scheme, a project file) to the running application over a local socket
// and ends; the running one opens it. The socket accepts only this user, messages are bounded,
// and their content is data: a line that is not understood is dropped, nothing is executed.
#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <optional>

#include "shell/command_line.h"

namespace korvel::app {

// This user's socket: in XDG_RUNTIME_DIR (the user's own folder) when it is set, else a name
// with the user's id in the temporary folder.
QString instanceServerName();

// The message of a hand-over: a first line that marks it, then the request's callback link and
// its project file (made absolute), one line each.
QByteArray encodeHandOver(const StartRequest& request);
// What a message asks for; none when it is not a hand-over or longer than the bound. Left out:
// lines not understood, a link whose scheme is not the sign-in callback's, a project path that
// is not absolute.
std::optional<StartRequest> decodeHandOver(const QByteArray& message);

// Gives `request` to the application listening on `serverName`; false when none takes it.
bool handOverToRunningInstance(const QString& serverName, const StartRequest& request, int timeoutMs = 3000);

// The running application's end of the socket.
class InstanceServer final : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens on `serverName` for this user only. A socket that an ended application left
    // behind is replaced; one that a running application answers on is left alone (false).
    // The check connects without a message, which the running application ignores.
    bool listen(const QString& serverName);
    bool isListening() const { return server_.isListening(); }

  signals:
    // A second start's request, read from a complete message within the bound.
    void requestReceived(const korvel::app::StartRequest& request);

  private:
    void accept();
    QLocalServer server_;
};

}  // namespace korvel::app
