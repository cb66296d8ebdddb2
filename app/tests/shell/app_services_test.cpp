// The services of one run keep their probe results in the caches folder of that run, and have
// written them there by the time they are gone: nothing lands later in a folder its owner has
// removed, and a run in other folders does not write into the first run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/utilities/app_storage_helper.h"
#include "support/app_fixture.h"

namespace korvel::app::app_services_testing {

namespace fs = std::filesystem;

// The files the probe cache of the folders holds entries for (empty when it has no file).
std::vector<std::string> cachedFiles(const testing::XdgFolders& folders) {
    const fs::path file = folders.root() / "cache" / "KorvelSync" / "Korvel Plintar" / "ProbeCache" / "probe-cache.json";
    std::ifstream in(file);
    if (!in) return {};
    const auto json = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> names;
    if (!json.is_object()) return names;
    for (const auto& item : json.items()) names.push_back(fs::path(item.key()).filename().string());
    return names;
}

TEST(AppServicesTest, EachRunWritesItsProbeResultsIntoItsOwnCachesFolderBeforeItEnds) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        testing::XdgFolders folders;
        {
            std::unique_ptr<korvel::UserDefaults> defaults;
            const auto services = testing::makeServices(folders, defaults);
            testing::scanSampleDayInto(services->controller());
        }
        // Written when the services went, not a moment later.
        const std::vector<std::string> names = cachedFiles(folders);
        EXPECT_TRUE(std::find(names.begin(), names.end(), "240315_T01_12A-1.wav") != names.end())
            << "no probe result of the recording in " << folders.root();
        EXPECT_GE(names.size(), 4u) << "probe results in " << folders.root();
    }
}

}  // namespace korvel::app::app_services_testing
