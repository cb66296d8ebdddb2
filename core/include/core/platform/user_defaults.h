#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The settings store: keyed JSON values persisted in one JSON file.
//
// A read answers with the stored value, else the registered default, else the fallback the
// caller gives (a registered default beats a caller's default). Typed reads convert between
// numbers, booleans and numeric texts the way settings stores usually do ("1", "true", "YES"
// read as true); a value that does not convert answers with the next source.
//
// Every change is written at once, atomically (temporary file, fsync, rename). A file that
// cannot be parsed at start, or holds no JSON object, is kept aside as "<name>.corrupt" (or
// "<name>.corrupt-2" and on, beside an earlier one) rather than overwritten, and `loadProblem()`
// says so for the user to see.
// Observers hear about a key after its stored value changed, outside the store's lock, on
// the thread that made the change. All members are thread-safe.
class UserDefaults {
  public:
    using Observer = std::function<void(const std::string& key)>;

    // Keeps an observer registered while it lives; safe to outlive the store.
    class Observation {
      public:
        Observation() = default;
        Observation(Observation&&) noexcept;
        Observation& operator=(Observation&&) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation();
        void cancel();

      private:
        friend class UserDefaults;
        struct Registry;
        Observation(std::weak_ptr<Registry> registry, uint64_t token);
        std::weak_ptr<Registry> registry_;
        uint64_t token_ = 0;
    };

    // A store on the given file, loaded now if it exists.
    explicit UserDefaults(std::filesystem::path file);
    // A store that holds `values` (a JSON object) in memory only and never writes a file; `file`
    // only names it in messages. For a run's settings that must not be written back.
    static std::unique_ptr<UserDefaults> inMemory(std::filesystem::path file,
                                                  nlohmann::json values);
    // A store that holds what `file` holds in memory only and never writes it: for a run that
    // reads the settings another program owns. A file that cannot be used is left where it is
    // (its owner sets it aside when it starts) and `loadProblem()` says so.
    static std::unique_ptr<UserDefaults> readOnly(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide store: <config folder>/KorvelSync/defaults.json (XDG_CONFIG_HOME or
    // ~/.config), or a file in the temporary folder when there is no home. Settings decide what
    // is exported and where, so they are read and written only where the folder passes the rule
    // the application's other folders follow (AppStorageHelper::untrustedLevel): every level from
    // the user's configuration folder down a folder of this user that no one else can write. A
    // folder that does not is neither read nor written: the store then holds its values in
    // memory, starts from the defaults, and `loadProblem()` says why.
    static UserDefaults& standard();
    // The file of that store, without loading it.
    static std::filesystem::path standardFile();
    // Why that file's folder cannot hold this user's settings, in English; none when it can.
    // Missing levels are made, for this user alone.
    static std::optional<std::string> standardFolderProblem();
    // `readOnly(standardFile())`, or, where the folder cannot hold this user's settings, a store
    // of the defaults whose `loadProblem()` says so: for a run that reads the settings the
    // application keeps.
    static std::unique_ptr<UserDefaults> readOnlyStandard();

    const std::filesystem::path& file() const { return file_; }

    // Why the file could not be used when the store was created (and where it was moved), in
    // English; none when it was read or did not exist.
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }
    // The keys that have a stored value, sorted.
    std::vector<std::string> storedKeys() const;

    // Registers defaults from a JSON object (key → value); later registrations win.
    void registerDefaults(const nlohmann::json& defaults);

    // The stored value, else the registered default; none when neither exists.
    std::optional<nlohmann::json> object(std::string_view key) const;
    // True when a value is stored (registered defaults do not count).
    bool hasStoredValue(std::string_view key) const;

    bool boolValue(std::string_view key, bool fallback = false) const;
    int64_t intValue(std::string_view key, int64_t fallback = 0) const;
    double doubleValue(std::string_view key, double fallback = 0) const;
    std::string stringValue(std::string_view key, std::string fallback = {}) const;
    std::vector<std::string> stringList(std::string_view key,
                                        std::vector<std::string> fallback = {}) const;
    // A JSON object value; arrays, texts and numbers do not count.
    nlohmann::json jsonObject(std::string_view key,
                              nlohmann::json fallback = nlohmann::json::object()) const;

    // Stores a value (null removes it) and writes the file. Throws JsonFileError for a number
    // that is not finite (nothing is stored) and when the file cannot be written (the value
    // stays set in memory), unless a write-result handler hears that instead.
    void set(std::string_view key, nlohmann::json value);
    // Stores every member of a JSON object (a null member removes its key) with one write of
    // the file; observers hear about each changed key. Throws as `set`.
    void setValues(const nlohmann::json& values);
    void remove(std::string_view key);

    // Hears how each write of the file went, after the observers of its change, on the thread
    // that made the change: none when it was written, else why not (the file named). While a
    // handler is set, a write that fails is told to it and not thrown, so a control that sets a
    // value never fails for the disk; the value stays set in memory all the same. Once a new
    // handler (or none) is set, the one before is not running on any thread and is not called
    // again: setting waits for a call in progress.
    using WriteResultHandler = std::function<void(const std::optional<std::string>& failure)>;
    void setWriteResultHandler(WriteResultHandler handler);

    // Calls `observer` with the key after each change of `key`; an empty key observes all.
    [[nodiscard]] Observation observe(std::string key, Observer observer);

  private:
    struct State;
    struct MemoryOnly {};
    UserDefaults(std::filesystem::path file, nlohmann::json values, MemoryOnly);
    // A store in memory named after the standard file, whose load problem is `problem`.
    static std::unique_ptr<UserDefaults> refusedStandard(std::string problem);
    void store(const std::vector<std::pair<std::string, std::optional<nlohmann::json>>>& changes);
    // Reads the file into the stored values; why it cannot be used, none when it can or is missing.
    std::optional<std::string> load();

    std::filesystem::path file_;
    bool persistent_ = true;
    std::optional<std::string> loadProblem_;
    std::unique_ptr<State> state_;
    std::shared_ptr<Observation::Registry> registry_;
};

}  // namespace korvel
