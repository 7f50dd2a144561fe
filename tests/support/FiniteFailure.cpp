// Linked into a test program, this makes any non-finite value that reaches a device
// choke point (AllFinite) fail the running test.
#include "common/FiniteCheck.h"

#include <gtest/gtest.h>

namespace {

void FailTest(const char* where)
{
    ADD_FAILURE() << "a non-finite value reached the device at " << where;
}

class FiniteFailureEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SetNonFiniteHandler(FailTest); }
    void TearDown() override { SetNonFiniteHandler(nullptr); }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new FiniteFailureEnvironment);

}  // namespace
