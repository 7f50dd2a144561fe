/*
 * Supplies sprite tests with a quadrant picture computed texel by texel, a file link whose path
 * and stamp both change with the number, and the one-frame image joining a link to a picture.
 */
#include "SpriteSceneFixture.h"

#include <string>

D3DCOLOR QuadrantTexel(UINT x, UINT y)
{
    const bool right = x >= kSpritePictureSide / 2, bottom = y >= kSpritePictureSide / 2;
    if (!bottom) return right ? 0xFF00FF00 : 0xFFFF0000;
    return right ? 0xFFFFFF00 : 0xFF0000FF;
}

FileLinkKey SpritePictureLink(int n)
{
    return {L"C:\\sprites\\picture" + std::to_wstring(n) + L".png", 1767225600 + n};
}

EmbeddedImage SpritePicture(const FileLinkKey& link, TexelFunction texel, UINT width, UINT height)
{
    EmbeddedImage image;
    image.link = link;
    image.frames.push_back({width, height, std::move(texel)});
    return image;
}
