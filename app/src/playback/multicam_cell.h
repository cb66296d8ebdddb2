#pragma once
// One camera of the multicam grid: the picture its engine plays, fitted with its aspect kept,
// or black with a small white spinner while the clip loads or has no player; a badge in the
// top-leading corner names the camera by its multicam angle ("Cam A", "Cam A 2"). A camera whose file or
// recording was moved or deleted after the scan names it over the picture in place of the
// spinner. The cell takes no input: clicks and hovers pass through to what lies behind it.
#include <QWidget>
#include <memory>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/playback/video_decoder.h"
#include "core/playback/video_engine.h"

class QLabel;
class QTimer;

namespace korvel::app {

class ActivitySpinner;
class MissingMediaNote;

// Paints the picture of an engine's player fitted into a rectangle, black around it.
void paintEnginePicture(QPainter& painter, const QRectF& area, korvel::playback::VideoEngine& engine);

class MulticamCell final : public QWidget {
    Q_OBJECT
  public:
    MulticamCell(korvel::SyncGroup member, const QString& angleName,
                 std::shared_ptr<korvel::playback::VideoEngine> engine, QWidget* parent = nullptr);

    QString badgeText() const { return badge_; }
    // The picture drawn now; none before the first.
    const korvel::playback::VideoFrame* picture() const { return picture_.get(); }
    bool showsPlaceholder() const;
    // The note that names the camera's files that are gone; hidden while they are there.
    QLabel* missingNote() const;
    const korvel::SyncGroup& member() const { return member_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void engineChanged();
    void followPicture();
    void showMissingFiles();

    korvel::SyncGroup member_;
    std::shared_ptr<korvel::playback::VideoEngine> engine_;
    QString badge_;
    ActivitySpinner* spinner_;
    MissingMediaNote* missingNote_;
    QTimer* repaint_;
    std::shared_ptr<const korvel::playback::VideoFrame> picture_;
    korvel::Subscription transport_;
};

}  // namespace korvel::app
