// The resource manager's device objects: compiled effects by link, render-target pairs
// and texture slots by key, and a real device reset with the manager's targets alive.
#include "DocResTestSupport.h"

namespace {

// Exercises what the manager builds on the device: effects from embedded bytes or a module's
// resource, render-target pairs, and texture slots. Effects are found by file link, the other two
// by texture key, and asking again gives the same object. The tests follow ownership through COM
// reference counts and prove an effect usable by drawing with it. Around a device reset the order
// is fixed: OnLostDevice, then Reset, then OnResetDevice.
const std::wstring kEffectPath = L"C:\\fx\\minimal.fxo";

// The fields must stay in the order that kClipFVF declares, position and then one texture
// coordinate pair, because the device reads the array by that format.
struct ClipVertex {
    float x, y, z;
    float u, v;
};
constexpr DWORD kClipFVF = D3DFVF_XYZ | D3DFVF_TEX1;

class DocResDeviceTest : public ManagerFixture {
protected:
    // A manager whose document embeds `bytes` as the effect of kEffectPath.
    void EmbedEffect(const std::vector<uint8_t>& bytes)
    {
        ByteBuilder b;
        // The body holds no image frames and no durations, one linked file with stamp 1, and no
        // masks. A link finds the bytes only with the same path and the same stamp.
        NamedEntry(b.I32(0).I32(0).I32(1), kEffectPath, 1, {bytes}).I32(0);
        ReadBody(b.bytes, 3);
    }

    // Draws the whole viewport through the minimal effect: its texture times its tint.
    void DrawThroughEffect(ID3DXEffect* effect, IDirect3DTexture9* texture, const D3DXVECTOR4& tint)
    {
        // The corners are already in clip space. Clip y points up while texture v points down, so
        // y = -1 goes with v = 1.
        const ClipVertex quad[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // A failed ASSERT leaves only this helper; the calling test goes on to its probe.
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        // Parameters are set before BeginPass, which hands them to the device. Changes made inside
        // a pass would need CommitChanges.
        effect->SetTexture("Tex", texture);
        effect->SetVector("Tint", &tint);
        device_->SetFVF(kClipFVF);
        UINT passes = 0;
        ASSERT_TRUE(SUCCEEDED(effect->Begin(&passes, 0)));
        ASSERT_EQ(passes, 1u);
        effect->BeginPass(0);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex));
        effect->EndPass();
        effect->End();
        device_->EndScene();
    }

    HRESULT ResetDevice()
    {
        ComHolder<IDirect3DSwapChain9> chain;
        if (FAILED(device_->GetSwapChain(0, chain.Receive()))) return E_FAIL;
        D3DPRESENT_PARAMETERS pp{};
        chain->GetPresentParameters(&pp);
        // The swap chain was only needed for its parameters. Its reference is given up before
        // Reset so that none is outstanding.
        chain.Reset();
        return device_->Reset(&pp);
    }

    // AddRef and Release leave the count as it was, and the value Release returns is the count
    // with the existing references only.
    static ULONG RefCount(IUnknown* object)
    {
        object->AddRef();
        return object->Release();
    }
};

TEST_F(DocResDeviceTest, AnEmbeddedEffectIsMadeOnceAndDraws)
{
    EmbedEffect(ReadDataFile(L"minimal.fxo"));
    const DS_HLSLEffectFile link(FileLinkKey{kEffectPath, 1});
    const ComHolder<ID3DXEffect> first = manager_->GetEffect(link);
    ASSERT_TRUE(first);
    // This count includes the reference in `first`, so a second call may add exactly one.
    const ULONG held = RefCount(first.Get());
    {
        const ComHolder<ID3DXEffect> second = manager_->GetEffect(link);
        EXPECT_EQ(second.Get(), first.Get()) << "one effect per link";
        EXPECT_EQ(RefCount(first.Get()), held + 1) << "one reference per call";
    }
    ComHolder<IDirect3DTexture9> white = SolidTexture(0xFFFFFFFF);
    DrawThroughEffect(first.Get(), white.Get(), D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, {255, 0, 0}));
}

TEST_F(DocResDeviceTest, AnEffectNotEmbeddedComesFromItsModulesRcdataOnce)
{
    const DS_HLSLEffectFile link(3, TestModulePath());
    EXPECT_TRUE(manager_->GetEffect(link));
    // The bytes found in the module are kept under the link's key, at the full size of the file.
    EXPECT_EQ(Tables().rawData.at(link.Key()).front().Size(), ReadDataFile(L"minimal.fxo").size());

    // No module, and the program has no such RT_RCDATA resource: null, asked once.
    const DS_HLSLEffectFile missing(3, L"no_such_module.dll");
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(manager_->GetEffect(missing));
    // The empty answer is stored too, as one record of size 0. The second request finds it and
    // does not add another.
    ASSERT_EQ(Tables().rawData.at(missing.Key()).size(), 1u);
    EXPECT_EQ(Tables().rawData.at(missing.Key()).front().Size(), 0u);
}

TEST_F(DocResDeviceTest, GarbageEffectBytesGiveNullAndAreTriedAgain)
{
    EmbedEffect(TextBytes("not an effect at all"));
    const DS_HLSLEffectFile link(FileLinkKey{kEffectPath, 1});
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(manager_->GetEffect(link));
    // Retrying the effect must not append the raw bytes a second time.
    EXPECT_EQ(Tables().rawData.at(link.Key()).size(), 1u);
    EXPECT_EQ(Tables().effects.count(link.Key()), 1u) << "an empty slot, retried at the next request";
}

TEST_F(DocResDeviceTest, RenderTargetsAndTextureSlotsByKey)
{
    const TextureKey glow = TextureKey::Fresh(L"glow"), mask = TextureKey::Fresh(L"mask");
    ASSERT_NE(std::memcmp(&glow.guid, &mask.guid, sizeof(GUID)), 0) << "fresh keys differ";
    RenderTargetPair* pair = manager_->GetRenderTarget(glow);
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->HasTextures());
    // A key without a texture gets a pair of the default size, 512 x 512.
    EXPECT_EQ(pair->Width(), 512u);
    EXPECT_EQ(pair->Height(), 512u);
    EXPECT_EQ(manager_->GetRenderTarget(glow), pair);
    EXPECT_NE(manager_->GetRenderTarget(mask), pair);

    // The slot keeps its own reference; storing another releases the previous one.
    ComHolder<IDirect3DTexture9> red = SolidTexture(0xFFFF0000), green = SolidTexture(0xFF00FF00);
    const ULONG alone = RefCount(red.Get());
    const TextureKey text = TextureKey::Fresh(L"text");
    // The slot is handed out by reference, so assigning to it changes what the manager holds.
    manager_->TextureSlot(text) = red;
    EXPECT_EQ(RefCount(red.Get()), alone + 1);
    manager_->TextureSlot(text) = green;
    EXPECT_EQ(RefCount(red.Get()), alone);
    EXPECT_EQ(manager_->TextureSlot(text).Get(), green.Get());

    // A pair made under a key with a texture starts from a copy of it.
    RenderTargetPair* fromText = manager_->GetRenderTarget(text);
    ASSERT_TRUE(fromText->HasTextures());
    ComHolder<IDirect3DSurface9> level;
    ASSERT_TRUE(SUCCEEDED(fromText->Current()->GetSurfaceLevel(0, level.Receive())));
    EXPECT_TRUE(ProbeSurface(level.Get()).Near(256, 256, {0, 255, 0}));
}

// Reset fails while a default-pool target lives; the manager releases its targets in
// OnLostDevice and makes them again, at their own size, in OnResetDevice.
TEST_F(DocResDeviceTest, TheManagersTargetsSurviveARealReset)
{
    EmbedEffect(ReadDataFile(L"minimal.fxo"));
    const DS_HLSLEffectFile link(FileLinkKey{kEffectPath, 1});
    ComHolder<ID3DXEffect> effect = manager_->GetEffect(link);
    ASSERT_TRUE(effect);
    // The pair pointers are kept across the reset: the manager empties and refills the same
    // objects.
    RenderTargetPair* glow = manager_->GetRenderTarget(TextureKey::Fresh());
    RenderTargetPair* sized = manager_->GetRenderTarget(TextureKey::Fresh());
    // A size other than the default shows that OnResetDevice restores each pair's own size and
    // does not fall back to 512 x 512.
    ASSERT_TRUE(sized->Create(device_.Get(), 64, 32));

    // After a failed Reset the device takes no drawing until a Reset succeeds, so the steps below
    // must all be carried out.
    EXPECT_TRUE(FAILED(ResetDevice())) << "a live default-pool target makes Reset fail";
    manager_->OnLostDevice();
    EXPECT_FALSE(glow->HasTextures());
    ASSERT_TRUE(SUCCEEDED(ResetDevice()));
    manager_->OnResetDevice();
    EXPECT_TRUE(glow->HasTextures());
    EXPECT_EQ(glow->Width(), 512u);
    ASSERT_TRUE(sized->HasTextures());
    EXPECT_EQ(sized->Width(), 64u);
    EXPECT_EQ(sized->Height(), 32u);

    ComHolder<IDirect3DTexture9> white = SolidTexture(0xFFFFFFFF);
    DrawThroughEffect(effect.Get(), white.Get(), D3DXVECTOR4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, {0, 0, 255})) << "the effect draws after the reset";

    manager_->OnLostDevice();
    manager_->OnLostDevice();  // twice is harmless
    EXPECT_TRUE(SUCCEEDED(ResetDevice()));
}

}  // namespace
