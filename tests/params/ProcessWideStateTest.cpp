// The one reset of process-wide state: every registered owner's reset runs, in order,
// on each call, and the random sequence is left where the test put it.
#include "params/ProcessWideState.h"
#include "params/SceneRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int>& ResetsRun()
{
    static std::vector<int> order;
    return order;
}

const ProcessWideStateReset g_firstOwner([] { ResetsRun().push_back(1); });
const ProcessWideStateReset g_noOwner(nullptr);
const ProcessWideStateReset g_secondOwner([] { ResetsRun().push_back(2); });

TEST(ProcessWideState, EveryRegisteredResetRunsInOrderOnEachCall)
{
    ResetsRun().clear();
    ResetProcessWideState();
    EXPECT_EQ(ResetsRun(), (std::vector<int>{1, 2})) << "a null registration is skipped";
    ResetProcessWideState();
    EXPECT_EQ(ResetsRun(), (std::vector<int>{1, 2, 1, 2}));
}

TEST(ProcessWideState, TheRandomSequenceIsLeftAlone)
{
    SceneRandom::Seed(7);
    SceneRandom::Next();
    const uint32_t pinned = SceneRandom::State();
    ResetProcessWideState();
    EXPECT_EQ(SceneRandom::State(), pinned);
}

}  // namespace
