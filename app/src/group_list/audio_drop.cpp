#include "group_list/audio_drop.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "core/controllers/executor.h"
#include "core/controllers/import_controller.h"
#include "core/models/asset_kind.h"
#include "core/services/probe/media_probe_service.h"

namespace fs = std::filesystem;

namespace korvel::app {

DroppedFiles sortDroppedFiles(const QList<QUrl>& urls) {
    DroppedFiles sorted;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            sorted.refused << url.toString();
            continue;
        }
        const fs::path file(url.toLocalFile().toStdString());
        if (korvel::assetKindFromUrl(file) == korvel::AssetKind::audio)
            sorted.recordings.push_back(file);
        else
            sorted.refused << QFileInfo(url.toLocalFile()).fileName();
    }
    return sorted;
}

std::optional<korvel::MediaAsset> knownRecording(const korvel::ImportController& controller, const fs::path& file) {
    const fs::path normal = file.lexically_normal();
    auto same = [&](const korvel::MediaAsset& asset) {
        return asset.url() == file || asset.url().lexically_normal() == normal;
    };
    if (const auto& scan = *controller.scanResult)
        for (const korvel::MediaAsset& asset : scan->audioAssets)
            if (same(asset)) return asset;
    for (const korvel::WildTrack& track : *controller.wildTracks)
        if (same(track.audio())) return track.audio();
    for (const korvel::SyncGroup& group : *controller.syncGroups)
        for (const korvel::AudioMatch& match : group.audioMatches)
            if (same(match.audio)) return match.audio;
    return std::nullopt;
}

void resolveRecording(korvel::ImportController& controller, const fs::path& file, std::function<bool()> alive,
                      std::function<void(const korvel::MediaAsset&)> then) {
    if (const auto known = knownRecording(controller, file)) {
        then(*known);
        return;
    }
    korvel::deliver(
        controller.executor(), [file] { return korvel::MediaProbeService().probe(file, korvel::AssetKind::audio); },
        [then = std::move(then), alive = std::move(alive)](korvel::MediaAsset audio) {
            if (alive()) then(audio);
        });
}

void attachAfterAsking(QWidget* host, korvel::ImportController& controller, const korvel::Uuid& groupID,
                       const korvel::MediaAsset& audio) {
    const auto note = controller.noOverlapIfAttached(groupID, audio);
    if (!note) {
        controller.attachAudioToGroup(groupID, audio);
        return;
    }
    // Attached, it would play and export nothing under the picture: the person decides.
    const QString title = QStringLiteral("Attach a recording that does not overlap the clip?");
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, host);
    box->setObjectName(QStringLiteral("noOverlapQuestion"));
    box->setInformativeText(QString::fromStdString(*note));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* attach = box->addButton(QStringLiteral("Attach Anyway"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    attach->setAccessibleName(attach->text());
    cancel->setAccessibleName(cancel->text());
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::finished, host, [&controller, box, attach, groupID, audio] {
        if (box->clickedButton() == attach) controller.attachAudioToGroup(groupID, audio);
    });
    box->open();
}

void attachRecording(korvel::ImportController& controller, const fs::path& file,
                     const std::vector<korvel::Uuid>& groupIDs, std::function<bool()> alive) {
    resolveRecording(controller, file, std::move(alive), [&controller, groupIDs](const korvel::MediaAsset& audio) {
        for (const korvel::Uuid& id : groupIDs) controller.attachAudioToGroup(id, audio);
    });
}

QString refusedFilesMessage(const QStringList& refused) {
    if (refused.isEmpty()) return {};
    QStringList kinds;
    for (const std::string& extension : korvel::audioExtensions()) kinds << QString::fromStdString(extension);
    return QStringLiteral("Not attached: %1. Only sound recordings (%2) can be attached to a clip.")
        .arg(refused.join(QStringLiteral(", ")), kinds.join(QStringLiteral(", ")));
}

}  // namespace korvel::app
