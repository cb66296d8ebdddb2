#include "core/services/export/fcpxml_dtd_fixer.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace korvel::FCPXMLDTDFixer {
namespace {

using zephrane::XMLNodePtr;
using RankTable = std::map<std::string, int, std::less<>>;

// Builds a rank table from groups of names; names in one group share a rank.
RankTable table(std::initializer_list<std::initializer_list<const char*>> groups) {
    RankTable ranks;
    int rank = 0;
    for (const auto& group : groups) {
        for (const char* name : group) ranks.emplace(name, rank);
        ++rank;
    }
    return ranks;
}

// The children of the clip elements as the 1.14 document type orders them (earlier versions
// order the same names the same way).
#define KORVEL_VIDEO_PARAMS                                                                     \
    {"object-tracker"}, {"adjust-crop"}, {"adjust-corners"}, {"adjust-conform"},                \
        {"adjust-transform"}, {"adjust-blend"}, {"adjust-stabilization"},                       \
        {"adjust-rollingShutter"}, {"adjust-360-transform"}, {"adjust-reorient"},               \
        {"adjust-orientation"}, {"adjust-cinematic"}, {"adjust-colorConform"}, {"adjust-stereo-3D"}
#define KORVEL_ANCHOR_ITEMS                                                                     \
    {"audio", "video", "clip", "title", "caption", "mc-clip", "ref-clip", "sync-clip",          \
     "asset-clip", "audition", "spine", "live-drawing", "gap"}
#define KORVEL_MARKERS                                                                          \
    {"marker", "chapter-marker", "rating", "keyword", "analysis-marker", "hidden-clip-marker"}

const RankTable& tableFor(const std::string& name) {
    static const RankTable syncClip = table({{"note"}, {"conform-rate"}, {"timeMap"},
                                             KORVEL_VIDEO_PARAMS, {"adjust-volume"},
                                             {"adjust-panner"}, KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS,
                                             {"sync-source"}, {"filter-video", "filter-video-mask"},
                                             {"filter-audio"}, {"metadata"}});
    static const RankTable assetClip = table(
        {{"note"}, {"conform-rate"}, {"timeMap"}, KORVEL_VIDEO_PARAMS, {"adjust-volume"},
         {"adjust-panner"}, KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS, {"audio-channel-source"},
         {"filter-video", "filter-video-mask"}, {"filter-audio"}, {"metadata"}});
    static const RankTable clip = assetClip;
    static const RankTable refClip = table(
        {{"note"}, {"conform-rate"}, {"timeMap"}, KORVEL_VIDEO_PARAMS, {"adjust-volume"},
         {"adjust-panner"}, KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS, {"audio-role-source"},
         {"filter-video", "filter-video-mask"}, {"filter-audio"}, {"metadata"}});
    static const RankTable gap = table({{"note"}, KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS, {"metadata"}});
    static const RankTable mcClip =
        table({{"note"}, {"conform-rate"}, {"timeMap"}, {"adjust-volume"}, {"adjust-panner"},
               {"mc-source"}, KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS, {"filter-audio"}, {"metadata"}});
    static const RankTable audio = table({{"note"}, {"conform-rate"}, {"timeMap"}, {"adjust-volume"},
                                          KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS, {"filter-audio"}});
    static const RankTable video = table({{"param"}, {"note"}, {"conform-rate"}, {"timeMap"},
                                          KORVEL_VIDEO_PARAMS, KORVEL_ANCHOR_ITEMS, KORVEL_MARKERS,
                                          {"filter-video", "filter-video-mask"}, {"reserved"}});
    static const RankTable none;
    static const std::map<std::string, const RankTable*, std::less<>> byParent{
        {"sync-clip", &syncClip}, {"asset-clip", &assetClip}, {"clip", &clip},
        {"ref-clip", &refClip},   {"gap", &gap},              {"mc-clip", &mcClip},
        {"audio", &audio},        {"video", &video}};
    const auto it = byParent.find(name);
    return it == byParent.end() ? none : *it->second;
}

#undef KORVEL_VIDEO_PARAMS
#undef KORVEL_ANCHOR_ITEMS
#undef KORVEL_MARKERS

}  // namespace

bool fixChildren(zephrane::XMLNode& element) {
    const std::vector<XMLNodePtr>& children = element.children();
    if (!element.name() || children.empty()) return false;
    const RankTable& ranks = tableFor(*element.name());
    if (ranks.empty()) return false;

    const int unlisted = static_cast<int>(ranks.size()) + 1;
    const auto rankOf = [&](const XMLNodePtr& node) {
        if (!node->name()) return unlisted;
        const auto it = ranks.find(*node->name());
        return it == ranks.end() ? unlisted : it->second;
    };
    const auto byRank = [&](const XMLNodePtr& a, const XMLNodePtr& b) {
        return rankOf(a) < rankOf(b);
    };
    // Children already in order (the usual case) stay as they are.
    if (std::is_sorted(children.begin(), children.end(), byRank)) return false;
    std::vector<XMLNodePtr> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(), byRank);
    element.removeAllChildren();
    for (const XMLNodePtr& child : sorted) element.addChild(child);
    return true;
}

int64_t fixElement(const XMLNodePtr& element) {
    if (!element) return 0;
    const std::vector<XMLNodePtr>& children = element->children();
    int64_t count = 0;
    const bool onlyElements = std::all_of(children.begin(), children.end(),
                                          [](const XMLNodePtr& c) { return c->isElement(); });
    if (onlyElements)
        for (const XMLNodePtr& child : children) count += fixElement(child);
    return count + (fixChildren(*element) ? 1 : 0);
}

int64_t fix(const XMLNodePtr& document) {
    if (!document) return 0;
    return fixElement(document->rootElement());
}

}  // namespace korvel::FCPXMLDTDFixer
