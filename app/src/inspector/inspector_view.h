#pragma once
// The clip inspector beside the detail view: the clip's name and metadata cards, its
// recordings and how they were matched, the offspeed handling, the Smart Audio loudness and the
// channel list with per-channel activation. The panels keep no state: they read the
// controller's current copy of the group whenever it publishes and send every change back as
// one of its undoable edits.
#include <QScrollArea>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"

class QVBoxLayout;

namespace korvel {
class ImportController;
struct SyncGroup;
}  // namespace korvel

namespace design_kit {
class GlassSection;
}

namespace korvel::app {

class BestChannelPanel;
class ControllerBridge;
class ClipNameSection;
class LoudnessPanel;
class OffspeedPanel;

// The whole inspector column for one group. Its scroll bar lies over the column's right
// padding, so the cards have the column's whole width.
class InspectorView final : public QScrollArea {
    Q_OBJECT
  public:
    // The column's greatest width, which it has whenever the window leaves room for it.
    static constexpr int widest = 300;

    InspectorView(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                  QWidget* parent = nullptr);
    void setGroup(std::optional<korvel::Uuid> groupID);
    std::optional<korvel::Uuid> groupID() const { return groupID_; }

    BestChannelPanel* bestChannelPanel() const { return channels_; }
    ClipNameSection* clipSection() const { return clip_; }
    OffspeedPanel* offspeedPanel() const { return offspeed_; }
    LoudnessPanel* loudnessPanel() const { return loudness_; }
    // The card titles shown now, top to bottom.
    QStringList sectionTitles() const;
    // The card with this title while it is shown.
    design_kit::GlassSection* card(const QString& title) const;
    // The label and value rows of a card, top to bottom, as "Label: value".
    QStringList rowsOf(const QString& title) const;

  signals:
    // The video was removed from the session after the user confirmed it.
    void videoRemoved();

  private:
    struct Card {
        design_kit::GlassSection* section = nullptr;
        QWidget* body = nullptr;
    };
    void refresh();
    void fill(Card& card, QWidget* body);
    void retitle(Card& card, const QString& icon, const QString& title);
    QWidget* videoBody(const korvel::SyncGroup& group);
    QWidget* audioBody(const korvel::SyncGroup& group);
    QWidget* filesBody(const korvel::SyncGroup& group);
    QWidget* syncBody(const korvel::SyncGroup& group);
    QWidget* importedBody(const korvel::SyncGroup& group, bool lockit);
    QWidget* moreBlock(const QString& key, const std::vector<std::pair<QString, QString>>& rows, QWidget* parent);
    void confirmRemoveVideo();
    void chooseAndAttachAudio();

    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    std::optional<korvel::Uuid> groupID_;
    QVBoxLayout* column_;
    Card clipCard_;
    ClipNameSection* clip_;
    Card video_;
    Card audio_;
    Card files_;
    Card sync_;
    OffspeedPanel* offspeed_;
    Card ale_;
    Card lockit_;
    LoudnessPanel* loudness_;
    Card channelCard_;
    BestChannelPanel* channels_;
    std::set<QString> openBlocks_;  // "More" blocks the user opened, by file
    korvel::UserDefaults::Observation observation_;
};

}  // namespace korvel::app
