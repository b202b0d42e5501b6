// Linked into every test binary. A program under test may end the process from deep inside a
// wait (its quit hook exits with status 0 when input runs out); inside a test that would look
// like a pass to ctest. This turns any exit while a test is still running into a failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char* running_test = nullptr; // name of the test in progress

void check_exit() {
    if (running_test && !testing::internal::InDeathTestChild()) {
        std::fprintf(stderr, "\n%s ended the process before it finished\n", running_test);
        std::fflush(stderr);
        _exit(1);
    }
}

class ExitGuard : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override { running_test = info.name(); }
    void OnTestEnd(const testing::TestInfo&) override { running_test = nullptr; }
};

struct Install {
    Install() {
        std::atexit(check_exit);
        testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
    }
} install;

} // namespace
