/*
 * Checks the sharing rules of RefPtr with objects that raise an outside counter when destroyed, so
 * a test can see when and how often deletion happens.
 */
#include "document/RefPtr.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
    explicit Counted(int* deletions) : deletions_(deletions) {}
    virtual ~Counted() { ++*deletions_; }
    int* deletions_;
};
struct Derived : Counted {
    using Counted::Counted;
};

TEST(RefPtr, TheLastReleaseDeletesOnceThroughTheVirtualDestructor)
{
    int deletions = 0;
    RefPtr<Counted> a(new Derived(&deletions));
    {
        RefPtr<Counted> b = a;
        RefPtr<Counted> c;
        c = b;
        EXPECT_EQ(a.UseCount(), 3);
        c = c;  // self-assignment keeps the share
        EXPECT_EQ(a.UseCount(), 3);
    }
    EXPECT_EQ(deletions, 0);
    RefPtr<Counted> moved = std::move(a);
    // The move hands over the only share left after the inner block, so the next Release is the
    // last one and deletes.
    EXPECT_FALSE(a);
    moved.Release();
    EXPECT_FALSE(moved);
    EXPECT_EQ(deletions, 1);
    moved.Release();
    EXPECT_EQ(deletions, 1) << "releasing an empty handle does nothing";
}

TEST(RefPtr, AssignmentReleasesTheOldObjectAndNullObjectsAreValid)
{
    int deletions = 0;
    RefPtr<Counted> a(new Counted(&deletions));
    RefPtr<Counted> b(new Counted(&deletions));
    a = b;
    // The first object had no other holder, so assignment deletes it.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(b.UseCount(), 2);

    RefPtr<Counted> empty(nullptr);
    EXPECT_EQ(empty.UseCount(), 1);
    EXPECT_FALSE(empty);
    empty.Release();
    EXPECT_EQ(deletions, 1);
}

}  // namespace
