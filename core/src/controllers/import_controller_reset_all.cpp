// Resetting every clip to automatic sync, then analysing again the clips that had a result.
#include <memory>

#include "core/controllers/import_controller.h"

namespace korvel {

namespace {

// The analyses still to run, one after the other.
struct Reanalysis {
    ImportController* controller;
    std::weak_ptr<int> alive;
    std::vector<Uuid> groups;
    std::size_t next = 0;
    std::function<void()> done;
};

void runNext(const std::shared_ptr<Reanalysis>& work) {
    if (work->alive.expired()) return;
    if (work->next == work->groups.size()) {
        if (work->done) work->done();
        return;
    }
    const Uuid groupID = work->groups[work->next++];
    work->controller->runSmartAudioForGroup(groupID, false, [work] { runNext(work); });
}

}  // namespace

void ImportController::resetAllClipsToAutoSync(std::function<void()> done) {
    // One undo step: the reset throws away every hand-made sync decision of the session.
    withUndo("Reset All Clips", 0, [&] {
        changeGroups([](std::vector<SyncGroup>& groups) {
            for (auto& group : groups) dropManualSync(group);
        });
    });
    auto work = std::make_shared<Reanalysis>();
    work->controller = this;
    work->alive = lifetime_;
    work->done = std::move(done);
    for (const auto& group : *syncGroups) {
        if (smartAudio.results->contains(group.id)) work->groups.push_back(group.id);
    }
    executor_.post([work] { runNext(work); });
}

}  // namespace korvel
