#pragma once
// The multicam preview of one camera cluster: a header, a grid with one live picture per
// camera, a timeline area with a lane per camera over the shared production-sound waveform and
// a ruler, and a transport row that drives every camera at once, with the menu that chooses
// whose audio is heard. All positions of the timeline area are seconds on the audio clock of
// the first member's first matched recording. The view only previews: it changes nothing in
// the session.
#include <QWidget>
#include <memory>
#include <vector>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/playback/cluster_engine_bag.h"
#include "core/shortcuts/shortcut_action.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace korvel {
class UserDefaults;
}

namespace korvel::app {

class MulticamCell;
class MulticamTimeline;

class ClusterSplitView final : public QWidget {
    Q_OBJECT
  public:
    // `defaults` gives the audio-scrubbing setting (true when absent or unset).
    ClusterSplitView(const korvel::UserDefaults* defaults, QWidget* parent = nullptr);
    ~ClusterSplitView() override;

    // Shows a cluster; a change in the members' identifiers (order included) reloads the bag.
    void setCluster(const QString& clusterKey, std::vector<korvel::SyncGroup> members, bool showsMulticamFocus);
    // The response to a key action of the timeline key map.
    void handleKeyAction(korvel::ShortcutAction action);

    korvel::playback::ClusterEngineBag& engines() { return *bag_; }
    const std::vector<MulticamCell*>& cells() const { return cells_; }
    int emptySlotCount() const { return emptySlots_; }
    int timelineAreaHeight() const;
    bool showsTimeline() const;
    QString subtitleText() const;
    QString audioSourceLabel() const;
    bool showsAudioSourceMenu() const;
    QToolButton* audioSourceButton() const { return audioSource_; }
    MulticamTimeline* timeline() const { return timeline_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The play/pause button's symbol and the readout's text, from the engines' state.
    QString playPauseSymbol() const;
    QString timecodeText() const;
    QWidget* buildHeader();
    QWidget* buildTransportRow();
    void load();
    void bagChanged();
    void rebuildGrid();
    void layoutGrid();
    void refreshTransport();
    void refreshAudioMenu();
    void refreshHeader();
    void watchEngines();
    bool audioScrubbing() const;
    void step(int direction);
    void hearACameraThatPlays();

    const korvel::UserDefaults* defaults_;
    std::unique_ptr<korvel::playback::ClusterEngineBag> bag_;
    QString clusterKey_;
    std::vector<korvel::SyncGroup> members_;
    bool multicamFocus_ = false;
    bool loaded_ = false;

    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QToolButton* focusMenu_;
    QWidget* grid_;
    std::vector<MulticamCell*> cells_;
    int emptySlots_ = 0;
    QWidget* timelineArea_;
    QLabel* loadingText_;
    QScrollArea* timelineScroll_;
    MulticamTimeline* timeline_;
    QToolButton* playPause_;
    QLabel* timecode_;
    QToolButton* audioSource_;
    QLabel* hint_;
    korvel::Subscription bagSubscription_;
    std::vector<korvel::Subscription> engineSubscriptions_;
};

}  // namespace korvel::app
