#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/services/metadata/keychain_store.h"

namespace korvel::testing {

// A secret store in memory that can be told to refuse every save.
class MemorySecretStore final : public SecretStore {
  public:
    bool refuseSaves = false;
    // What `saveProblem` answers.
    std::optional<std::string> refusalReason;
    // What `unavailable` answers; every save is refused while it is set.
    std::optional<std::string> unavailableReason;
    // A keyring that goes away at the next save: the save is refused, and from then on the
    // store is unavailable for this reason.
    std::optional<std::string> goesAwayAtSave;
    std::map<std::string, std::string> items;

    bool save(std::string_view value, std::string_view key) override {
        if (goesAwayAtSave) unavailableReason = std::exchange(goesAwayAtSave, std::nullopt);
        if (refuseSaves || unavailableReason) return false;
        std::lock_guard lock(mutex_);
        items[std::string(key)] = value;
        return true;
    }
    std::optional<std::string> read(std::string_view key) const override {
        std::lock_guard lock(mutex_);
        const auto it = items.find(std::string(key));
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    void remove(std::string_view key) override {
        std::lock_guard lock(mutex_);
        items.erase(std::string(key));
    }
    std::optional<std::string> unavailable() const override { return unavailableReason; }
    std::optional<std::string> saveProblem() const override { return refusalReason; }

  private:
    mutable std::mutex mutex_;
};

}  // namespace korvel::testing
