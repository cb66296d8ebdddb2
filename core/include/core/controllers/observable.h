#pragma once
// Change notification for the session controller and its child states, without any user
// interface toolkit: an object announces each change of a published field by name, once before
// the value changes (views that diff against the old value need it) and once after it (savers
// and anything that reads the new value). All of it lives on the owner's thread; handlers run
// synchronously inside the change, in the order they subscribed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel {

// Keeps a handler subscribed while it lives; may outlive the signal it came from.
class Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept;
    Subscription& operator=(Subscription&&) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    // Unsubscribes now; the handler is not called again, also not by a send in progress.
    void cancel();
    bool isActive() const;

  private:
    friend class ChangeSignal;
    struct Registry;
    Subscription(std::weak_ptr<Registry> registry, uint64_t token);

    std::weak_ptr<Registry> registry_;
    uint64_t token_ = 0;
};

// A list of handlers called with the name of the field that changes ("syncGroups",
// "smartAudio.results"). A handler may subscribe or cancel others while it runs.
class ChangeSignal {
  public:
    using Handler = std::function<void(std::string_view field)>;

    ChangeSignal();
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    [[nodiscard]] Subscription subscribe(Handler handler);
    // Calls every handler subscribed before the call and not cancelled since.
    void send(std::string_view field) const;
    std::size_t subscriberCount() const;

  private:
    std::shared_ptr<Subscription::Registry> registry_;
};

// An object whose published fields announce their changes.
class ObservableObject {
  public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

    // Sent before a published field changes.
    ChangeSignal& objectWillChange() const { return willChange_; }
    // Sent after it changed.
    ChangeSignal& objectDidChange() const { return didChange_; }

    // Both announcements around `change`, for a change that is not a single published field.
    template <typename Change>
    void announce(std::string_view field, Change&& change) {
        willChange_.send(field);
        std::forward<Change>(change)();
        didChange_.send(field);
    }

  private:
    mutable ChangeSignal willChange_;
    mutable ChangeSignal didChange_;
};

// One published field of an ObservableObject: read freely, changed only through `set` and
// `modify`, each of which is one announced change.
template <typename T>
class Published {
  public:
    Published(ObservableObject& owner, std::string_view name, T initial = T{})
        : owner_(owner), name_(name), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    operator const T&() const { return value_; }
    const std::string& name() const { return name_; }

    void set(T value) {
        owner_.announce(name_, [&] { value_ = std::move(value); });
    }

    // Changes the value in place; returns what `change` returns.
    template <typename Change>
    decltype(auto) modify(Change&& change) {
        owner_.objectWillChange().send(name_);
        if constexpr (std::is_void_v<std::invoke_result_t<Change, T&>>) {
            std::forward<Change>(change)(value_);
            owner_.objectDidChange().send(name_);
        } else {
            auto result = std::forward<Change>(change)(value_);
            owner_.objectDidChange().send(name_);
            return result;
        }
    }

  private:
    ObservableObject& owner_;
    std::string name_;
    T value_;
};

}  // namespace korvel
