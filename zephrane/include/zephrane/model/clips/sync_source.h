#pragma once
// "sync-source": one source of a sync-clip (its storyline or its connected clips) with the
// audio role sources used for it.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/clips/clip_parts.h"

namespace zephrane {

enum class SyncSourceID { storyline, connected };

template <>
struct RawValues<SyncSourceID> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.SyncSource.SourceID";
    static constexpr std::array<std::pair<SyncSourceID, std::string_view>, 2> table{{
        {SyncSourceID::storyline, "storyline"},
        {SyncSourceID::connected, "connected"},
    }};
};

struct SyncSource : Element<SyncSource> {
    using SourceID = SyncSourceID;
    static constexpr std::string_view elementName = "sync-source";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.SyncSource";

    Attribute<SourceID> sourceID{this, "sourceID"};
    Children<std::vector<AudioRoleSource>> audioRoleSources{this, "audioRoleSources"};

    SyncSource();
    SyncSource(SourceID sourceID, std::vector<AudioRoleSource> audioRoleSources) {
        this->sourceID = sourceID;
        this->audioRoleSources = std::move(audioRoleSources);
    }
};

}  // namespace zephrane
