#pragma once
// A session controller on a manual clock and a plain run loop, with its settings, probe cache,
// model store and render caches in a temporary folder, and helpers to build groups.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/controllers/import_controller.h"
#include "core/models/media_asset.h"
#include "core/models/sync_group.h"
#include "core/platform/user_defaults.h"
#include "core/services/models/model_manager.h"
#include "core/services/probe/probe_cache.h"
#include "support/scoped_temp_folder.h"

namespace korvel::testing {

class ControllerTest : public ::testing::Test {
  protected:
    ControllerTest()
        : home_("HOME", folder_.path().c_str()),
          config_("XDG_CONFIG_HOME", (folder_.path() / "config").c_str()),
          cache_("XDG_CACHE_HOME", (folder_.path() / "cache").c_str()),
          data_("XDG_DATA_HOME", (folder_.path() / "data").c_str()),
          defaults_(folder_.path() / "defaults.json"),
          probeCache_(folder_.path() / "probe-cache.json"),
          controller_(std::make_unique<ImportController>(
              executor_, ImportController::Environment{&defaults_, &clock_, &probeCache_, &models_,
                                                       folder_.path() / "caches"})) {}

    ImportController& controller() { return *controller_; }

    // A camera clip record named `name`.
    static MediaAsset video(const std::string& name) {
        return MediaAsset(Uuid::random(), "/media/video/" + name, AssetKind::video);
    }
    static MediaAsset audio(const std::string& name) {
        return MediaAsset(Uuid::random(), "/media/audio/" + name, AssetKind::audio);
    }
    static AudioMatch matchOf(const MediaAsset& recording, double overlap = 10) {
        return AudioMatch(Uuid::random(), recording, 0, overlap);
    }
    // A group of the clip `name` holding one match per recording given.
    static SyncGroup group(const std::string& name, const std::vector<MediaAsset>& recordings = {},
                           MatchStatus status = MatchStatus::matched()) {
        std::vector<AudioMatch> matches;
        for (const auto& recording : recordings) matches.push_back(matchOf(recording));
        return SyncGroup(Uuid::random(), video(name), std::move(matches), status);
    }

    // The record placed on the timecode clock: a Broadcast Wave time reference at 48 kHz.
    static MediaAsset spanned(MediaAsset asset, double start, double duration) {
        asset.sampleRate = 48'000;
        asset.bextTimeReference = static_cast<uint64_t>(start * 48'000);
        asset.durationSeconds = duration;
        return asset;
    }

    // Groups compared through their JSON form, every field included.
    static nlohmann::json json(const std::vector<SyncGroup>& groups) {
        return SyncGroup::listToJson(groups);
    }
    nlohmann::json groupsJson() { return json(*controller().syncGroups); }
    const SyncGroup& groupAt(std::size_t index) { return controller().syncGroups->at(index); }

    ScopedTempFolder folder_;
    ScopedEnvironment home_, config_, cache_, data_;
    UserDefaults defaults_;
    ProbeCache probeCache_;
    ModelManager models_;
    ManualClock clock_;
    RunLoopExecutor executor_{RunLoopExecutor::BackgroundWork::onLoop};
    std::unique_ptr<ImportController> controller_;
};

}  // namespace korvel::testing
