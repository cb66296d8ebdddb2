#pragma once
// The room-tone builder ("Atmo Builder"): the quiet stretches the scan found, scene by scene,
// to audition, pick and stitch into one room-tone file per scene. Each build leaves an approved
// wild track for the new file in place of the scene's earlier room tone. Above the scenes, the
// room-tone settings the export uses: length, audio role and whether the room tone goes into
// the export.
#include <QDialog>
#include <QString>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/platform/uuid.h"
#include "core/services/room_tone/quiet_ambient_generator.h"
#include "room_tone/segment_player.h"

class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;

namespace korvel::app {

class AppServices;

// "M:SS" of whole minutes and seconds, the fraction cut off (95.9 → "1:35").
QString formatRoomToneDuration(double seconds);
// "MM:SS.ss – MM:SS.ss" of a candidate's start and end.
QString candidateTimeRange(const korvel::AtmoCandidate& candidate);
// The candidates a scene starts with: in list order until 60 seconds are reached (the last one
// may carry the total beyond).
std::set<korvel::Uuid> preselectedCandidates(const std::vector<korvel::AtmoCandidate>& candidates);

class RoomToneBuilder final : public QDialog {
    Q_OBJECT
  public:
    RoomToneBuilder(AppServices& services, std::unique_ptr<AuditionOutput> output, QWidget* parent = nullptr);
    ~RoomToneBuilder() override;

    bool isLoading() const { return loading_; }
    std::vector<std::string> scenes() const;
    const std::vector<korvel::AtmoCandidate>& candidates(const std::string& scene) const;
    const std::set<korvel::Uuid>& selection(const std::string& scene) const;
    void setIncluded(const std::string& scene, const korvel::Uuid& id, bool included);
    void toggleAll(const std::string& scene);
    void setTarget(const std::string& scene, double seconds);
    void generate(const std::string& scene);
    bool isGenerating(const std::string& scene) const { return generating_.contains(scene); }
    std::optional<QString> status(const std::string& scene) const;
    SegmentPlayer& player() { return *player_; }
    // The summary line of a scene as shown.
    QString summaryText(const std::string& scene) const;
    // The scene's button that selects or clears all its candidates; null for an unknown scene.
    QPushButton* selectAllButton(const std::string& scene) const;

  protected:
    void done(int result) override;

  private:
    struct SceneWidgets {
        QLabel* summary = nullptr;
        QPushButton* selectAll = nullptr;
        std::vector<std::pair<korvel::Uuid, QPushButton*>> includes;
        std::vector<std::pair<korvel::Uuid, QPushButton*>> auditions;
        std::vector<std::pair<korvel::Uuid, QWidget*>> rows;
        QSlider* target = nullptr;
        QLabel* targetText = nullptr;
        QPushButton* generate = nullptr;
        QLabel* status = nullptr;
    };

    void loadCandidates();
    void showScenes();
    QWidget* sceneSection(const std::string& scene);
    void refreshScene(const std::string& scene);
    void refreshAuditions();
    double target(const std::string& scene) const;
    std::optional<std::filesystem::path> outputFolder() const;

    AppServices& services_;
    std::unique_ptr<SegmentPlayer> player_;
    bool loading_ = true;
    std::map<std::string, std::vector<korvel::AtmoCandidate>> candidatesByScene_;
    std::map<std::string, std::set<korvel::Uuid>> selection_;
    std::map<std::string, double> targetDurations_;
    std::set<std::string> generating_;
    std::map<std::string, QString> statusByScene_;
    std::map<std::string, SceneWidgets> widgets_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QStackedWidget* content_;
    QVBoxLayout* sceneColumn_;
};

}  // namespace korvel::app
