/*
 * Records a picture's size with its texture or alone; both paths end in SetSize, so aspect stays
 * matched to width and height.
 */
#include "resources/ImageTexture.h"

#include "common/NumericGuards.h"

void ImageTexture::Set(const D3DXIMAGE_INFO& info, IDirect3DTexture9* newTexture)
{
    texture.Share(newTexture);
    SetSize(info.Width, info.Height);
}

void ImageTexture::SetSize(uint32_t newWidth, uint32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    aspect = static_cast<float>(SafeAspect(static_cast<float>(width), static_cast<float>(height)));
}
