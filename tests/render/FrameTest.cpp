// Frames: world matrices through parents, children and animators; copies of frames
// that own an animator.
#include "render/Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Direct3D matrices here act on row vectors, so the offset sits in the fourth row (_41, _42, _43)
// and the left factor of a product is applied first.
D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX Scaling(float s)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s, s, s);
    return m;
}

::testing::AssertionResult SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    // The tolerance is absolute, which suits the small values used here: the largest element in
    // these tests is 20, where neighbouring floats are about 2e-6 apart. The first element that
    // differs ends the comparison and is the one reported.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(a(r, c) - b(r, c)) > 1e-5f)
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << a(r, c) << " vs "
                                                     << b(r, c);
    return ::testing::AssertionSuccess();
}

// Writes world := local x a fixed matrix, records its calls and its own destruction.
struct RecordingAnimator : DS_AnimationBase {
    // Both pointers are borrowed and used until the destructor has run, so each test declares its
    // log and counter before the frames that own the animators.
    RecordingAnimator(std::string name, std::vector<std::string>* log, int* destroyed)
        : name(std::move(name)), log(log), destroyed(destroyed)
    {
    }
    ~RecordingAnimator() override { ++*destroyed; }
    void Animate(DS_Frame& frame) override
    {
        log->push_back(name);
        // The old world matrix is overwritten, not multiplied into. The parent's world is no
        // concern of the animator: UpdateWorld applies it afterwards.
        D3DXMatrixMultiply(&frame.world, &frame.local, &extra);
    }

    std::string name;
    std::vector<std::string>* log;
    int* destroyed;
    // Any factor but 1 would do: it makes an animated world differ from the plain world = local of
    // a frame without a controller.
    D3DXMATRIX extra = Scaling(2.0f);
};

TEST(Frame, StartsAsIdentityWithCullFlagOne)
{
    DS_Frame f;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(SameMatrix(f.world, identity));
    EXPECT_TRUE(SameMatrix(f.local, identity));
    EXPECT_EQ(f.cullFlag, 1);
    EXPECT_EQ(f.Controller(), nullptr);
    for (float b : f.bounds) EXPECT_EQ(b, 0.0f);
}

TEST(Frame, WorldFromLocalAndParent)
{
    DS_Frame f;
    f.local = Translation(1, 2, 3);
    f.UpdateWorld(nullptr);
    EXPECT_TRUE(SameMatrix(f.world, f.local)) << "no controller, no parent: world = local";

    const D3DXMATRIX parent = Scaling(3.0f);
    // This second call on the same frame must start from local again. Multiplying into the world
    // left by the first call would pass here too only because that world equals local. The order
    // matters: local x parent has (3, 6, 9) in its fourth row, parent x local would have (1, 2,
    // 3).
    f.UpdateWorld(&parent);
    D3DXMATRIX expected;
    D3DXMatrixMultiply(&expected, &f.local, &parent);
    EXPECT_TRUE(SameMatrix(f.world, expected)) << "world = local x parent";
}

TEST(Frame, ChildrenInInsertionOrderWithTheParentWorld)
{
    std::vector<std::string> log;
    int destroyed = 0;
    DS_Frame root, first, second;
    root.local = Translation(10, 0, 0);
    first.local = Translation(0, 1, 0);
    second.local = Translation(0, 0, 1);
    root.SetController(std::make_unique<RecordingAnimator>("root", &log, &destroyed));
    first.SetController(std::make_unique<RecordingAnimator>("first", &log, &destroyed));
    second.SetController(std::make_unique<RecordingAnimator>("second", &log, &destroyed));
    root.children = {&first, &second};

    root.UpdateWorld(nullptr);
    // The root has to come first, because each child's world is built from the root world of this
    // same call.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "first", "second"}));

    const D3DXMATRIX twice = Scaling(2.0f);
    D3DXMATRIX rootWorld, expected;
    D3DXMatrixMultiply(&rootWorld, &root.local, &twice);
    EXPECT_TRUE(SameMatrix(root.world, rootWorld)) << "the animator writes the world matrix";
    D3DXMatrixMultiply(&expected, &second.local, &twice);
    // In numbers: the animated child has scale 2 and fourth row (0, 0, 2), the root world scale 2
    // and (20, 0, 0), so the result has scale 4 and (20, 0, 4). D3DXMatrixMultiply accepts its
    // output as an input.
    D3DXMatrixMultiply(&expected, &expected, &rootWorld);
    EXPECT_TRUE(SameMatrix(second.world, expected)) << "child world = animated child x parent world";
}

TEST(Frame, CopiesNeverShareTheAnimator)
{
    std::vector<std::string> log;
    int destroyed = 0;
    {
        DS_Frame source;
        source.local = Translation(5, 0, 0);
        source.bounds[0] = 7.0f;
        source.cullFlag = 0;
        DS_Frame child;
        source.children = {&child};
        source.SetController(std::make_unique<RecordingAnimator>("source", &log, &destroyed));

        DS_Frame copy(source);
        EXPECT_EQ(copy.Controller(), nullptr) << "the animator has one owner";
        EXPECT_EQ(copy.bounds[0], 7.0f);
        EXPECT_EQ(copy.cullFlag, 0);
        EXPECT_EQ(copy.children, source.children) << "the child pointers are copied";
        // The update also reaches the child that both frames point to. It has no animator, so the
        // log stays empty unless the copy had kept the source's one.
        copy.UpdateWorld(nullptr);
        EXPECT_TRUE(SameMatrix(copy.world, copy.local)) << "without an animator world = local";
        EXPECT_TRUE(log.empty());

        // Assigning over a frame that owns an animator deletes that animator once.
        DS_Frame target;
        target.SetController(std::make_unique<RecordingAnimator>("target", &log, &destroyed));
        target = source;
        // Checked inside the block, so the deletion is tied to the assignment and not to target's
        // destructor.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(target.Controller(), nullptr);
        // target has no animator by now, so this step covers the frame's own data only.
        target = target;
        EXPECT_TRUE(SameMatrix(target.local, source.local)) << "self-assignment keeps the frame";

        source.UpdateWorld(nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"source"})) << "the source keeps its animator";
    }
    // The block has ended and destroyed every frame in it: one deletion came from the assignment
    // to target, the other from source's destructor. The copies add none.
    EXPECT_EQ(destroyed, 2) << "each animator deleted exactly once";
}

}  // namespace
