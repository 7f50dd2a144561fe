// Sprite batches: reserving, writing and the quads' rectangles in memory, then drawing
// from that memory on a real device, at most 16,384 quads a draw (the 256 x 256 picture covers the back buffer texel for
// texel, so picture pixels are screen pixels).
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "render/Light2D.h"
#include "render/View2D.h"
#include "support/DeviceRefusals.h"
#include "support/DrawStateRecorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Sprite batches are checked first as plain memory, then as pixels. The first test calls an object
// directly and reads back its counts, vertices and rectangles; the others play a slide, fill batch
// 1 through Write, draw it through DrawBatchAlone and probe the back buffer. Writing needs the
// order ReserveBatch, LockBatch, WriteQuad, UnlockBatch, because a quad is dropped while its batch
// is closed or when its index is at or past the count.
D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }

// A quad covering pixel (x, y) whichever way pixel centres lie, in `colour`.
ParticleQuad PixelQuad(int x, int y, D3DCOLOR colour)
{
    // The quarter-pixel shift makes the quad span x - 0.25 to x + 0.75. That holds one centre in
    // either convention, x or x + 0.5, and none of a neighbour's: for x = 30 the span 29.75 to
    // 30.75 has 30 and 30.5 but not 29.5 or 31.
    ParticleQuad quad{};
    BuildCornerQuad(quad, static_cast<float>(x) - 0.25f, static_cast<float>(y) - 0.25f, 0.0f, 1.0f, 1.0f);
    SetQuadColour(quad, colour);
    return quad;
}

// Whole-number edges fill the same pixels in either centre convention, since a centre on the left
// edge counts and one on the right edge does not: left 28 and side 4 fill columns 28 to 31.
ParticleQuad SquareQuad(int left, int top, int side, D3DCOLOR colour)
{
    ParticleQuad quad{};
    BuildCornerQuad(quad, static_cast<float>(left), static_cast<float>(top), 0.0f, static_cast<float>(side),
                    static_cast<float>(side));
    SetQuadColour(quad, colour);
    return quad;
}

TEST(ParticleBatchMemoryTest, ReservesWritesAndRectanglesFollowTheCountWhileMemoryOnlyGrows)
{
    DS_ParticlesObj object(std::make_unique<TestParticleGenerator>());
    ASSERT_EQ(object.BatchListSize(), 1) << "the generator sized its batches at once";
    // The count drops from 10 to 4 while the vertices of 10 quads, four each, stay. Index 4 then
    // lies inside the memory but outside the count, so the write at 4 below tests the count and
    // not the allocation.
    object.ReserveBatch(0, 10);
    object.ReserveBatch(0, 4);
    EXPECT_EQ(object.BatchCount(0), 4);
    EXPECT_EQ(object.BatchRectangles(0).size(), 4u);
    EXPECT_EQ(object.BatchVertices(0).size(), 40u) << "memory for 10 quads stays";

    const ParticleQuad quad = SquareQuad(10, 20, 5, 0xFFFFFFFF);
    object.WriteQuad(quad, 0, 0);
    EXPECT_EQ(object.BatchRectangles(0)[0].width, 0.0f) << "a batch not open is not written";
    EXPECT_FALSE(object.LockBatch(1));
    EXPECT_FALSE(object.LockBatch(-1));
    ASSERT_TRUE(object.LockBatch(0));
    object.WriteQuad(quad, 0, 4);   // at the count
    object.WriteQuad(quad, 0, -1);
    object.WriteQuad(quad, 1, 0);   // outside the list
    object.WriteQuad(quad, 0, 3);
    ParticleRecord particle(50, 60, 0);
    particle.channels[ParticleRecord::kAlpha] = 0.5f;
    particle.channels[ParticleRecord::kAngle] = 3.14159265f / 4;
    ColorAlphaPair white;
    object.WriteParticleQuad(white, particle, 0, 1, 8.0f, 1.0f);
    object.WriteRotatedParticleQuad(white, particle, 2, 8.0f, 8.0f, 1.0f);
    object.UnlockBatch(0);
    object.WriteQuad(quad, 0, 0);

    const auto& rects = object.BatchRectangles(0);
    EXPECT_EQ(rects[0].width, 0.0f) << "closed again";
    EXPECT_EQ(rects[3].x, 10.0f);
    EXPECT_EQ(rects[3].y, 20.0f);
    EXPECT_EQ(rects[3].width, 5.0f);
    // A particle's position is the centre of its quad, so x 50 with side 8 starts at 50 - 4 = 46.
    EXPECT_EQ(rects[1].x, 46.0f);
    EXPECT_EQ(rects[1].width, 8.0f);
    // Vertex 4 is the first of quad 1, as each quad takes four.
    EXPECT_EQ(object.BatchVertices(0)[4].colour >> 24, 128u) << "alpha 0.5 x 255 / 255 rounds to 128";
    EXPECT_NEAR(rects[2].width, 8.0f * 1.41421356f, 1e-3f) << "the box around a quad turned by 45 degrees";
    std::vector<ScreenRegion> regions;
    EXPECT_FALSE(object.AddScreenRegions(regions, nullptr));
    // There is one region for each quad of the count, quad 0 included, although both writes to it
    // were dropped and its width is still 0.
    EXPECT_EQ(regions.size(), 4u);

    // The count is clamped at both ends instead of the call being refused.
    object.ReserveBatch(0, -5);
    EXPECT_EQ(object.BatchCount(0), 0);
    object.ReserveBatch(0, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(object.BatchCount(0), static_cast<int32_t>(kMaxLiveElements));
}

class ParticleBatchTest : public ParticleSceneFixture {
protected:
    // A slide whose test generator has no particle; its object gets a second batch.
    DS_ParticlesObj& EmptySlide()
    {
        Play(PlainRecipe(BlackTexel), List(std::make_unique<TestParticleGenerator>()));
        // The object starts with batch 0 alone; the tests below write and draw batch 1, which
        // exists only after this call.
        Particles(0).ResizeBatches(2);
        return Particles(0);
    }
    // Batch b alone on a black target, without texture.
    PixelProbe DrawBatchAlone(int32_t b, int32_t first = 0, int32_t count = -1)
    {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(SUCCEEDED(device_->BeginScene()));
        device_->SetTexture(0, nullptr);
        // The defaults, first 0 and count -1, draw the whole batch up to its current count.
        Particles(0).DrawBatch(Light(), b, nullptr, first, count);
        device_->EndScene();
        return ProbeBackBuffer();
    }
    PixelProbe DrawBatchOne(int32_t first = 0, int32_t count = -1) { return DrawBatchAlone(1, first, count); }
    void Write(DS_ParticlesObj& object, int32_t count, const std::function<ParticleQuad(int32_t)>& quad)
    {
        // The reservation comes first because it sets the count that WriteQuad checks indices
        // against. A failed ASSERT leaves only this helper, and the calling test goes on.
        object.ReserveBatch(1, count);
        ASSERT_TRUE(object.LockBatch(1));
        for (int32_t i = 0; i < count; ++i) object.WriteQuad(quad(i), 1, i);
        object.UnlockBatch(1);
    }
};

TEST_F(ParticleBatchTest, WithoutATextureAQuadShowsItsVertexColour)
{
    DS_ParticlesObj& object = EmptySlide();
    Write(object, 1, [](int32_t) { return SquareQuad(100, 100, 40, 0xFF4080C0); });
    const PixelProbe probe = DrawBatchOne();
    EXPECT_TRUE(probe.Near(120, 120, {0x40, 0x80, 0xC0}));
    EXPECT_TRUE(probe.Near(60, 60, kBlack));
}

TEST_F(ParticleBatchTest, FortyThousandQuadsDrawEveryQuadInOrderOverThreeDraws)
{
    // Quads 0 .. 39998 cover one pixel each, row by row from (28, 28) in a 200-wide
    // grid, coloured by index; quad 39999 is a white square over the grid's first rows.
    constexpr int32_t kQuads = 40000, kColumns = 200, kLeft = 28;
    // Red and green together hold the index, so no two cells share a colour and a misplaced quad
    // shows. Quad 1000 has red 1000 % 256 = 232 and green 1000 / 256 = 3.
    const auto cellColour = [](int32_t i) -> D3DCOLOR {
        return 0xFF000040u | (uint32_t(i % 256) << 16) | (uint32_t(i / 256) << 8);
    };
    DS_ParticlesObj& object = EmptySlide();
    // The grid takes 200 rows, so it ends at pixel row 28 + 199 = 227, inside the 256-pixel
    // picture.
    Write(object, kQuads, [&](int32_t i) {
        if (i == kQuads - 1) return SquareQuad(kLeft, kLeft, 4, 0xFFFFFFFF);
        return PixelQuad(kLeft + i % kColumns, kLeft + i / kColumns, cellColour(i));
    });
    size_t drawCalls = 0;
    const PixelProbe probe = [&] {
        // The recorder lives only for this draw, and its count is copied out before it is
        // destroyed.
        const DrawStateRecorder draws(device_.Get());
        const PixelProbe drawn = DrawBatchOne();
        drawCalls = draws.Draws().size();
        return drawn;
    }();
    // 40,000 quads split into 16,384 + 16,384 + 7,232; four vertices for each of 16,384 quads make
    // 65,536, all that a 16-bit index can address.
    ASSERT_EQ(drawCalls, 3u) << "16-bit indices reach 16,384 quads a draw";
    int wrong = 0;
    // Stopping at five wrong quads keeps a failed draw from reporting thousands of lines.
    for (int32_t i = 0; i < kQuads - 1 && wrong < 5; ++i) {
        const int x = kLeft + i % kColumns, y = kLeft + i / kColumns;
        // The white square hides 16 cells, the first four columns of the first four rows. They
        // belong to the first draw and the square to the third, so white there proves the order
        // across draws.
        const bool underLast = x < kLeft + 4 && y < kLeft + 4;
        const D3DCOLOR c = underLast ? 0xFFFFFFFF : cellColour(i);
        const Rgba expected{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
        const auto within = probe.Near(x, y, expected, 0);
        if (!within) {
            ++wrong;
            ADD_FAILURE() << "quad " << i << (underLast ? " (under the last quad)" : "") << ": " << within.message();
        }
    }
    EXPECT_TRUE(probe.Near(kLeft + 1, kLeft + 1, {255, 255, 255}, 0)) << "the last quad, drawn after the first";
}

TEST_F(ParticleBatchTest, ACountThatFallsAndRisesDrawsItsQuadsAsLastWritten)
{
    DS_ParticlesObj& object = EmptySlide();
    // Square i starts at x 8 + 24 i and is 16 wide, so the probes at + 8 hit its middle: x 232 for
    // quad 9, x 88 for quad 3.
    const auto tenSquares = [](int32_t i) { return SquareQuad(8 + 24 * i, 100, 16, 0xFF00FF00); };
    Write(object, 10, tenSquares);
    EXPECT_TRUE(DrawBatchOne().Near(8 + 24 * 9 + 8, 108, kGreen));

    // Only quads 0 to 3 are rewritten, lower down and in red; quads 4 to 9 keep their green
    // vertices in memory.
    Write(object, 4, [](int32_t i) { return SquareQuad(8 + 24 * i, 160, 16, 0xFFFF0000); });
    PixelProbe probe = DrawBatchOne();
    EXPECT_TRUE(probe.Near(8 + 24 * 3 + 8, 168, kRed));
    EXPECT_TRUE(probe.Near(8 + 24 * 9 + 8, 108, kBlack)) << "quads past the count are not drawn";

    // Raising the count without writing brings quads 4 to 9 back, so the rise must not clear or
    // move the old vertices.
    object.ReserveBatch(1, 10);
    probe = DrawBatchOne();
    EXPECT_TRUE(probe.Near(8 + 24 * 9 + 8, 108, kGreen)) << "quad 9 as it was last written";
    EXPECT_TRUE(probe.Near(8 + 24 * 3 + 8, 168, kRed));

    probe = DrawBatchOne(2, 1);
    EXPECT_TRUE(probe.Near(8 + 24 * 2 + 8, 168, kRed)) << "a range draws its quads alone";
    EXPECT_TRUE(probe.Near(8 + 24 * 3 + 8, 168, kBlack));

    object.ReserveBatch(1, 0);
    probe = DrawBatchOne();
    EXPECT_TRUE(probe.Near(8 + 24 * 2 + 8, 168, kBlack)) << "a count of 0 draws none of the written quads";
    EXPECT_TRUE(probe.Near(8 + 24 * 9 + 8, 108, kBlack));
}

// Without a device (as after a failed reset) nothing is drawn, and the next draw with a
// device shows the batch as written.
TEST_F(ParticleBatchTest, WithoutADeviceNothingIsDrawnAndTheNextDrawShowsTheBatch)
{
    DS_ParticlesObj& object = EmptySlide();
    Write(object, 2, [](int32_t i) { return SquareQuad(40 + 100 * i, 40, 32, 0xFF00FF00); });
    IDirect3DDevice9* const device = g_device;
    // The target is still cleared through device_, so a black probe means that DrawBatch itself
    // drew nothing. The pointer is put back before the first expectation and the next draw.
    g_device = nullptr;
    const PixelProbe without = DrawBatchOne();
    g_device = device;
    EXPECT_TRUE(without.Near(56, 56, kBlack));
    const PixelProbe with = DrawBatchOne();
    EXPECT_TRUE(with.Near(56, 56, kGreen));
    EXPECT_TRUE(with.Near(156, 56, kGreen));
}

// Quads rewritten every frame are drawn from memory: no buffer is made or locked for
// them (locking one the device may still be drawing from waits for the frame so far),
// so a refused buffer lock cannot hide them and each frame shows its own writing.
TEST_F(ParticleBatchTest, ABatchRewrittenEveryFrameLocksNoBuffer)
{
    DS_ParticlesObj& object = EmptySlide();
    DeviceRefusals refusals(device_.Get());
    // Armed before the first write, so a buffer lock in either round would be refused and counted.
    refusals.RefuseNextBufferLock(1);
    const auto squares = [](D3DCOLOR colour) {
        // The inner lambda copies the colour because the outer parameter is gone by the time Write
        // calls it.
        return [colour](int32_t i) { return SquareQuad(40 + 100 * i, 40, 32, colour); };
    };
    Write(object, 2, squares(0xFF00FF00));
    EXPECT_TRUE(DrawBatchOne().Near(156, 56, kGreen));
    Write(object, 2, squares(0xFFFF0000));
    const PixelProbe next = DrawBatchOne();
    EXPECT_TRUE(next.Near(56, 56, kRed));
    EXPECT_TRUE(next.Near(156, 56, kRed));
    EXPECT_EQ(refusals.RefusedLocks(), 0) << "no buffer was locked";
}

TEST_F(ParticleBatchTest, ABatchWrittenOnceDrawsAgainAfterADeviceResetAndMovesWithItsWorld)
{
    DS_ParticlesObj& object = EmptySlide();
    Write(object, 2, [](int32_t i) { return SquareQuad(40 + 100 * i, 40, 32, 0xFF0000FF); });
    EXPECT_TRUE(DrawBatchOne().Near(56, 56, kBlue));
    // Direct3D 9 refuses a reset while default-pool resources are alive. Nothing is written after
    // it, so the next draw has to come from what the batch kept.
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    const PixelProbe probe = DrawBatchOne();
    EXPECT_TRUE(probe.Near(56, 56, kBlue));
    EXPECT_TRUE(probe.Near(156, 56, kBlue));

    D3DXMATRIX down;
    // The vertices stay as written; the world matrix alone takes the middle of quad 0 from y 56 to
    // 156.
    D3DXMatrixTranslation(&down, 0.0f, 100.0f, 0.0f);
    object.SetBatchWorld(1, down);
    const PixelProbe moved = DrawBatchOne();
    EXPECT_TRUE(moved.Near(56, 156, kBlue)) << "the batch's world moves its quads";
    EXPECT_TRUE(moved.Near(56, 56, kBlack));
}

}  // namespace
