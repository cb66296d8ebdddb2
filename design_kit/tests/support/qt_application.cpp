// One QApplication for the whole test program, created before the first test and destroyed
// after the last (widgets need it; the platform is whatever QT_QPA_PLATFORM names, offscreen in
// the test runs).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "design_kit/kit.h"

namespace {

class QtApplicationEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        design_kit::initialize(*app_);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "design_kit_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered at start-up, before gtest_main runs the tests.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
