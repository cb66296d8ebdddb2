#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where the application keeps its own files: a durable root for sessions, presets, models
// and calibration, and a disposable caches root. Every folder handed out is created on use
// (a folder that cannot be created is still returned; the caller's file operation reports).
// Nothing is remembered between calls, so a changed environment takes effect at once.
namespace korvel::AppStorageHelper {

inline constexpr std::string_view appFolderName = "Korvel Plintar";

enum class BaseDirectory { applicationSupport, caches };

// Durable root: <data folder>/Korvel Plintar. Without a data folder it falls back to a
// folder in the temporary folder that is never the caches root.
std::filesystem::path applicationSupportDirectory();
std::filesystem::path sessionsDirectory();
std::filesystem::path presetsDirectory();
std::filesystem::path modelStorageDirectory();
std::filesystem::path calibrationDirectory();

// Caches root: <cache folder>/Korvel Plintar (a temporary folder without one). It never
// equals the durable root nor contains it. The root is used only while every level of it,
// from the user's cache folder down (or from the folder made in the temporary folder), is a
// folder of this user that no one else can write, and not a link; a level that is missing is
// made so. Otherwise the caches of this run go to a folder of its own that starts empty, is
// removed when the process ends and keeps nothing between runs; the refusal is told once
// (takeUntrustedCachesWarning).
std::filesystem::path cachesDirectory();
// The caches root and the named folder in it when they can be trusted as above; none otherwise
// (the caller then keeps nothing). Caches that are read back in a later run use these.
std::optional<std::filesystem::path> trustedCachesDirectory();
std::optional<std::filesystem::path> trustedCacheFolder(std::string_view name);
std::optional<std::filesystem::path> trustedProbeCacheDirectory();

// Why the caches folder was refused, the first time it was (for each folder and reason); none
// after that.
struct UntrustedCaches {
    std::filesystem::path folder;  // the level that was refused
    std::string message;           // one line, naming it and the reason
};
std::optional<UntrustedCaches> takeUntrustedCachesWarning();
std::filesystem::path probeCacheDirectory();
std::filesystem::path stemCacheDirectory();
std::filesystem::path voiceIsolationCacheDirectory();

// Bytes in regular files below the caches root, at any depth (hidden entries included).
int64_t cacheSizeBytes();
// Removes every entry inside the caches root, except any that holds the durable root, and
// returns the size measured before clearing. The caches root itself stays.
int64_t clearDiskCaches();

// The user's folder of a kind (XDG data or cache folder), or none.
std::optional<std::filesystem::path> resolveBaseDirectory(BaseDirectory kind);
// True when something exists at the path afterwards (creating folders and parents).
bool ensureDirectoryExists(const std::filesystem::path& folder);

}  // namespace korvel::AppStorageHelper
