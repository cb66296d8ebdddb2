#include "core/shortcuts/binding_store.h"

#include <algorithm>
#include <utility>

#include "core/platform/json_file.h"
#include "core/platform/system_log.h"
#include "core/platform/user_defaults.h"
#include "services/metadata/metadata_text.h"
#include "utilities/ascii_text.h"

namespace korvel {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kLogCategory = "shortcuts";

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The first name "<file>.unreadable", "<file>.unreadable-2", ... that is not taken.
fs::path freeAsideName(const fs::path& file) {
    std::error_code error;
    for (int number = 1;; ++number) {
        fs::path candidate = file;
        candidate += number == 1 ? ".unreadable" : ".unreadable-" + std::to_string(number);
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
}

BindingFile::Reading readBindingFile(const fs::path& file) {
    return BindingFile::decode(readJsonFile(file));
}

}  // namespace

BindingStore::BindingStore(fs::path supportFolder, UserDefaults& defaults, StartWrites startWrites)
    : defaults_(defaults),
      bindingsFile_(supportFolder / kBindingsFileName),
      profilesFolder_(supportFolder / kProfilesFolderName) {
    start();
    if (startWrites == StartWrites::immediate) finishStartWrites();
}

void BindingStore::start() {
    const int64_t schema = defaults_.intValue(kSchemaVersionKey, 0);
    std::error_code error;
    const bool fileExists = fs::exists(bindingsFile_, error);
    bool writeBack = true;
    // Settings that could not be read say nothing about when the bindings file was written:
    // an intact file then reads as on any later start.
    const bool settingsLost = defaults_.loadProblem().has_value();
    if (schema < kSchemaVersion && !(settingsLost && fileExists)) {
        bindings_ = ShortcutCatalogue::defaultBindings();
        // A first start writes the factory bindings; a file already there (settings reset,
        // or a hand-written file) is kept rather than lost.
        if (fileExists) keepAside("was written before the keyboard settings were set up");
    } else if (!fileExists) {
        bindings_ = ShortcutCatalogue::defaultBindings();
    } else {
        try {
            BindingFile::Reading reading = readBindingFile(bindingsFile_);
            bindings_ = std::move(reading.bindings);
            writeBack = !reading.skipped.empty();
            if (writeBack) {
                keepAside("held entries this version cannot use (" + joined(reading.skipped) +
                          "); the other bindings were kept");
            }
        } catch (const std::exception& failure) {
            bindings_ = ShortcutCatalogue::defaultBindings();
            keepAside(std::string("could not be read (") + failure.what() +
                      "); the factory bindings are in use");
        }
    }
    // Rewriting would destroy the only copy when it could not be moved aside.
    if (startProblem_ && fs::exists(bindingsFile_, error)) writeBack = false;

    const std::string stored = defaults_.stringValue(kCurrentProfileKey);
    if (!stored.empty() && !profileNameProblem(stored)) currentProfile_ = stored;
    profiles_ = scanProfiles(profilesFolder_);
    schemaPending_ = schema < kSchemaVersion;
    activeFilePending_ = writeBack;
}

void BindingStore::finishStartWrites() {
    if (!hasStartWritesPending()) return;
    const bool schema = std::exchange(schemaPending_, false);
    const bool activeFile = std::exchange(activeFilePending_, false);
    try {
        // The version first: a file without it would be kept aside by the next start.
        if (schema) defaults_.set(kSchemaVersionKey, kSchemaVersion);
        if (activeFile) writeActiveFile();
    } catch (const std::exception& failure) {
        SystemLog::write(kLogCategory, SystemLog::Level::error,
                         std::string("Keyboard bindings not written at start: ") + failure.what());
    }
}

void BindingStore::keepAside(const std::string& reason) {
    const fs::path aside = freeAsideName(bindingsFile_);
    std::error_code error;
    fs::rename(bindingsFile_, aside, error);
    startProblem_ =
        "The keyboard bindings file " + bindingsFile_.string() + " " + reason +
        (error ? "; it could not be kept aside (" + error.message() + ") and is left unchanged"
               : "; it was kept as " + aside.string()) +
        ".";
    SystemLog::write(kLogCategory, SystemLog::Level::error, *startProblem_);
}

Shortcut BindingStore::binding(ShortcutAction action) const {
    const auto entry = bindings_.find(action);
    return entry == bindings_.end() ? Shortcut::unbound() : entry->second;
}

std::optional<ShortcutAction> BindingStore::action(std::string_view key,
                                                   Shortcut::ModifierSet modifiers) const {
    if (key.empty()) return std::nullopt;
    // The map is ordered by catalogue position, so the first match is the catalogue's choice.
    for (const auto& [action, shortcut] : bindings_) {
        if (shortcut.key() == key && shortcut.modifiers() == modifiers) return action;
    }
    return std::nullopt;
}

std::vector<ShortcutAction> BindingStore::conflicts(const Shortcut& shortcut,
                                                    ShortcutAction action) const {
    std::vector<ShortcutAction> others;
    if (shortcut.isUnbound()) return others;
    for (const auto& [other, bound] : bindings_) {
        if (other != action && bound == shortcut) others.push_back(other);
    }
    return others;
}

std::vector<ShortcutAction> BindingStore::filteredActions(std::string_view query) const {
    const std::string wanted = ascii::lowerCased(metadata_text::trimBlanks(query));
    std::vector<ShortcutAction> found;
    for (const ShortcutActionInfo& row : ShortcutCatalogue::actions()) {
        const bool matches = wanted.empty() ||
                             ascii::lowerCased(row.label).find(wanted) != std::string::npos ||
                             ascii::lowerCased(row.helpText).find(wanted) != std::string::npos ||
                             ascii::lowerCased(binding(row.action).displayString()).find(wanted) !=
                                 std::string::npos;
        if (matches) found.push_back(row.action);
    }
    return found;
}

void BindingStore::setBinding(ShortcutAction action, const Shortcut& shortcut) {
    bindings_.insert_or_assign(action, shortcut.isUnbound() ? Shortcut::unbound() : shortcut);
    notify();
    saveActive();
}

void BindingStore::setBindings(BindingSet bindings) {
    bindings_ = std::move(bindings);
    notify();
    saveActive();
}

void BindingStore::saveActive() {
    // The set is written now; a deferred start's schema version goes first.
    activeFilePending_ = false;
    finishStartWrites();
    writeActiveFile();
}

void BindingStore::writeActiveFile() const {
    try {
        writeFileAtomically(bindingsFile_, BindingFile::compactText(bindings_));
    } catch (const JsonFileError& failure) {
        SystemLog::write(kLogCategory, SystemLog::Level::error, failure.what());
        throw BindingStoreError(
            "The keyboard bindings could not be saved; they apply until the application "
            "quits. " +
            std::string(failure.what()));
    }
}

std::optional<std::string> BindingStore::profileNameProblem(std::string_view name) {
    if (name.empty()) return "A profile needs a name.";
    if (!metadata_text::isValidUtf8(name)) return "A profile name must be valid text.";
    if (name.size() > kMaxProfileNameBytes) return "This profile name is too long.";
    const bool hasControl = std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (name.find_first_of("/\\") != std::string_view::npos || hasControl) {
        return "A profile name cannot contain \"/\", \"\\\" or control characters.";
    }
    if (name.front() == '.') return "A profile name cannot start with \".\".";
    return std::nullopt;
}

fs::path BindingStore::profileFile(std::string_view name) const {
    if (const auto problem = profileNameProblem(name)) throw BindingStoreError(*problem);
    return profilesFolder_ / (std::string(name) + ".json");
}

void BindingStore::saveProfile(std::string_view name) {
    const std::string trimmed(metadata_text::trimBlanks(name));
    if (trimmed.empty()) return;
    const fs::path file = profileFile(trimmed);
    try {
        writeFileAtomically(file, BindingFile::compactText(bindings_));
    } catch (const JsonFileError& failure) {
        throw BindingStoreError("The profile \"" + trimmed + "\" could not be saved. " +
                                failure.what());
    }
    setCurrentProfile(trimmed);
    profiles_ = scanProfiles(profilesFolder_);
    notify();
}

std::vector<std::string> BindingStore::loadProfile(std::string_view name) {
    const fs::path file = profileFile(name);
    BindingFile::Reading reading;
    try {
        reading = readBindingFile(file);
    } catch (const std::exception& failure) {
        throw BindingStoreError("The profile \"" + std::string(name) + "\" could not be loaded. " +
                                failure.what());
    }
    bindings_ = std::move(reading.bindings);
    setCurrentProfile(std::string(name));
    notify();
    saveActive();
    return std::move(reading.skipped);
}

void BindingStore::deleteProfile(std::string_view name) {
    const fs::path file = profileFile(name);
    std::error_code error;
    fs::remove(file, error);
    if (currentProfile_ == name) setCurrentProfile(std::nullopt);
    profiles_ = scanProfiles(profilesFolder_);
    notify();
    if (error) {
        throw BindingStoreError("The profile \"" + std::string(name) +
                                "\" could not be deleted: " + error.message());
    }
}

void BindingStore::detachProfile() {
    setCurrentProfile(std::nullopt);
    notify();
}

std::vector<std::string> BindingStore::importFile(const fs::path& file) {
    BindingFile::Reading reading;
    try {
        reading = readBindingFile(file);
    } catch (const std::exception& failure) {
        SystemLog::write(kLogCategory, SystemLog::Level::info, failure.what());
        throw BindingStoreError("Could not parse the file as a keyboard binding set.");
    }
    setBindings(std::move(reading.bindings));
    return std::move(reading.skipped);
}

void BindingStore::setCurrentProfile(std::optional<std::string> name) {
    finishStartWrites();
    currentProfile_ = std::move(name);
    try {
        if (currentProfile_) {
            defaults_.set(kCurrentProfileKey, *currentProfile_);
        } else {
            defaults_.remove(kCurrentProfileKey);
        }
    } catch (const JsonFileError& failure) {
        // The profile is still current for this run; only the next start forgets it.
        SystemLog::write(kLogCategory, SystemLog::Level::error, failure.what());
    }
}

std::vector<std::string> BindingStore::scanProfiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        std::string name = path.stem().string();
        if (!profileNameProblem(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void BindingStore::notify() const {
    if (changed_) changed_();
}

}  // namespace korvel
