#include "core/models/block_override.h"

#include "core/platform/json_coding.h"

namespace korvel {

nlohmann::json BlockOverride::toJson() const {
    JsonObjectWriter writer;
    writer.uuid("id", id);
    writer.number("startSeconds", startSeconds);
    writer.number("endSeconds", endSeconds);
    writer.set("trackIndex", trackIndex);
    return writer.take();
}

BlockOverride BlockOverride::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return BlockOverride{reader.uuid("id"), reader.number("startSeconds"),
                         reader.number("endSeconds"), reader.integer("trackIndex")};
}

}  // namespace korvel
