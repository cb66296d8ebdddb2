#include "core/controllers/observable.h"

#include <algorithm>

namespace korvel {

struct Subscription::Registry {
    struct Entry {
        uint64_t token;
        std::shared_ptr<ChangeSignal::Handler> handler;
    };
    std::vector<Entry> entries;
    uint64_t nextToken = 1;

    void remove(uint64_t token) {
        std::erase_if(entries, [token](const Entry& entry) { return entry.token == token; });
    }
    bool contains(uint64_t token) const {
        return std::any_of(entries.begin(), entries.end(),
                           [token](const Entry& entry) { return entry.token == token; });
    }
};

Subscription::Subscription(std::weak_ptr<Registry> registry, uint64_t token)
    : registry_(std::move(registry)), token_(token) {}

Subscription::Subscription(Subscription&& other) noexcept
    : registry_(std::move(other.registry_)), token_(std::exchange(other.token_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        cancel();
        registry_ = std::move(other.registry_);
        token_ = std::exchange(other.token_, 0);
    }
    return *this;
}

Subscription::~Subscription() { cancel(); }

void Subscription::cancel() {
    if (auto registry = registry_.lock()) registry->remove(token_);
    registry_.reset();
    token_ = 0;
}

bool Subscription::isActive() const {
    auto registry = registry_.lock();
    return registry && registry->contains(token_);
}

ChangeSignal::ChangeSignal() : registry_(std::make_shared<Subscription::Registry>()) {}

Subscription ChangeSignal::subscribe(Handler handler) {
    const uint64_t token = registry_->nextToken++;
    registry_->entries.push_back({token, std::make_shared<Handler>(std::move(handler))});
    return Subscription(registry_, token);
}

void ChangeSignal::send(std::string_view field) const {
    // A handler may subscribe or cancel while the others run: walk a copy, and skip the
    // entries cancelled meanwhile.
    const auto registry = registry_;
    const auto entries = registry->entries;
    for (const auto& entry : entries) {
        if (registry->contains(entry.token) && *entry.handler) (*entry.handler)(field);
    }
}

std::size_t ChangeSignal::subscriberCount() const { return registry_->entries.size(); }

}  // namespace korvel
