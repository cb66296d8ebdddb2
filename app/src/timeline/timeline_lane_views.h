#pragma once
// Small painted views of the detail timeline's audio area: the best-channel strip (which
// channel the routing chose for each stretch), the per-channel level meters, the block of a
// further recording on the alternate lanes, a channel's volume envelope and the badge that
// names the routing's block size. None keeps state beyond what it is given to draw.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cmath>
#include <optional>
#include <vector>

#include "timeline/kept_layer.h"
#include "core/playback/channel_meters.h"
#include "core/services/smart_audio/smart_audio_model.h"

namespace korvel::app {

// Where a recording's seconds lie along a view: second t at x = originX + t × pointsPerSecond.
// A view that stands for the whole recording spans it; the timeline hands its zoom axis instead,
// so a row that shows only the visible part of a long recording still lines up with the waveform.
struct RecordingAxis {
    double originX = 0;
    double pointsPerSecond = 0;

    // `width` points for `duration` seconds, from x 0; a duration of 0 puts every second at 0.
    static RecordingAxis spanning(double width, double duration) {
        return {0, duration > 0 ? width / duration : 0};
    }
    double x(double seconds) const { return originX + seconds * pointsPerSecond; }
    // The same axis with second 0 on the nearest whole point. The routing's layers are drawn on
    // it: a nudge of a frame at a far zoom then leaves their pictures as they are, and a larger
    // move shifts them by whole points.
    RecordingAxis onWholePoints() const { return {std::round(originX), pointsPerSecond}; }
    friend bool operator==(const RecordingAxis&, const RecordingAxis&) = default;
    double seconds(double x) const { return pointsPerSecond > 0 ? (x - originX) / pointsPerSecond : 0; }
};

// The timeline's monospaced face, and the colour of a channel (from 1).
QFont timelineMonoFont(double size, QFont::Weight weight = QFont::Normal);
QColor trackColor(int64_t track);

// Which channel the routing chose for each stretch of a recording, coloured by channel, with a
// mode label in its top-left corner.
class BestChannelOverlayView final : public QWidget {
    Q_OBJECT
  public:
    struct Params {
        std::vector<korvel::WindowedBestSegment> segments;
        // One channel for the whole recording, used only without segments.
        std::optional<int64_t> perClipBestTrack;
        double audioDurationSeconds = 0;
        // Where the recording's second 0 lies on the axis, plus a further shift.
        double audioStartOnTimelineSeconds = 0;
        double timelineDurationSeconds = 0;  // what the view's width stands for
        double manualOffsetSeconds = 0;
        QString modeLabel;

        // The same blocks drawn on `axis` over a view `width` wide.
        Params onAxis(const RecordingAxis& axis, double width) const;
        friend bool operator==(const Params&, const Params&) = default;
    };
    struct Block {
        double x = 0;
        double width = 0;
        int64_t track = 0;
        friend bool operator==(const Block&, const Block&) = default;
    };
    // Blocks this narrow or wider carry their channel's name.
    static constexpr double labelMinimumWidth = 22;

    explicit BestChannelOverlayView(QWidget* parent = nullptr);
    void setParams(Params params);
    const Params& params() const { return params_; }

    static bool drawsAnything(const Params& params);
    static std::vector<Block> blocks(const Params& params, double width);
    // The x of each boundary line: the start of every segment after the first.
    static std::vector<double> boundaries(const Params& params, double width);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The blocks of segments [from, to).
    static std::vector<Block> blocks(const Params& params, double width, std::size_t from, std::size_t to);
    // The segments [first, last) whose blocks or boundaries may show between x `left` and
    // `right`, out to the ends of the runs drawn as one where `wholeRuns`.
    std::pair<std::size_t, std::size_t> segmentsNear(double left, double right, bool wholeRuns) const;
    // The strip's shapes, and above them its texts.
    void drawShapes(QPainter& painter, const QRect& shown);
    void drawTexts(QPainter& painter, const QRect& shown);

    Params params_;
    // The blocks wide enough for a label, at the width they were placed for: worked out once,
    // not on every repaint, as an hour holds thousands of blocks.
    std::vector<Block> labelled_;
    bool segmentsInOrder_ = true;
    std::optional<int> labelledWidth_;
    KeptLayer layer_;
};

// One vertical peak meter per channel of what is playing, with the peak in dB above each bar
// and the channel's name below.
class AudioMetersView final : public QWidget {
    Q_OBJECT
  public:
    enum class Zone { quiet, warning, hot };

    explicit AudioMetersView(QWidget* parent = nullptr);
    void setLevels(const korvel::playback::AudioLevels& levels);
    const korvel::playback::AudioLevels& levels() const { return levels_; }

    // "—" below −60 dB or for no number, "0" from 0 dB up, else the whole dB with its sign.
    static QString formatDB(float value);
    // Red from −3 dB, yellow from −12 dB (both inclusive), else quiet.
    static Zone zone(float peakDB);
    static int columnCount(const korvel::playback::AudioLevels& levels);
    // The level a column shows: its entry, or silence when the list is shorter.
    static korvel::playback::ChannelLevel columnLevel(const korvel::playback::AudioLevels& levels, int column);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    korvel::playback::AudioLevels levels_;
};

// A further recording of the clip on the alternate lanes: a badge ("Alt 1", "Part 2") and the
// file name, green for a later part of a split recording, yellow for an alternate take.
class AltAudioLaneBlock final : public QWidget {
    Q_OBJECT
  public:
    AltAudioLaneBlock(const QString& badgeLabel, const QString& filename, bool isSplitRecording,
                      QWidget* parent = nullptr);
    // "Part <index + 1>" for a split recording, else "Alt <index>"; the index counts the
    // recording's place among the clip's matches (1 for the second).
    static QString badgeLabel(bool isSplitRecording, int badgeIndex);
    QString badge() const { return badge_; }
    QString filename() const { return filename_; }
    QColor tone() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString badge_;
    QString filename_;
    bool split_;
};

// The gain the routing gives one channel, as a stepped line over its row, with a dashed line at
// the loudness target.
class VolumeEnvelopeView final : public QWidget {
    Q_OBJECT
  public:
    explicit VolumeEnvelopeView(QWidget* parent = nullptr);
    void setEnvelope(std::vector<korvel::BlockDecision> blocks, int64_t trackIndex, double audioDurationSeconds,
                     double targetDB);
    // Places the recording along the zoom axis instead of across the whole width.
    void setAxis(std::optional<RecordingAxis> axis);

    // −30 dB and below on the bottom edge, +12 dB and above on the top one.
    static double yFor(double gainDB, double height);
    // The corners of the stepped line, in order.
    static std::vector<QPointF> envelopePoints(const std::vector<korvel::BlockDecision>& blocks, int64_t trackIndex,
                                               const RecordingAxis& axis, double height);
    RecordingAxis axis() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void draw(QPainter& painter);
    // The dashed line at the loudness target.
    void drawTarget(QPainter& painter);

    std::vector<korvel::BlockDecision> blocks_;
    int64_t track_ = 0;
    double duration_ = 0;
    double targetDB_ = 0;
    std::optional<RecordingAxis> axis_;
    KeptLayer layer_;
    // The target line drawn at y `targetY_`, from the row above it down.
    QImage target_;
    double targetY_ = 0;
};

// A capsule button that names the routing's block size (or the material the adaptive mode
// found) and offers the block modes in a menu. It reports the choice and keeps none.
class DetectionBadge final : public QToolButton {
    Q_OBJECT
  public:
    explicit DetectionBadge(QWidget* parent = nullptr);
    void setState(std::optional<korvel::MaterialCharacter> detected, korvel::BlockMode blockMode);
    QString badgeText() const { return badgeText(detected_, mode_); }

    static QString badgeText(std::optional<korvel::MaterialCharacter> detected, korvel::BlockMode mode);
    static QString menuLabel(korvel::BlockMode mode, std::optional<korvel::MaterialCharacter> detected);
    static QString tooltipText();
    QSize sizeHint() const override;

  signals:
    void modeChosen(korvel::BlockMode mode);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuildMenu();

    std::optional<korvel::MaterialCharacter> detected_;
    korvel::BlockMode mode_ = korvel::BlockMode::adaptive;
};

}  // namespace korvel::app
