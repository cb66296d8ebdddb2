#pragma once
// The inspector's facts as label and value rows: the row itself, readable codec names, the
// folded "More" blocks of less important file facts, and imported production metadata in
// titled sections. The row lists are plain data so that the column and its tests share them.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QToolButton;

namespace korvel {
class MediaAsset;
}

namespace korvel::app {

using InspectorRowList = std::vector<std::pair<QString, QString>>;

// A one-line text cut to the width it gets, with the whole text as its tooltip.
class ElidedTextLabel final : public QLabel {
  public:
    ElidedTextLabel(Qt::TextElideMode mode, QWidget* parent);
    void setFullText(const QString& text);
    const QString& fullText() const { return whole_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();
    Qt::TextElideMode mode_;
    QString whole_;
};

// "ProRes 422 HQ (apch)" for a known four-character code (compared without case), the code
// itself for an unknown one, "Unknown" for the empty text.
QString humanReadableCodec(const QString& fourCC);

// The rows of the video's "More" block; empty when the block is left out.
InspectorRowList moreVideoRows(const korvel::MediaAsset& video);
// The rows of an audio file's "More" block; empty when the block is left out.
InspectorRowList moreAudioRows(const korvel::MediaAsset& audio);

// One label and value row: the label on one line in a column at least 70 points wide, the
// value wrapping beside it.
QWidget* makeMetadataRow(const QString& label, const QString& value, QWidget* parent = nullptr);

// The folded "More" block over `rows` (collapsed unless `open`); `toggled` hears every change
// of its open state so that a rebuilt column can keep it. Nothing when `rows` is empty.
QWidget* makeMoreBlock(const InspectorRowList& rows, bool open, std::function<void(bool)> toggled,
                       QWidget* parent = nullptr);

// Imported metadata in its sections (Camera, Lens, Sound, …), titles in capitals.
QWidget* makeGroupedMetadataRows(const std::map<std::string, std::string>& fields,
                                 QWidget* parent = nullptr);

// The "Tracks" row of a recording: a button with a chevron and the number of tracks that opens
// the list of the recording's named tracks.
QWidget* makeTracksDisclosureRow(const QStringList& tracks, QWidget* parent = nullptr);

}  // namespace korvel::app
