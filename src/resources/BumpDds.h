// Bump maps as DDS files: the reader and the writer of one-level D3DFMT_V8U8 pictures
// (DDPF_BUMPDUDV, 16 bits, U in the low byte, V in the high byte), the one bump format
// documents carry. Wine's D3DX neither loads nor saves these, so the player parses
// them itself; real D3DX loads the same files alike.
//
// Reading goes through the bounded reader: the magic "DDS ", header size 124, pixel
// format size 32 with the bump flag, 16 bits and masks 0x00FF / 0xFF00, width and
// height from 1 to the device's maximum texture size, and width x height x 2 bytes
// (in 64 bits) within what follows the header. Anything else decodes to nothing.
#pragma once

#include "resources/TextureLoading.h"

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A managed one-level V8U8 texture holding the file's texels, and the image
// information (size, format V8U8, one level, DDS). A failed load otherwise
// (TextureLoad's result a failure, no texture, zero information).
TextureLoad DecodeBumpDds(IDirect3DDevice9* device, const void* bytes, size_t size);

// Level 0 of a V8U8 texture as such a DDS file; empty for another format, no texture
// or a failed lock.
std::vector<uint8_t> EncodeBumpDds(IDirect3DTexture9* texture);
