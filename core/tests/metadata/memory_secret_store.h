#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/services/metadata/keychain_store.h"

namespace korvel::testing {

// A secret store in memory that can be told to refuse every save.
class MemorySecretStore final : public SecretStore {
  public:
    bool refuseSaves = false;
    std::map<std::string, std::string> items;

    bool save(std::string_view value, std::string_view key) override {
        if (refuseSaves) return false;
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

  private:
    mutable std::mutex mutex_;
};

}  // namespace korvel::testing
