#include "zephrane/model/titles/title.h"

#include <utility>

namespace zephrane {

Title::Title(IDREF<Effect> ref, Time duration) {
    this->ref = std::move(ref);
    this->duration = std::move(duration);
}

Title::Title(IDREF<Effect> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
             std::optional<std::string> name, std::optional<Time> start, Time duration,
             bool enabled, std::optional<VideoRole> role, std::vector<Param> params,
             std::vector<Text> text, std::vector<TextStyleDef> textStyleDefs,
             std::optional<Note> note, AdjustVideo adjust, std::vector<AnchorItem> anchored,
             std::vector<MarkerItem> markers, std::vector<FilterVideoItem> filterVideo,
             std::optional<Metadata> metadata) {
    this->ref = std::move(ref);
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->role = std::move(role);
    this->params = std::move(params);
    this->text = std::move(text);
    this->textStyleDefs = std::move(textStyleDefs);
    this->note = std::move(note);
    this->adjust = std::move(adjust);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->filterVideo = std::move(filterVideo);
    this->metadata = std::move(metadata);
}

}  // namespace zephrane
