#pragma once
// "mc-source": one angle selection of a multicam clip: which angle supplies the sound, the
// picture, both or neither, with that angle's role sources, adjustments and filters.
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/model/clips/clip_parts.h"

namespace zephrane {

enum class MCSourceSrcEnable { audio, video, all, none };

template <>
struct RawValues<MCSourceSrcEnable> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MCSource.SrcEnable";
    static constexpr std::array<std::pair<MCSourceSrcEnable, std::string_view>, 4> table{{
        {MCSourceSrcEnable::audio, "audio"},
        {MCSourceSrcEnable::video, "video"},
        {MCSourceSrcEnable::all, "all"},
        {MCSourceSrcEnable::none, "none"},
    }};
};

constexpr bool audioActive(MCSourceSrcEnable e) {
    return e == MCSourceSrcEnable::audio || e == MCSourceSrcEnable::all;
}
constexpr bool videoActive(MCSourceSrcEnable e) {
    return e == MCSourceSrcEnable::video || e == MCSourceSrcEnable::all;
}

struct MCSource : Element<MCSource> {
    using SrcEnable = MCSourceSrcEnable;
    static constexpr std::string_view elementName = "mc-source";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MCSource";

    Attribute<std::string> angleID{this, "angleID"};
    /// Holds all from the start; not written while it is all.
    Attribute<SrcEnable> srcEnable{this, "srcEnable", defaultValue(SrcEnable::all),
                                   initialValue(SrcEnable::all)};
    Children<std::vector<AudioRoleSource>> audioRoleSources{this, "audioRoleSources"};
    Embedded<AdjustVideo> adjust{this, "adjust"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};

    MCSource();

    MCSource(std::string angleID, SrcEnable srcEnable, std::vector<AudioRoleSource> audioRoleSources,
             AdjustVideo adjust, std::vector<FilterVideoItem> filterVideo);
    /// No role sources and no filters.
    MCSource(std::string angleID, SrcEnable srcEnable, AdjustVideo adjust);
};

}  // namespace zephrane
