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
// folder in the temporary folder (temporaryFolder) that is never the caches root. Like the caches
// root below, it is used only while every level of it, from the user's data folder down (or from
// the folder made in the temporary folder), is a folder of this user that no one else can write,
// and no one else can change a folder above it (untrustedLevel): what
// another user could put there (a session, a preset, a keyboard binding, a model) would decide
// this user's work. Otherwise this run's durable files go to a folder of its own that starts
// empty and is removed when the process ends, and the refusal is told once
// (takeUntrustedDataWarning).
std::filesystem::path applicationSupportDirectory();
// The durable root when it can be trusted as above; none otherwise.
std::optional<std::filesystem::path> trustedApplicationSupportDirectory();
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
// The same for the durable root ("sessions, presets, keyboard bindings and models not kept: …").
std::optional<UntrustedCaches> takeUntrustedDataWarning();

// The first level of `folder`, from the root down, that cannot hold files this user keeps, and
// why ("belongs to another user", "can be written by other users", "is a symbolic link", "is not
// a folder", "cannot be made: …"); none when it can. `top` (the user's data, cache or
// configuration folder, or the folder made in the temporary folder) and every level below it
// down to `folder` must be folders of this user that no one else can write. Every folder above
// `top`, up to the root, must be this user's or the system's (root's), and one that others may
// write must be sticky (as /tmp is), so that no one else can move or replace what lies in it. A
// link is refused below `top`; `top` itself may be this user's link (the user's own folder is
// often a link to another disk), and a folder above it a link of this user's or the system's:
// the folders a link leads to are checked in turn. Missing levels are made, for this user alone
// (the folders above `top` too). Each level is opened through the one above it and checked on
// what was opened, so no level can be exchanged between its check and the next step. The one
// rule for every folder the application keeps files in between runs.
struct UntrustedFolder {
    std::filesystem::path level;
    std::string reason;
};
std::optional<UntrustedFolder> untrustedLevel(const std::filesystem::path& top, const std::filesystem::path& folder);
// The first level of `folder`, from the root down, that another user could change, under the
// rule above for the folders above `top` (the folder itself included); nothing is made.
std::optional<UntrustedFolder> untrustedPlace(const std::filesystem::path& folder);

// The temporary folder this program keeps its own files in: TMPDIR (else /tmp) when no other user
// can change it or any folder above it (a sticky folder such as /tmp passes); else /tmp when that
// passes; none when neither does. A TMPDIR refused is told once (takeUntrustedTemporaryWarning).
std::optional<std::filesystem::path> temporaryFolder();
std::optional<UntrustedCaches> takeUntrustedTemporaryWarning();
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
