// The entry point of every test program. As GoogleTest's own, and more: with CI=true in the
// environment a skipped test fails the program. A test skips only for want of a tool, a font or
// a service, and the CI installs all of them (scripts/install-deps.sh), so a skip there means
// tests did not run that should have: a program run in shards would otherwise still report
// "Passed" with the only tests that catch a fault left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool underCI() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.skipped_test_count() == 0 || !underCI()) return status;
    std::fprintf(stderr, "\n%d test(s) skipped, which fails the run under CI=true:\n",
                 unit.skipped_test_count());
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.should_run() || !test.result()->Skipped()) continue;
            std::fprintf(stderr, "  %s.%s", suite.name(), test.name());
            const ::testing::TestResult& result = *test.result();
            for (int p = 0; p < result.total_part_count(); ++p) {
                const char* message = result.GetTestPartResult(p).message();
                if (result.GetTestPartResult(p).skipped() && message && *message)
                    std::fprintf(stderr, ": %s", message);
            }
            std::fprintf(stderr, "\n");
        }
    }
    std::fprintf(stderr, "Install what they need with scripts/install-deps.sh.\n");
    return 1;
}
