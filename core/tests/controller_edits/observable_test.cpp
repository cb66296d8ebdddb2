// The change signal: order, cancelling while a send runs, and subscriptions that outlive it.
#include "core/controllers/observable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvel {
namespace {

TEST(ChangeSignalTest, HandlersCancelledDuringASendAreNotCalled) {
    ChangeSignal signal;
    std::vector<std::string> calls;
    Subscription second;
    auto first = signal.subscribe([&](std::string_view field) {
        calls.push_back("first " + std::string(field));
        second.cancel();
    });
    second = signal.subscribe([&](std::string_view) { calls.push_back("second"); });
    Subscription late;
    auto third = signal.subscribe([&](std::string_view) {
        calls.push_back("third");
        if (!late.isActive())
            late = signal.subscribe([&](std::string_view) { calls.push_back("late"); });
    });
    signal.send("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "third"}));
    calls.clear();
    signal.send("b");
    EXPECT_EQ(calls, (std::vector<std::string>{"first b", "third", "late"}));
    EXPECT_EQ(signal.subscriberCount(), 3u);
}

TEST(ChangeSignalTest, SubscriptionsMayOutliveTheSignal) {
    Subscription kept;
    {
        auto signal = std::make_unique<ChangeSignal>();
        kept = signal->subscribe([](std::string_view) {});
        EXPECT_TRUE(kept.isActive());
    }
    EXPECT_FALSE(kept.isActive());
    kept.cancel();  // nothing left to cancel, and no crash
}

}  // namespace
}  // namespace korvel
