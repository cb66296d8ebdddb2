#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// Short secret texts kept under a key: the sign-in tokens of the metadata service.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // True when the value is stored. Replacing a value never loses the old one on failure.
    virtual bool save(std::string_view value, std::string_view key) = 0;
    // The stored text, none when there is none or it cannot be read.
    virtual std::optional<std::string> read(std::string_view key) const = 0;
    // Silent when there is nothing to remove.
    virtual void remove(std::string_view key) = 0;
    // Why the store cannot keep secrets now (no keyring answers, say), in the words of the
    // system that failed; none when it can.
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
    // Why the last save that failed on this thread failed, in the keyring's words (a keyring
    // that answers but has no collection to keep it in, or stays locked); none when unknown.
    virtual std::optional<std::string> saveProblem() const { return std::nullopt; }
};

// The desktop keyring through the Secret Service (libsecret): one item per key, found by the
// attributes {"service": <service>, "account": <key>} in the default collection. A save updates
// the existing item in place. Every call goes to the keyring (no cache); a keyring that is
// missing or locked reads as empty and refuses saves.
class KeychainStore final : public SecretStore {
  public:
    static constexpr std::string_view kDefaultService = "org.korvelsync.KorvelSync";

    explicit KeychainStore(std::string service = std::string(kDefaultService))
        : service_(std::move(service)) {}

    bool save(std::string_view value, std::string_view key) override;
    std::optional<std::string> read(std::string_view key) const override;
    void remove(std::string_view key) override;
    // Asks the keyring for an item that no one stores: a keyring that answers finds none, and
    // one that cannot be reached (no D-Bus session, no Secret Service on it, the library
    // missing) says why. Unlocks nothing and stores nothing.
    std::optional<std::string> unavailable() const override;
    std::optional<std::string> saveProblem() const override;

  private:
    std::string service_;
};

}  // namespace korvel
