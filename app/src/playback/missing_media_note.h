#pragma once
// The note laid over what a page plays (a clip's picture, a recording's waveform) when a camera
// file or recording was moved or deleted after the scan: which file, in which folder, and what
// to do about it. Every page that plays media words it here, so that they all say the same.
#include <QLabel>
#include <filesystem>
#include <optional>

#include "core/playback/video_engine.h"

namespace korvel::app {

// Whether a file a clip names is no longer there: the engine's own test, so that the pages and
// the player agree.
using korvel::playback::mediaFileGone;

enum class MediaRole { cameraFile, recording };

// "The camera file “A001.mov” is missing from /shoot/camera." when the file is gone; none while
// it is there.
std::optional<QString> missingMediaLine(MediaRole role, const std::filesystem::path& file);
// What to do about `count` files that are gone: "Put it back, or scan its folder again."
QString missingMediaAdvice(qsizetype count);

// "The camera file “A001.mov” is missing from /shoot/camera." for each of the two that is gone,
// then "Put it back, or scan its folder again." (or "them" and "their folders"); empty while both
// are there. An empty path names no file.
QString missingMediaText(const std::filesystem::path& cameraFile, const std::filesystem::path& recording);

// White text on a dark veil, centred over the widget it is made on and as wide as the text
// wants up to 560 points, `margin` points in from its edges; it follows the widget's size.
class MissingMediaNote final : public QLabel {
    Q_OBJECT
  public:
    MissingMediaNote(QWidget* over, int margin);
    // Names those of the two files that are gone and shows the note over everything else drawn
    // on the widget, or hides it when both are there.
    void showFor(const std::filesystem::path& cameraFile, const std::filesystem::path& recording);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    int margin_;
};

}  // namespace korvel::app
