/*
 * Converts between DDS file bytes and a one-level V8U8 texture. DecodeBumpDds reads the magic and
 * header through a bounded buffer, has IsBumpHeader test them against the format and the device's
 * limits, and only then creates the texture and lets FillLevel copy the texels in. EncodeBumpDds
 * builds the same layout in the other direction, using the same constants the reader tests for.
 */
#include "resources/BumpDds.h"

#include "stream/ResourceBuffer.h"

#include <cstring>

namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kBumpDuDv = 0x80000;  // DDPF_BUMPDUDV
constexpr uint32_t kBitsPerTexel = 16;
constexpr uint32_t kUMask = 0x00FF, kVMask = 0xFF00;
constexpr uint32_t kBytesPerTexel = 2;
// DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT
constexpr uint32_t kHeaderFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;
constexpr uint32_t kCapsTexture = 0x1000;

// The header fields after the magic, as stored (little-endian uint32 each).
struct DdsHeader {
    // Seven fields, eleven reserved, eight for the pixel format and five at the end make 31 values
    // of 4 bytes, 124 in all. The struct is read and written as raw bytes, so its field order is
    // the file layout.
    uint32_t size, flags, height, width, pitch, depth, mipCount, reserved[11];
    uint32_t formatSize, formatFlags, fourCC, bitCount, uMask, vMask, bMask, aMask;
    uint32_t caps, caps2, caps3, caps4, reserved2;
};
static_assert(sizeof(DdsHeader) == kHeaderSize);

// Further format flags may be set beside the bump flag, while bit count and masks must match
// exactly. pitch, mipCount and caps are not consulted: rows are taken as width * 2 bytes, tightly
// packed.
bool IsBumpHeader(const DdsHeader& h, const D3DCAPS9& caps)
{
    return h.size == kHeaderSize && h.formatSize == kPixelFormatSize && (h.formatFlags & kBumpDuDv) &&
           h.bitCount == kBitsPerTexel && h.uMask == kUMask && h.vMask == kVMask && h.width >= 1 &&
           h.height >= 1 && h.width <= caps.MaxTextureWidth && h.height <= caps.MaxTextureHeight;
}

// Copies `rowBytes` per row from `texels` into level 0 of `texture`.
bool FillLevel(IDirect3DTexture9* texture, const uint8_t* texels, uint32_t rowBytes, uint32_t rows)
{
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return false;
    // A locked row can be longer than its texels, so rows are copied singly: a width of 3 has 6
    // bytes per row in the file, but the texture's pitch may be 8.
    if (locked.pBits)
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch, texels + size_t{y} * rowBytes,
                        rowBytes);
    texture->UnlockRect(0);
    return locked.pBits != nullptr;
}

}  // namespace

TextureLoad DecodeBumpDds(IDirect3DDevice9* device, const void* bytes, size_t size)
{
    TextureLoad load;
    D3DCAPS9 caps{};
    if (!device || !bytes || FAILED(device->GetDeviceCaps(&caps))) return load;
    ResourceBuffer buffer(bytes, size);
    uint32_t magic = 0;
    DdsHeader header{};
    if (!buffer.ReadValue(magic) || magic != kMagic || !buffer.ReadValue(header) || !IsBumpHeader(header, caps))
        return load;
    const uint64_t rowBytes = uint64_t{header.width} * kBytesPerTexel;
    if (!buffer.Reserve(rowBytes * header.height)) return load;
    // Past the 4-byte magic and the 124-byte header, this is offset 128.
    const uint8_t* texels = static_cast<const uint8_t*>(bytes) + (size - buffer.Remaining());

    if (FAILED(device->CreateTexture(header.width, header.height, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED,
                                     load.texture.Receive(), nullptr)) ||
        !FillLevel(load.texture.Get(), texels, static_cast<uint32_t>(rowBytes), header.height)) {
        // A texture created but not filled is dropped, so a failed load carries none; result
        // becomes S_OK only after the copy succeeds.
        load.texture.Reset();
        return load;
    }
    load.result = S_OK;
    load.info.Width = header.width;
    load.info.Height = header.height;
    load.info.Depth = 1;
    load.info.MipLevels = 1;
    load.info.Format = D3DFMT_V8U8;
    load.info.ResourceType = D3DRTYPE_TEXTURE;
    load.info.ImageFileFormat = D3DXIFF_DDS;
    return load;
}

std::vector<uint8_t> EncodeBumpDds(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_V8U8) return {};
    DdsHeader header{};
    header.size = kHeaderSize;
    header.flags = kHeaderFlags;
    header.height = desc.Height;
    header.width = desc.Width;
    header.pitch = desc.Width * kBytesPerTexel;
    header.mipCount = 1;
    header.formatSize = kPixelFormatSize;
    header.formatFlags = kBumpDuDv;
    header.bitCount = kBitsPerTexel;
    header.uMask = kUMask;
    header.vMask = kVMask;
    header.caps = kCapsTexture;

    const size_t rowBytes = size_t{desc.Width} * kBytesPerTexel;
    // A 3 x 2 texture takes 4 + 124 + 2 * 6 = 140 bytes. Allocating before LockRect means a failed
    // allocation cannot leave the texture locked.
    std::vector<uint8_t> file(sizeof(kMagic) + sizeof(header) + rowBytes * desc.Height);
    std::memcpy(file.data(), &kMagic, sizeof(kMagic));
    std::memcpy(file.data() + sizeof(kMagic), &header, sizeof(header));
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return {};
    uint8_t* out = file.data() + sizeof(kMagic) + sizeof(header);
    if (locked.pBits)
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(out + y * rowBytes, static_cast<const uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch,
                        rowBytes);
    texture->UnlockRect(0);
    return locked.pBits ? file : std::vector<uint8_t>();
}
