#pragma once
// The recorder tracks that a Broadcast Wave file's iXML names, under a disclosure button:
// "▸ 3 tracks", opening to one line per track ("Ch 2  Boom"). Starts as its creator says.
#include <QWidget>
#include <vector>

#include "core/models/ixml_data.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace korvel::app {

class AudioTracksRow final : public QWidget {
    Q_OBJECT
  public:
    // `captionWidth` lines the caption up with a column of other captions; 0 fits the word.
    explicit AudioTracksRow(bool expanded = false, int captionWidth = 70, QWidget* parent = nullptr);
    void setTracks(const std::vector<korvel::IXMLTrack>& tracks);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

  private:
    void rebuild();

    bool expanded_;
    int indent_;
    std::vector<korvel::IXMLTrack> tracks_;
    QToolButton* button_;
    QWidget* list_;
    QVBoxLayout* lines_;
};

// "1 track", "0 tracks", "3 tracks".
QString trackCountText(std::size_t count);

}  // namespace korvel::app
