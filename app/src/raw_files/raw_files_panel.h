#pragma once
// Every raw file of the session side by side: camera files under "Video", recordings under
// "Audio", each with its start timecode and length and a dot that says whether a clip uses it,
// nothing does, or it is a wild track. A recording can be previewed from its row, which then
// grows a scrub bar with the file's waveform, and dragged onto a clip of the group list.
#include <QAbstractListModel>
#include <QListView>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/models/media_asset.h"

class QLabel;
class QStackedWidget;

namespace korvel {
class AudioDevice;
class ImportController;
struct SyncGroup;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;
class RawFileAudioPlayer;

enum class RawFileStatus { matched, unmatched, wildTrack };

// The two lists the panel shows, each sorted by file name with numbers compared as numbers.
struct RawFileLists {
    std::vector<korvel::MediaAsset> videos;
    std::vector<korvel::MediaAsset> audios;
};
RawFileLists rawFileLists(const korvel::ImportController& controller);
RawFileStatus rawFileStatus(const korvel::ImportController& controller, const korvel::MediaAsset& asset, bool isAudio);

class RawFileListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { StatusRole = Qt::UserRole + 1, PreviewingRole, PlayingRole, DetailRole };

    RawFileListModel(const korvel::ImportController& controller, const RawFileAudioPlayer& player, bool isAudio,
                     QObject* parent = nullptr);
    void setAssets(std::vector<korvel::MediaAsset> assets);
    const std::vector<korvel::MediaAsset>& assets() const { return assets_; }
    bool isAudio() const { return isAudio_; }
    const RawFileAudioPlayer& player() const { return player_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  private:
    const korvel::ImportController& controller_;
    const RawFileAudioPlayer& player_;
    bool isAudio_;
    std::vector<korvel::MediaAsset> assets_;
};

// A column's list: the preview button and the scrub bar of a recording's row take the clicks.
class RawFileListView final : public QListView {
    Q_OBJECT
  public:
    RawFileListView(RawFileListModel& model, RawFileAudioPlayer& player, QWidget* parent = nullptr);
    // Where a row's parts sit, in viewport coordinates.
    QRect previewButtonRect(int row) const;
    QRect scrubBarRect(int row) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void seekTo(int row, int x);
    RawFileListModel& model_;
    RawFileAudioPlayer& player_;
    int scrubbingRow_ = -1;
};

class MissingMediaNote;

class RawFilesPanel final : public QWidget {
    Q_OBJECT
  public:
    // The device is made when a recording is first played: the system output unless the
    // factory gives another (a null device in tests).
    RawFilesPanel(korvel::ImportController& controller, ControllerBridge& bridge,
                  std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice = {}, QWidget* parent = nullptr);
    ~RawFilesPanel() override;

    RawFileAudioPlayer& player() const { return *player_; }
    RawFileListModel* videoModel() const { return videos_; }
    RawFileListModel* audioModel() const { return audios_; }
    RawFileListView* audioList() const { return audioList_; }
    // The note over the recordings when the one the user tried to play was moved or deleted
    // since the scan; hidden otherwise.
    QLabel* missingNote() const;
    QString columnCountText(bool isAudio) const;
    bool showsEmptyText(bool isAudio) const;

    // "3.2s / 12.5s": the preview's position and length.
    static QString positionText(double seconds, double duration);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeColumn(const QString& title, const QString& symbol, RawFileListModel* model, bool isAudio);
    void refresh();

    korvel::ImportController& controller_;
    std::unique_ptr<RawFileAudioPlayer> player_;
    RawFileListModel* videos_;
    RawFileListModel* audios_;
    RawFileListView* audioList_ = nullptr;
    MissingMediaNote* missingNote_ = nullptr;
    QLabel* counts_[2] = {nullptr, nullptr};
    QStackedWidget* stacks_[2] = {nullptr, nullptr};
};

}  // namespace korvel::app
