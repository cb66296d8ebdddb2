#pragma once
// Everything a session controller under test runs on, kept apart from the machine: the XDG
// folders, settings, probe cache, model store and render caches in a temporary folder, a manual
// clock and a run loop that runs background work on itself in posting order.
#include <memory>

#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/services/models/model_manager.h"
#include "core/services/probe/probe_cache.h"
#include "support/scoped_temp_folder.h"

namespace korvel::testing {

struct ControllerEnvironment {
    ControllerEnvironment()
        : home_("HOME", folder_.path().c_str()),
          config_("XDG_CONFIG_HOME", (folder_.path() / "config").c_str()),
          cache_("XDG_CACHE_HOME", (folder_.path() / "cache").c_str()),
          data_("XDG_DATA_HOME", (folder_.path() / "data").c_str()),
          defaults_(folder_.path() / "defaults.json"),
          probeCache_(folder_.path() / "probe-cache.json") {}

    // A controller on this environment.
    std::unique_ptr<ImportController> makeController() {
        return std::make_unique<ImportController>(
            executor_, ImportController::Environment{&defaults_, &clock_, &probeCache_, &models_,
                                                     folder_.path() / "caches"});
    }

    ScopedTempFolder folder_;
    ScopedEnvironment home_, config_, cache_, data_;
    UserDefaults defaults_;
    ProbeCache probeCache_;
    ModelManager models_;
    ManualClock clock_;
    RunLoopExecutor executor_{RunLoopExecutor::BackgroundWork::onLoop};
};

}  // namespace korvel::testing
