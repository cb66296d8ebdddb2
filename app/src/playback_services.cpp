#include "playback_services.h"

#include <QCoreApplication>

#include "qt_executor.h"

namespace korvel::app {

namespace {
// Opens nothing: every clip stays on its placeholder until a media player is installed.
class NoMediaFactory final : public korvel::playback::PlayerFactory {
  public:
    explicit NoMediaFactory(korvel::playback::PlaybackScheduler& scheduler) : scheduler_(scheduler) {}
    void open(const korvel::playback::ClipRequest&, Done done) override {
        scheduler_.post([done = std::move(done)] { done(std::nullopt); });
    }

  private:
    korvel::playback::PlaybackScheduler& scheduler_;
};
}  // namespace

PlaybackServices& PlaybackServices::shared() {
    auto* app = QCoreApplication::instance();
    if (auto* existing = app->findChild<PlaybackServices*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new PlaybackServices(app);
}

PlaybackServices::PlaybackServices(QObject* parent)
    : QObject(parent),
      scheduler_(std::make_unique<QtPlaybackScheduler>()),
      executor_(std::make_unique<QtExecutor>()) {
    factory_ = std::make_shared<NoMediaFactory>(*scheduler_);
}

void PlaybackServices::connectMeters(korvel::playback::PlayerControl&, korvel::playback::AudioLevelProvider&,
                                     uint64_t) {}

PlaybackServices::~PlaybackServices() {
    // Players go before the output they play into and the scheduler they tick on.
    factory_.reset();
    media_.reset();
    static_cast<QtExecutor&>(*executor_).waitForBackgroundWork();
}

}  // namespace korvel::app
