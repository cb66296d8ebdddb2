#pragma once
// One running application per user. The first start takes an exclusive lock before it builds
// anything and listens at once; a later start finds the lock taken, hands what it was asked to
// open (a sign-in link of the callback scheme, a project file, folders to scan) to the running
// application over a local socket, waits for it to answer that it has taken the request, and
// ends; the running one opens it. The lock lives in the data folder it guards, the socket in a
// folder only this user may enter; either end talks only to a peer of the same user. Messages
// are bounded in size and time, and their content is data: a line that is not understood is
// dropped, nothing is executed. The socket is a plain Unix socket served from the event loop, so
// that a start loads no networking library for it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "shell/command_line.h"
#include "shell/private_folder.h"

class QSocketNotifier;

namespace korvel::app {

// Where this user's one application is found. The lock that makes it the one is
// "korvelsync-app.lock" in the data folder, beside the sessions it guards, taken by every start:
// whatever becomes of the folders in the temporary folder (another user may move them away
// where that folder lets them), a second start never owns the sessions too. The data folder is
// used only where the application keeps its files (AppStorageHelper::
// trustedApplicationSupportDirectory): a data folder another user could write holds no lock. Where
// the data folder is used, no start runs without its lock.
// The socket a second start hands its request over through, and the socket's own lock
// ("<serverName>.lock"), go in a private folder: XDG_RUNTIME_DIR when it is this user's own
// folder that no one else may enter, else "korvelsync-app-<uid>" in the temporary folder, in
// /tmp, or in the cache folder, each made with mode 0700. A folder of another owner, a link, a
// folder others may enter or write (even one of this user's: what it holds may have been
// planted), or one where the lock file cannot be opened is never used. A socket whose path is
// longer than a local socket's name may be (107 bytes, a long TMPDIR) is reached through this
// process's descriptor of its folder.
struct InstancePlace {
    QString serverName;  // empty when there is no private folder
    QString lockFile;    // empty when the data folder is not used (another user could write it)
    // Why the data folder, which is used, holds no lock this start can take as this user's regular
    // file, in English; the start then ends without building anything. Empty otherwise.
    QString lockProblem;
    // Why there is no socket, in English, when `serverName` is empty.
    QString socketProblem;
};
InstancePlace instancePlace();
// The private folder of `instancePlace`; empty when there is none.
QString instanceFolder();
// This user's socket in that folder; empty when there is none.
QString instanceServerName();

// The message of a hand-over: a first line that marks it, then the request's callback link and
// its project file (made absolute), one line each.
QByteArray encodeHandOver(const StartRequest& request);
// What a message asks for; none when it is not a hand-over or longer than the bound. Left out:
// lines not understood, a link whose scheme is not the sign-in callback's, a project path that
// is not absolute.
std::optional<StartRequest> decodeHandOver(const QByteArray& message);

// The running application's answer once it has taken a request.
inline constexpr QByteArrayView kHandOverTaken = "taken\n";
// How long a second start waits for the running application to listen, read and take its
// request: long enough for an application busy with a large export to come back to it.
inline constexpr int kHandOverTimeoutMs = 10'000;

// Gives `request` to the application listening on `serverName` and waits for it to say it has
// taken the request; false when it is not taken within `timeoutMs` (an application that has
// just taken the lock is given that time to listen, one whose queue is full turns it away).
// Nothing is sent unless the socket and its folder belong to this user and so does the process
// that answers.
bool handOverToRunningInstance(const QString& serverName, const StartRequest& request,
                               int timeoutMs = kHandOverTimeoutMs);

// The running application's end of the socket.
class InstanceServer final : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;
    // A peer that has not finished its message this long after connecting is let go.
    static constexpr int kMaxConnectionMs = 10'000;
    // Connections read at once; later ones wait in the socket's queue until one ends.
    static constexpr int kMaxOpenConnections = 16;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Takes this user's lock in the data folder (held until the server is destroyed). False
    // when another application holds it, or the file is a link or not this user's.
    bool takeLock(const QString& lockFile);
    // Takes the socket's lock "<serverName>.lock" and listens on `serverName` for this user
    // only. False when another application holds the socket's lock, the folder is not this
    // user's private folder, or the socket cannot be made (listenProblem says why). A socket
    // that an ended application left behind is replaced.
    bool listen(const QString& serverName);
    bool isListening() const { return socket_ >= 0; }
    // Whether this process holds the data folder's lock.
    bool ownsLock() const { return lockFile_ >= 0; }
    // Whether this process holds the socket's lock (also when listening then failed).
    bool ownsSocketLock() const { return socketLock_ >= 0; }
    // Why listening failed once the socket's lock was taken, in English; empty otherwise.
    const QString& listenProblem() const { return listenProblem_; }
    // Whether a request can be taken now; one that comes when it cannot is answered as not
    // taken, and its second start says so. Every request is taken when none is set.
    void setHasRoom(std::function<bool()> hasRoom) { hasRoom_ = std::move(hasRoom); }

  signals:
    // A second start's request, read from a complete message within the bound and taken.
    void requestReceived(const korvel::app::StartRequest& request);

  private:
    class Connection;
    void accept();
    void connectionEnded();
    void close();
    int socket_ = -1;
    QSocketNotifier* incoming_ = nullptr;
    QByteArray socketPath_;
    int lockFile_ = -1;
    int socketLock_ = -1;
    QString listenProblem_;
    int openConnections_ = 0;
    std::function<bool()> hasRoom_;
};

}  // namespace korvel::app
