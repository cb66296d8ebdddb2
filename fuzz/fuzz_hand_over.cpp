// Feeds arbitrary bytes to the decoder of a hand-over, the message a second start (or any
// process of the user) sends to the running application. What it reads must be data the
// application accepts: a link of the sign-in scheme, absolute paths, nothing with a control
// character, and a request that encodes and decodes to itself.

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/single_instance.h"

namespace {

bool plain(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

bool sameRequest(const korvel::app::StartRequest& a, const korvel::app::StartRequest& b) {
    return a.schemeURL == b.schemeURL && a.projectFile == b.projectFile && a.videoFolder == b.videoFolder &&
           a.audioFolder == b.audioFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<korvel::app::StartRequest> request = korvel::app::decodeHandOver(message);
    if (!request) return 0;
    if (message.size() > korvel::app::InstanceServer::kMaxMessageBytes) std::abort();
    if (!request->schemeURL.isEmpty() &&
        QUrl(request->schemeURL).scheme().compare(QLatin1String("korvel-plintar"), Qt::CaseInsensitive) != 0)
        std::abort();
    for (const QString* path : {&request->projectFile, &request->videoFolder, &request->audioFolder})
        if (!path->isEmpty() && !QDir::isAbsolutePath(*path)) std::abort();
    for (const QString* text : {&request->schemeURL, &request->projectFile, &request->videoFolder, &request->audioFolder})
        if (!plain(*text)) std::abort();
    // Paths are written as they are absolute already; cleaned ones may differ in spelling only.
    korvel::app::StartRequest cleaned = *request;
    cleaned.projectFile = cleaned.projectFile.isEmpty() ? QString() : QFileInfo(cleaned.projectFile).absoluteFilePath();
    cleaned.videoFolder = cleaned.videoFolder.isEmpty() ? QString() : QDir(cleaned.videoFolder).absolutePath();
    cleaned.audioFolder = cleaned.audioFolder.isEmpty() ? QString() : QDir(cleaned.audioFolder).absolutePath();
    const std::optional<korvel::app::StartRequest> again =
        korvel::app::decodeHandOver(korvel::app::encodeHandOver(*request));
    if (!again || !sameRequest(*again, cleaned)) std::abort();
    return 0;
}
