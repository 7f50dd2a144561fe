// The show budget and the shares lists hold of it: growth is all or nothing, shrinking
// and dropping give back, copies hold nothing, and a list past the budget keeps what fits.
#include "common/ShowBudget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ShowBudget, SharesChargeGrowthAndGiveBackShrinkingAndDropping)
{
    // The limits are 10 elements and 1000 bytes. The budget is declared outside the block so that
    // it outlives the shares, which give back to it when they are destroyed.
    ShowBudget budget(10, 1000);
    {
        // The argument is the size of one element in bytes, so 4 and 5 elements cost 4 * 10 + 5 *
        // 20 = 140 bytes.
        BudgetShare a(10), b(20);
        EXPECT_TRUE(a.Hold(&budget, 4));
        EXPECT_TRUE(b.Hold(&budget, 5));
        EXPECT_EQ(budget.Elements(), 9u);
        EXPECT_EQ(budget.Bytes(), 4u * 10 + 5u * 20);
        // Hold takes the new total, not an addition. Going from 4 to 6 would bring the budget to
        // 11 of 10 elements, while 5 in the next call reaches exactly 10 and is allowed.
        EXPECT_FALSE(a.Hold(&budget, 6)) << "two more do not fit: nothing is taken";
        EXPECT_EQ(a.Held(), 4u);
        EXPECT_EQ(budget.Elements(), 9u);
        EXPECT_TRUE(a.Hold(&budget, 5)) << "one more fits";
        EXPECT_TRUE(a.Hold(&budget, 1)) << "shrinking always succeeds";
        EXPECT_EQ(budget.Elements(), 6u);

        const BudgetShare copy(b);
        EXPECT_EQ(copy.Held(), 0u) << "a copy holds nothing";
        EXPECT_EQ(budget.Elements(), 6u);
    }
    EXPECT_EQ(budget.Elements(), 0u) << "dropped shares give everything back";
    EXPECT_EQ(budget.Bytes(), 0u);
    // The peak stays at the 5 + 5 elements held at once; neither the refused request nor the later
    // release changes it.
    EXPECT_EQ(budget.PeakElements(), 10u);
}

TEST(ShowBudget, BytesBindAsElementsDo)
{
    ShowBudget budget(100, 250);
    BudgetShare heavy(100);
    EXPECT_EQ(heavy.HoldUpTo(&budget, 5), 2u) << "two of 100 bytes fit in 250";
    EXPECT_EQ(budget.Bytes(), 200u);
    BudgetShare light(10);
    // The heavy share leaves 50 bytes, which is room for five elements of 10.
    EXPECT_EQ(light.HoldUpTo(&budget, 50), 5u);
    // Asking for fewer than the 5 held shrinks the share to 3, so the total becomes 200 + 30
    // bytes.
    EXPECT_EQ(light.HoldUpTo(&budget, 3), 3u) << "what a share already holds is room for it";
    EXPECT_EQ(budget.Bytes(), 230u);
}

TEST(ShowBudget, RoomAnswersWhatFitsAndTakesNothing)
{
    ShowBudget budget(10, 1000);
    BudgetShare other(10), tree(100);
    ASSERT_TRUE(other.Hold(&budget, 4));
    EXPECT_EQ(tree.Room(&budget, 100), 6u) << "elements bind: 6 beside the other's 4";
    EXPECT_EQ(tree.Room(&budget, 3), 3u);
    EXPECT_EQ(budget.PeakElements(), 4u) << "looking takes nothing, so the peak is only what is held";
    ASSERT_TRUE(tree.Hold(&budget, 2));
    // Four elements are free and the share holds two itself, which again makes 6.
    EXPECT_EQ(tree.Room(&budget, 100), 6u) << "what the share holds counts as its room";
    ShowBudget heavy(100, 250);
    // The two elements that tree holds belong to the other budget and add no room here. Counted
    // in, they would give 450 / 100 = 4.
    EXPECT_EQ(tree.Room(&heavy, 100), 2u) << "bytes bind: two of 100 bytes in 250";
    EXPECT_EQ(tree.Room(nullptr, 12345), 12345u) << "without a budget only the caller's cap";
}

TEST(ShowBudget, WithoutABudgetOnlyTheListCapStops)
{
    BudgetShare share(8);
    EXPECT_TRUE(share.Hold(nullptr, 1u << 30));
    // One below the cap, so a single push_back is enough to reach it.
    std::vector<int> list(kMaxLiveElements - 1);
    EXPECT_TRUE(RoomForOne(share, nullptr, list));
    list.push_back(0);
    EXPECT_FALSE(RoomForOne(share, nullptr, list)) << "the list's own cap";
}

TEST(ShowBudget, AListPastTheBudgetKeepsItsFirstElementsAndMovesBetweenBudgets)
{
    ShowBudget first(5, 1000), second(3, 1000);
    BudgetShare share(1);
    std::vector<int> list{0, 1, 2, 3, 4, 5, 6};
    HoldList(share, &first, list);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(RoomForOne(share, &first, list));
    list.pop_back();
    HoldList(share, &first, list);
    EXPECT_EQ(first.Elements(), 4u) << "the shrunk list gave one back";
    EXPECT_TRUE(RoomForOne(share, &first, list));

    // Passing another budget moves the share: the 4 elements held of the first go back, and the
    // list is cut to the 3 that the second allows.
    HoldList(share, &second, list);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(first.Elements(), 0u) << "what the share held of the first budget went back";
    EXPECT_EQ(second.Elements(), 3u);
}

}  // namespace
