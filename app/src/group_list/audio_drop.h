#pragma once
// Recordings dropped onto a clip row or a cluster header are attached to those clips. Only the
// files the scan itself takes as recordings are accepted; anything else is refused by name, so
// that a stray picture or note never becomes a clip's "audio".
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/models/media_asset.h"
#include "core/platform/uuid.h"

class QWidget;

namespace korvel {
class Executor;
class ImportController;
}  // namespace korvel

namespace korvel::app {

struct DroppedFiles {
    std::vector<std::filesystem::path> recordings;  // in drop order
    QStringList refused;                            // file names (or the URL for a non-file)
};

// Splits a drop into the recordings the scan accepts and the rest.
DroppedFiles sortDroppedFiles(const QList<QUrl>& urls);

// What the session already knows of the file, so that the record keeps its identifier: the last
// scan's recordings, then the wild tracks, then every clip's matches; paths are compared in their
// normal form, so "." and ".." make no difference.
std::optional<korvel::MediaAsset> knownRecording(const korvel::ImportController& controller,
                                                 const std::filesystem::path& file);

// The recording of `file` as the session knows it, else as a probe in the background finds it;
// `then` gets it while `alive` holds.
void resolveRecording(korvel::ImportController& controller, const std::filesystem::path& file,
                      std::function<bool()> alive, std::function<void(const korvel::MediaAsset&)> then);

// Attaches a recording a person chose for one clip; one that would not overlap the clip is named
// as such first, in a question over `host`'s window, and attached only when the person says so.
void attachAfterAsking(QWidget* host, korvel::ImportController& controller, const korvel::Uuid& groupID,
                       const korvel::MediaAsset& audio);

// Attaches the file to each clip in order, one "Attach Audio" step per clip; a file the session
// does not know is probed in the background first. `alive` tells whether the controller is still
// there when the probe ends.
void attachRecording(korvel::ImportController& controller, const std::filesystem::path& file,
                     const std::vector<korvel::Uuid>& groupIDs, std::function<bool()> alive);

// The message for refused files; empty when nothing was refused.
QString refusedFilesMessage(const QStringList& refused);

}  // namespace korvel::app
