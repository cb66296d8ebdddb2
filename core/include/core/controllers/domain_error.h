#pragma once
// An error of the general kind that the views show in an alert: a domain, a numeric code and
// the message as its description ("KorvelSync", 404, "Group not found").
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvel {

class DomainError : public std::runtime_error {
  public:
    static constexpr const char* korvelSyncDomain = "KorvelSync";
    // Something the operation needs does not exist (a group, a folder).
    static constexpr int64_t notFound = 404;

    DomainError(std::string domain, int64_t code, const std::string& message)
        : std::runtime_error(message), domain_(std::move(domain)), code_(code) {}

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }

  private:
    std::string domain_;
    int64_t code_;
};

}  // namespace korvel
