#pragma once
// Two rows of the clip page under the camera strip. The sibling banner proposes a camera
// sibling's hand-made offset for this clip. The audio row lists the clip's recordings (for an
// ambiguous clip its candidates, each of which can be dropped, and the choice confirmed), lets a
// recording be attached by hand, and overrides the camera's sensor frame rate for slow-motion
// material. Both rows only read the group they are given and report what the user asks for.
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/timeline/offset_editing.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace korvel {
class ImportController;
}

namespace korvel::app {

class AudioTracksRow;

class SiblingBanner final : public QWidget {
    Q_OBJECT
  public:
    explicit SiblingBanner(QWidget* parent = nullptr);

    // Shows the first sibling whose manual offset this clip could take; hidden for a locked clip.
    void setGroup(const korvel::SyncGroup& group, const std::vector<korvel::SyncGroup>& siblings, double frameRate);
    // Dismissals live as long as the page, across groups.
    void dismiss();

  signals:
    void applyRequested(double siblingOffset);

  private:
    void show(const std::optional<korvel::SiblingProposal>& proposal, const std::vector<korvel::SyncGroup>& siblings,
              double frameRate);

    std::set<std::string> dismissed_;
    std::optional<korvel::SiblingProposal> proposal_;
    // What the banner was last computed from, so a dismissal can compute it again.
    std::optional<korvel::SyncGroup> group_;
    std::vector<korvel::SyncGroup> siblings_;
    double frameRate_ = 24;
    QLabel* text_;
};

// "A012_T3.wav  ·  also on A012" and "…  ·  also on 2 clips": a recording as a menu or list
// names it, with the other clips that use it (by the names the views show).
QString recordingLabel(const korvel::MediaAsset& recording, const std::vector<std::string>& clipNames);

// The sensor rates offered by hand, lowest first: the whole rates and the 1000/1001 rates that
// cameras record at beside 24, 30, 60 and 120.
const std::vector<double>& sensorRateChoices();
// "48 fps", "23.976 fps", or "—" without a sensor rate: exactly, as "Resolution" shows a rate.
QString sensorRateText(const std::optional<double>& sensorFrameRate);
// "Reset to detected (23.976)": the project rate (24 when unknown), exactly.
QString sensorResetText(const std::optional<double>& projectFrameRate);
// The menu of sensor rates (sensorRateChoices, each as its exact rate) and, after a divider, the
// reset, stored in `reset` to be renamed for the clip's project rate. `choose` is called with the
// rate chosen, or none for the reset.
QMenu* sensorRateMenu(QWidget* parent, const std::function<void(std::optional<double>)>& choose, QAction** reset);

class ClipAudioRow final : public QWidget {
    Q_OBJECT
  public:
    explicit ClipAudioRow(korvel::ImportController& controller, QWidget* parent = nullptr);
    void setGroup(const korvel::SyncGroup& group);

    AudioTracksRow& tracks() { return *tracks_; }

  signals:
    void attachRequested();
    // nullopt: back to the rate the probe detected.
    void sensorRateChosen(std::optional<double> fps);
    void removeCandidateRequested(const korvel::Uuid& matchID);
    void confirmCandidatesRequested();

  private:
    korvel::ImportController& controller_;
    QLabel* caption_;
    QHBoxLayout* recordings_;
    QToolButton* sensor_;
    AudioTracksRow* tracks_;
    QAction* resetRate_;
    QWidget* unconfirmed_;
    bool candidates_ = false;
};

}  // namespace korvel::app
