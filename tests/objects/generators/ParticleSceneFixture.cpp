#include "ParticleSceneFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

D3DCOLOR DotTexel(UINT x, UINT y)
{
    const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float alpha = std::clamp((32.0f - r) / 20.0f, 0.0f, 1.0f);
    return (static_cast<D3DCOLOR>(alpha * 255.0f + 0.5f) << 24) | 0x00FFFFFFu;
}

D3DCOLOR QuadrantTexel(UINT x, UINT y)
{
    const bool right = x >= kParticlePictureSide / 2, bottom = y >= kParticlePictureSide / 2;
    if (!bottom) return right ? 0xFF00FF00 : 0xFFFF0000;
    return right ? 0xFFFFFF00 : 0xFF0000FF;
}

FileLinkKey ParticlePictureLink(int n)
{
    return {L"C:\\particles\\picture" + std::to_wstring(n) + L".png", 1767225600 + n};
}

EmbeddedImage ParticlePicture(const FileLinkKey& link, TexelFunction texel)
{
    EmbeddedImage image;
    image.link = link;
    image.frames.push_back({kParticlePictureSide, kParticlePictureSide, std::move(texel)});
    return image;
}
