/*
 * Steps sprites, writes them as textured quads and draws them for three kinds of run-time object.
 * Each object owns a cloned controller and a geometry that refers to it; binding the sprite count
 * in the constructor makes sprites and buffers at once. Update moves the controller's clock, lets
 * the controller change its sprites and writes the vertices, which Render then hands to the
 * context. Clock, mirrors, blend mode and counts live in the controller and are read as they stand
 * each frame.
 */
#include "objects/sprites/SpriteObjects.h"

#include "common/NumericGuards.h"
#include "render/BufferLock.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "render/QuadHelpers.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The four corners of a sprite's quad in vertex order: P + H, P, P + W + H, P + W.
void QuadCorners(const SpriteState& sprite, D3DXVECTOR3 corners[4])
{
    // The extents are halves, hence the doubling. P = (10, 20), half sizes 5 and 3 and unrotated
    // axes give (10, 26), (10, 20), (20, 26), (20, 20).
    const D3DXVECTOR3 p = sprite.CornerPoint();
    const D3DXVECTOR3 w = 2.0f * sprite.halfWidth * sprite.rightAxis;
    const D3DXVECTOR3 h = 2.0f * sprite.halfHeight * sprite.upAxis;
    corners[0] = p + h;
    corners[1] = p;
    corners[2] = p + w + h;
    corners[3] = p + w;
}

constexpr uint32_t kGlowTargetSide = 512;

void SwapWhen(int flag, float pair[2])
{
    if (flag != 0) std::swap(pair[0], pair[1]);
}

}  // namespace

// [geometry] -----------------------------------------------------------------

ParticleGeomArray::ParticleGeomArray(DS_BaseSpriteProp& owner)
    : owner_(owner), budgetShare_(sizeof(SpriteState) + sizeof(std::unique_ptr<SpriteState>) + kBudgetQuadBytes)
{
}

ParticleGeomArray::~ParticleGeomArray() = default;

void ParticleGeomArray::BindSpriteCount(MediaParamT<unsigned int>& count)
{
    bindings_.SetTarget(this, false);
    bindings_.Bind(count, &ParticleGeomArray::SetSpriteCount);
}

void ParticleGeomArray::SetSpriteCount(unsigned int n)
{
    // A count of 0 leaves the earlier buffers and sprites in place, so code that draws must apply
    // its own count.
    if (n == 0) return;
    CreateQuadBuffers(g_device, *this, std::min(n, kMaxQuadsPerBuffer));
    // The list only grows; past the show's budget it stops as at its own cap.
    const size_t live = budgetShare_.HoldUpTo(owner_.budget, std::max<size_t>(sprites_.size(), std::min(n, kMaxLiveElements)));
    while (sprites_.size() < live) {
        auto sprite = std::make_unique<SpriteState>();
        sprite->Init(owner_);
        sprite->InitAlphaPulse(owner_);
        sprites_.push_back(std::move(sprite));
        // Runs last, so a controller's own start values win over those of Init and InitAlphaPulse.
        owner_.InitParticle(*sprites_.back());
    }
}

void ParticleGeomArray::Restart()
{
    // The sheet switch time is not touched here; StepSheet notices that the clock went back and
    // corrects it.
    owner_.Restart();
    for (const auto& sprite : sprites_) sprite->ResetTimers();
}

void ParticleGeomArray::UpdateSprites(double t)
{
    // The clock moves first because UpdateParticle reads the frame step computed here.
    owner_.AdvanceTime(t);
    owner_.animationSpeed.Update(t);
    for (const auto& sprite : sprites_) owner_.UpdateParticle(*sprite);
}

void ParticleGeomArray::StepSheet()
{
    const double clock = owner_.Clock();
    // Measured on the controller's clock, so the view speed scales the sheet too: 25 frames per
    // second is an interval of 0.04, reached in 0.04 s at speed 50 and in 0.02 s at speed 100.
    const double interval = SafeDiv(1.0, owner_.framesPerSecond, std::numeric_limits<double>::infinity());
    if (interval < clock - sheetSwitchTime_) {
        sheetFrame_ = owner_.NextFrame(sheetFrame_);
        // The switch time becomes the clock itself, not the old time plus the interval, so a long
        // frame advances the sheet once and the excess is dropped.
        sheetSwitchTime_ = clock;
    } else if (sheetSwitchTime_ > clock) {
        sheetSwitchTime_ = 0.0;
    }
}

void ParticleGeomArray::TextureCoordinates(const SpriteState& sprite, float u[2], float v[2]) const
{
    v[0] = sprite.vPair[0];
    v[1] = sprite.vPair[1];
    SwapWhen(owner_.verticalMirror.value, v);
    if (owner_.sheetFlag) {
        const auto frames = static_cast<float>(owner_.SheetFrames());
        // One sheet frame serves all the sprites. Frame 1 of 4 takes u from 0.25 to 0.5.
        u[0] = static_cast<float>(sheetFrame_) / frames;
        u[1] = static_cast<float>(sheetFrame_ + 1) / frames;
    } else {
        u[0] = sprite.uPair[0];
        u[1] = sprite.uPair[1];
    }
    // Swapped after the band is chosen, so the picture flips inside its own frame: (0.25, 0.5)
    // becomes (0.5, 0.25) and no neighbouring frame shows.
    SwapWhen(owner_.horizontalMirror.value, u);
}

void ParticleGeomArray::FillVertices()
{
    if (!vertexBuffer || QuadCount() != owner_.DrawnSpriteCount()) return;
    if (owner_.sheetFlag) StepSheet();
    // The show's budget can leave the list shorter than the buffer: 1000 quads with 600 sprites
    // writes 600.
    const uint32_t count = std::min<uint32_t>(QuadCount(), static_cast<uint32_t>(sprites_.size()));
    ScopedVertexLock lock(vertexBuffer.Get(), &lockedVertices);
    auto* quads = lock.Records<DX_V::PCT>(size_t{count} * 4);
    if (!quads) return;
    for (uint32_t i = 0; i < count; ++i) {
        const SpriteState& sprite = *sprites_[i];
        DX_V::PCT* quad = quads + size_t{i} * 4;
        D3DXVECTOR3 corners[4];
        QuadCorners(sprite, corners);
        WriteQuadCornersPCT(quad, corners);
        const D3DCOLOR colour = owner_.GetParticleColour(sprite.colour);
        for (int k = 0; k < 4; ++k) quad[k].colour = colour;
        float u[2], v[2];
        TextureCoordinates(sprite, u, v);
        SetSpriteUV(i, u, v);
    }
}

void ParticleGeomArray::SetSpriteUV(uint32_t index, const float u[2], const float v[2])
{
    if (!lockedVertices || index >= QuadCount()) return;
    DX_V::PCT* quad = static_cast<DX_V::PCT*>(lockedVertices) + size_t{index} * 4;
    // Same corner order as QuadCorners, so v[1] belongs to the corners that include H. Changing
    // one order without the other would twist the image.
    const float uv[4][2] = {{u[0], v[1]}, {u[0], v[0]}, {u[1], v[1]}, {u[1], v[0]}};
    WriteQuadUVPCT(quad, uv);
}

// [sprite array] -------------------------------------------------------------

DS_SpriteArrayObj::DS_SpriteArrayObj(std::unique_ptr<DS_BaseSpriteProp> clone)
    : DS_ABObj(std::move(clone)),
      controller_(static_cast<DS_BaseSpriteProp&>(Constructor())),
      geometry_(controller_)
{
    // Without a manager the object still gets its sprites and buffers, only no textures.
    if (g_docResManager) {
        const bool package = controller_.packageFlag == 1;
        geometry_.SetImages(package ? g_docResManager->GetModuleImageSet(controller_.firstImage)
                                    : g_docResManager->GetImageSet(controller_.firstImage));
    }
    geometry_.BindSpriteCount(controller_.spriteCount);
    // Taken once, so a second image with several frames stays on the one current at this moment.
    if (g_docResManager && !controller_.secondImage.GetPath().empty())
        secondImage_.Share(g_docResManager->GetImageSet(controller_.secondImage).CurrentFrame());
}

DS_SpriteArrayObj::~DS_SpriteArrayObj() = default;

void DS_SpriteArrayObj::Render(DS_2D_Light* context)
{
    if (!context) return;
    SpriteArrayDraw draw;
    draw.sprites = &geometry_;
    draw.frame = geometry_.CurrentTexture();
    draw.secondImage = secondImage_.Get();
    draw.blendMode = controller_.blendMode.value;
    // The smallest of three limits wins: 100 active, 80 drawable and 60 existing sprites draw 60.
    draw.count = std::min({controller_.GetActiveCount(), controller_.DrawnSpriteCount(),
                           static_cast<uint32_t>(geometry_.Sprites().size())});
    context->DrawSpriteArray(draw);
}

void DS_SpriteArrayObj::RecomputeLayout() { controller_.UpdatePixelRect(); }

bool DS_SpriteArrayObj::HitTest(int x, int y)
{
    return controller_.HitTest(static_cast<float>(x), static_cast<float>(y));
}

void DS_SpriteArrayObj::Restart() { geometry_.Restart(); }

bool DS_SpriteArrayObj::AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion*)
{
    for (const auto& sprite : geometry_.Sprites()) {
        D3DXVECTOR3 c[4];
        QuadCorners(*sprite, c);
        // A sprite's axes may be turned, so any corner can be the outermost one and all four are
        // compared.
        const float minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        const float minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        regions.push_back({minX, minY, maxX - minX, maxY - minY});
    }
    return false;
}

void DS_SpriteArrayObj::Update(double objectTime)
{
    geometry_.UpdateSprites(objectTime);
    // Step is called outside the condition below so that the image keeps animating even when every
    // frame is refilled. Its clock was moved by UpdateSprites just before.
    const bool changed = geometry_.Step(controller_.animationSpeed.AccumulatedTime());
    if (controller_.frameChangeRefill.value == 0 || changed) geometry_.FillVertices();
}

ComHolder<IDirect3DTexture9> DS_SpriteArrayObj::GetSecondImage() const
{
    ComHolder<IDirect3DTexture9> image;
    image.Share(secondImage_.Get());
    return image;
}

// [glowing] ------------------------------------------------------------------

DS_GlowingObj::DS_GlowingObj(std::unique_ptr<DS_GlowEffectCtrl> clone)
    : DS_ABObj(std::move(clone)),
      controller_(static_cast<DS_GlowEffectCtrl&>(Constructor())),
      geometry_(controller_),
      key_(TextureKey::Fresh())
{
    geometry_.BindSpriteCount(controller_.spriteCount);
    controller_.CreateDeviceResources();
    // With no manager the target stays null, GlowReady answers false and Render draws the sprites
    // without a halo.
    if (!g_docResManager) return;
    target_ = g_docResManager->GetRenderTarget(key_);
    if (target_) target_->Create(g_device, kGlowTargetSide, kGlowTargetSide);
}

DS_GlowingObj::~DS_GlowingObj() = default;

bool DS_GlowingObj::GlowReady() const
{
    // Asked anew each time because the target loses its textures while the device is lost, though
    // the pointer stays.
    return enabled_ && controller_.Effect() && target_ && target_->HasTextures() && controller_.GlowTextureA();
}

void DS_GlowingObj::Restart() { geometry_.Restart(); }

void DS_GlowingObj::Update(double objectTime)
{
    controller_.PreUpdate();
    geometry_.UpdateSprites(objectTime);
    geometry_.FillVertices();
}

void DS_GlowingObj::Render(DS_2D_Light* context)
{
    ID3DXEffect* effect = controller_.Effect();
    if (!context || !effect) return;
    if (GlowReady()) DrawHalo(*context, effect);
    DrawSprites(*context, effect);
}

void DS_GlowingObj::DrawHalo(DS_2D_Light& context, ID3DXEffect* effect)
{
    effect->SetTexture("Texture1", controller_.GlowTextureA());
    effect->SetTechnique("Blend_Max");
    {
        // The inner block ends both guards before the halo is laid over the scene, since that pass
        // reads the glow target as a texture and it must no longer be the one drawn into.
        DS_2D_Light::TargetScopeGuard targetGuard(g_device);
        DS_2D_Light::ViewScopeGuard viewGuard(context);
        if (target_->Begin(g_device)) {
            context.PushTargetSize(*target_, kPlacementWholeTarget);
            // Without the clear, the previous frame's halo would remain under this one.
            g_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
            context.DrawSpritesFX(geometry_, effect);
            target_->End(g_device);
            context.PopTargetSize();
        }
    }
    const auto tint = static_cast<uint32_t>(controller_.glowColour.value);
    const float visibility = controller_.TimeLine().GetVisibility();
    // The low byte comes first: 0x00336699 gives 0.6, 0.4, 0.2. The fourth value makes the halo
    // fade with the object's visibility.
    const float blendColour[4] = {static_cast<float>(tint & 0xFFu) / 255.0f,
                                  static_cast<float>((tint >> 8) & 0xFFu) / 255.0f,
                                  static_cast<float>((tint >> 16) & 0xFFu) / 255.0f,
                                  visibility * controller_.intensity.Result()};
    // Any blend mode other than 1, including 0, takes the normal technique.
    effect->SetTechnique(controller_.blendMode.value == 1 ? "Blend_Screen" : "Blend_Normal");
    SetEffectFloats(effect, "BlendColor", blendColour, 4);
    // Replaces glow texture A, which the sprite pass above left in this parameter.
    effect->SetTexture("Texture1", context.GetSceneTexture());
    effect->SetTexture("Texture2", target_->Current());
    context.DrawWholeTargetFX(effect);
}

void DS_GlowingObj::DrawSprites(DS_2D_Light& context, ID3DXEffect* effect)
{
    // Without glow texture B the pass would paint vertex-colour squares.
    if (!controller_.GlowTextureB()) return;
    effect->SetTechnique("Common");
    effect->SetTexture("Texture1", controller_.GlowTextureB());
    context.DrawSpritesFX(geometry_, effect);
}

// [effect sprite] ------------------------------------------------------------

DS_FXObj::DS_FXObj(std::unique_ptr<DS_StatBaseFXCtrl> clone)
    : DS_ABObj(std::move(clone)), controller_(static_cast<DS_StatBaseFXCtrl&>(Constructor())), geometry_(controller_)
{
    geometry_.BindSpriteCount(controller_.spriteCount);
    controller_.CreateDeviceResources();
}

DS_FXObj::~DS_FXObj() = default;

void DS_FXObj::Update(double objectTime)
{
    geometry_.UpdateSprites(objectTime);
    // Refilled every frame; the controller's frame-change refill setting is not consulted here.
    geometry_.FillVertices();
}

void DS_FXObj::Render(DS_2D_Light* context)
{
    if (!context) return;
    if (controller_.SetEffectParams(*context, geometry_)) context->DrawSpritesFX(geometry_, controller_.Effect());
}
