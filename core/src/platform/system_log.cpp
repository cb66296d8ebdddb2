#include "core/platform/system_log.h"

#include <syslog.h>

#include <mutex>
#include <string>

#include "core/korvel_sync_core.h"

namespace korvel::SystemLog {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Sink& installedSink() {
    static Sink sink;
    return sink;
}

int priority(Level level) {
    switch (level) {
        case Level::debug:
            return LOG_DEBUG;
        case Level::info:
            return LOG_INFO;
        case Level::error:
            return LOG_ERR;
    }
    return LOG_INFO;
}

}  // namespace

void write(std::string_view category, Level level, std::string_view line) {
    std::lock_guard lock(sinkMutex());
    if (const Sink& sink = installedSink()) return sink(category, level, line);
    const std::string text = std::string(kApplicationName) + " [" + std::string(category) +
                             "] " + std::string(line);
    ::syslog(LOG_USER | priority(level), "%s", text.c_str());
}

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    installedSink() = std::move(sink);
}

}  // namespace korvel::SystemLog
