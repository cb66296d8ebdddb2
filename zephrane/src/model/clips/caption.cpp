#include "zephrane/model/clips/caption.h"

namespace zephrane {

Caption::Caption(std::optional<std::int64_t> lane, std::optional<Time> offset,
                 std::optional<std::string> name, std::optional<Time> start, Time duration,
                 bool enabled, std::optional<std::string> role, std::vector<Text> text,
                 std::vector<TextStyleDef> textStyleDefs, std::optional<Note> note) {
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->role = std::move(role);
    this->text = std::move(text);
    this->textStyleDefs = std::move(textStyleDefs);
    this->note = std::move(note);
}

}  // namespace zephrane
