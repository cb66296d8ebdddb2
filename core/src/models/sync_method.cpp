#include "core/models/sync_method.h"

namespace korvel {

std::string_view rawValue(SyncMethod method) {
    switch (method) {
        case SyncMethod::timecode:
            return "timecode";
        case SyncMethod::clap:
            return "clap";
        case SyncMethod::manual:
            return "manual";
    }
    return "timecode";
}

std::optional<SyncMethod> syncMethodFromRawValue(std::string_view text) {
    for (SyncMethod method : allSyncMethods) {
        if (rawValue(method) == text) return method;
    }
    return std::nullopt;
}

std::string_view label(SyncMethod method) {
    switch (method) {
        case SyncMethod::timecode:
            return "Timecode";
        case SyncMethod::clap:
            return "Clap-based";
        case SyncMethod::manual:
            return "Manual";
    }
    return "Timecode";
}

std::string_view description(SyncMethod method) {
    switch (method) {
        case SyncMethod::timecode:
            return "Align using embedded timecode in video and audio files";
        case SyncMethod::clap:
            return "Detect the clap point in both files and align";
        case SyncMethod::manual:
            return "Use the sync anchor + arrow keys to set offset manually";
    }
    return "";
}

}  // namespace korvel
