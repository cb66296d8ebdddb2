#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/shortcuts/binding_file.h"
#include "core/shortcuts/shortcut_action.h"

namespace korvel {

class UserDefaults;

// A binding file or profile that could not be written, read or named. what() is the message a
// person is shown.
class BindingStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The one place that knows which shortcut each action is bound to. The active set lives in
// `keyboard-bindings.json` in the application-support folder and is written after every
// change; named profiles are files `keyboard-profiles/<name>.json` beside it. Two settings
// belong to it: `shortcuts.defaultsSchemaVersion` (the version of the factory bindings the
// active file was built from) and `shortcuts.currentProfile` (the profile last saved or loaded).
//
// Start-up: while the schema version is below 1 (a first start) the factory bindings are
// written; an existing active file is then kept aside first, unless the settings file could
// not be read (the version is then unknown, not a first start's). Otherwise the active file is
// read: entries this version cannot use are left out and the rest kept, and a file that is not
// fully readable is kept aside ("keyboard-bindings.json.unreadable", numbered when taken)
// before the readable part is written back. A file that holds no binding set at all is kept
// aside the same way and replaced by the factory bindings. `startProblem()` tells what happened.
// The start's writes (the schema version and the active file) happen in the constructor, or,
// for a store made with `StartWrites::deferred`, when `finishStartWrites()` is called; any
// change made before then writes them first, so the files on disk are the same either way.
//
// A shared shortcut runs the first of its actions in catalogue order; `conflicts` lets the
// key recorder warn before a second action takes a bound key.
//
// Not thread-safe: the application uses it from its main thread only.
class BindingStore {
  public:
    static constexpr std::string_view kSchemaVersionKey = "shortcuts.defaultsSchemaVersion";
    static constexpr std::string_view kCurrentProfileKey = "shortcuts.currentProfile";
    static constexpr int64_t kSchemaVersion = 1;
    static constexpr std::string_view kBindingsFileName = "keyboard-bindings.json";
    static constexpr std::string_view kProfilesFolderName = "keyboard-profiles";
    // A profile file name is the name and ".json"; file systems allow 255 bytes.
    static constexpr size_t kMaxProfileNameBytes = 250;

    // When the start writes what it set up: at once, or when finishStartWrites() is called.
    enum class StartWrites { immediate, deferred };

    // Loads the active set from `supportFolder` (the application-support folder) as described
    // above. Never throws for a file or setting it cannot read or write; see startProblem().
    BindingStore(std::filesystem::path supportFolder, UserDefaults& defaults,
                 StartWrites startWrites = StartWrites::immediate);

    BindingStore(const BindingStore&) = delete;
    BindingStore& operator=(const BindingStore&) = delete;

    const std::filesystem::path& bindingsFile() const { return bindingsFile_; }
    const std::filesystem::path& profilesFolder() const { return profilesFolder_; }
    // What start-up could not keep as it was, in English; none when the file read cleanly.
    const std::optional<std::string>& startProblem() const { return startProblem_; }
    // Writes what the start left to write (a deferred store's schema version and active file);
    // nothing when that is done. A failure is logged, as at start, and not tried again.
    void finishStartWrites();
    bool hasStartWritesPending() const { return schemaPending_ || activeFilePending_; }

    const BindingSet& bindings() const { return bindings_; }
    // The action's shortcut, unbound when the set has no entry for it.
    Shortcut binding(ShortcutAction action) const;
    const std::optional<std::string>& currentProfileName() const { return currentProfile_; }
    const std::vector<std::string>& availableProfiles() const { return profiles_; }

    // The action a key runs: the first in catalogue order whose key equals `key` and whose
    // modifiers equal `modifiers` exactly. Unbound entries never answer.
    std::optional<ShortcutAction> action(std::string_view key,
                                         Shortcut::ModifierSet modifiers) const;
    // The actions other than `action` that `shortcut` is bound to, in catalogue order; empty
    // for an unbound shortcut. The recorder asks this before it stores a key.
    std::vector<ShortcutAction> conflicts(const Shortcut& shortcut, ShortcutAction action) const;

    // The keyboard settings' filter: the actions, in catalogue order, whose label, help text
    // or current key text (displayString, so "⌘" finds every command shortcut) holds the
    // query. The query is trimmed of spaces and tabs; letters compare without regard to ASCII
    // case; an empty query passes every action.
    std::vector<ShortcutAction> filteredActions(std::string_view query) const;

    // The operations below change the set in memory first and then write the active file; when
    // the write fails they throw BindingStoreError and the change stays in force for this run.
    // Each one calls the change handler when something changed.

    // Stores the shortcut (an empty key as unbound, modifiers 0). Other actions on the same
    // shortcut keep it; the current profile name stays.
    void setBinding(ShortcutAction action, const Shortcut& shortcut);
    // Replaces the whole set (Reset, Import).
    void setBindings(BindingSet bindings);
    void resetToDefaults() { setBindings(ShortcutCatalogue::defaultBindings()); }
    void saveActive();

    // Saves the active set as a profile and makes it current. The name is trimmed of spaces and
    // tabs; an empty result does nothing. Throws BindingStoreError for a name that is not one
    // safe file name (see profileNameProblem) and when the file cannot be written; the current
    // profile and the list stay as they were then.
    void saveProfile(std::string_view name);
    // Makes a profile's bindings active and the profile current. Throws BindingStoreError,
    // changing nothing, for an unsafe name and when the file cannot be read or holds no binding
    // set. Returns the entries left out (see BindingFile::Reading).
    std::vector<std::string> loadProfile(std::string_view name);
    // Removes a profile file; the active bindings stay. A missing file only refreshes the
    // list. Throws BindingStoreError for an unsafe name or when the file cannot be removed.
    void deleteProfile(std::string_view name);
    // No profile is current any more; the bindings stay.
    void detachProfile();

    // Reads a binding document and makes it the active set (the current profile stays).
    // Throws BindingStoreError, changing nothing, when it cannot be read or holds no binding
    // set ("Could not parse the file as a keyboard binding set."). Returns the entries left out.
    std::vector<std::string> importFile(const std::filesystem::path& file);
    // The document Export writes: the active set, pretty-printed.
    std::string exportText() const { return BindingFile::exportText(bindings_); }

    // Why a (trimmed) profile name cannot name a file in the profiles folder, in English; none
    // when it can. A name must be valid UTF-8 of at most kMaxProfileNameBytes bytes, not start
    // with ".", and hold no "/", "\" or control character.
    static std::optional<std::string> profileNameProblem(std::string_view name);
    // The profile names in a folder: entries ending exactly in ".json" whose names pass
    // profileNameProblem, sorted by plain byte comparison. An unreadable folder gives none.
    static std::vector<std::string> scanProfiles(const std::filesystem::path& folder);

    // Called after every change of the bindings, the current profile or the profile list.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

  private:
    void start();
    void writeActiveFile() const;
    void keepAside(const std::string& reason);
    void setCurrentProfile(std::optional<std::string> name);
    std::filesystem::path profileFile(std::string_view name) const;
    void notify() const;

    UserDefaults& defaults_;
    std::filesystem::path bindingsFile_;
    std::filesystem::path profilesFolder_;
    BindingSet bindings_;
    std::optional<std::string> currentProfile_;
    std::vector<std::string> profiles_;
    std::optional<std::string> startProblem_;
    bool schemaPending_ = false;
    bool activeFilePending_ = false;
    std::function<void()> changed_;
};

}  // namespace korvel
