#pragma once
// The exporter's model-building parts: the structs that hold document-model values, with the
// model's element headers. Included by the export's own sources and by the tests that build
// model values; every other file includes fcpxml_exporter.h alone.
#include <vector>

#include "core/models/sync_group.h"
#include "core/services/export/fcpxml_exporter.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/audio_role_source.h"
#include "zephrane/model/clips/anchor_item.h"
#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/mc_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/clips/time_map.h"
#include "zephrane/model/library/event.h"
#include "zephrane/model/library/event_item.h"
#include "zephrane/model/resources/resource_item.h"
#include "zephrane/xml/embedded.h"

namespace korvel {

struct FCPXMLExporter::AudioChain {
    std::vector<zephrane::AnchorItem> anchored;
    std::vector<zephrane::AudioRoleSource> audioRoleSources;
};

struct FCPXMLExporter::MulticamPair {
    const SyncGroup* group;
    zephrane::SyncClip sync;
};

struct FCPXMLExporter::Multicam {
    zephrane::ResourceItem media;
    zephrane::MCClip clip;
};

}  // namespace korvel
