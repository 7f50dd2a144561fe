// TimingDevice: an IDirect3DDevice9 that forwards every call to the real device and adds
// up the time spent inside it, so that a frame's own work (updates, vertex fills, D3DX's
// bookkeeping between its device calls) can be told from the device's work (Present,
// draws, state sets, locks, the device calls D3DX makes for effects and textures). It
// also adds up, under the owner label set at the time, the bytes of every texture,
// target, surface and buffer it is asked to create.
//
// Ownership: made with one reference (Release deletes it at 0); it holds one reference
// to the real device. Whatever is created through it lives on the real device and
// answers the real device from GetDevice: calls made through such a pointer bypass the
// timing, except Lock and Unlock of buffers, textures and surfaces, which are timed for
// every object of their kind once one is made here. Queries for other interfaces go to
// the real device. Single thread; a call that re-enters the wrapper is timed once, at
// the outermost level.
//
// Index: [accounting] [device]; TimingDevice.cpp adds [locks]
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// [accounting] ---------------------------------------------------------------
enum class ResourceKind { Texture, Target, Surface, Buffer, Count };

// Bytes asked for, by kind: what the created objects hold at their own format and
// levels (memory the driver adds beside them is not known here).
struct CreatedBytes {
    // Count is not a kind but the size of this array, so it has to stay last in the enum. With
    // Texture at 0 and Buffer at 3, Count is 4 and the array has four slots; a kind added before
    // Count gets its slot here by itself. The empty braces start each slot at zero.
    uint64_t bytes[static_cast<int>(ResourceKind::Count)] = {};
    uint64_t objects = 0;
    // Unlike bytes, the live and peak figures are not split by kind: they can tell how much an
    // owner holds, but not how much of it is textures.
    uint64_t live = 0;      // bytes of those still alive
    uint64_t peakLive = 0;  // the most alive at once

    // The index is not checked, so kind has to name a real kind. Passing Count would read index 4
    // of a four-slot array.
    uint64_t Of(ResourceKind kind) const { return bytes[static_cast<int>(kind)]; }
    uint64_t Total() const;
};

// [device] -------------------------------------------------------------------
class TimingDevice final : public IDirect3DDevice9 {
public:
    // The new object already carries the maker's reference, so it is made with new and let go with
    // Release, without an AddRef in between. Being explicit, the constructor keeps a plain device
    // pointer from turning silently into a second wrapper with its own totals.
    explicit TimingDevice(IDirect3DDevice9* real);
    // A copy would have its own reference count and its own totals over the same device, while
    // callers went on holding the first object. Deleting the copy operations also leaves the class
    // without implicit moves.
    TimingDevice(const TimingDevice&) = delete;
    TimingDevice& operator=(const TimingDevice&) = delete;

    // Milliseconds spent inside the real device since it was made.
    double DeviceMs() const;
    // Creations from now on are counted under `owner` (until the next call).
    void SetOwner(const std::string& owner) { owner_ = std::make_shared<std::string>(owner); }
    // What was counted under `from` is added to `to`'s count and `from`'s dropped; when
    // `from` is the current owner, what it made is `to`'s from now on (when it goes).
    void MoveCreated(const std::string& from, const std::string& to);
    // Bytes of created objects alive now, and the most alive at once.
    uint64_t LiveBytes() const { return live_; }
    // This is not the sum of the owners' peakLive figures, since owners can peak at different
    // times. If A holds 10 MB and frees it before B makes 10 MB, each owner's peak is 10 MB and so
    // is this one, not 20.
    uint64_t PeakLiveBytes() const { return peakLive_; }
    // A created object of `owner` went (its watch was released).
    void NoteReleased(const std::string& owner, uint64_t bytes);
    // This is a reference to the running map, not a snapshot: later creations and releases show
    // through it. Copy it to compare two moments, and don't keep a reference to one owner's entry
    // across MoveCreated, which drops the entry of the label moved from.
    const std::map<std::string, CreatedBytes>& Created() const { return created_; }

    // From here on the public methods are those of IDirect3DDevice9. They are pure virtual there,
    // so the class can't be instantiated unless each one is overridden, and override makes the
    // compiler check each signature against d3d9.h. The order here is only for reading: the base
    // interface fixes the vtable layout.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The last Release takes the timing and the byte counts with it, so read DeviceMs and Created
    // before letting go of the final reference.
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    // Not every call returns an HRESULT: this one returns a byte count, and others return void, a
    // WINBOOL or a float. The forwarding has to keep each return type, and the result can't be
    // tested with FAILED across the board.
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
    HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
    // The IDirect3D9 handed back is the real device's own, so a device created through it is a
    // plain one that adds nothing to these totals.
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                  IDirect3DSurface9* pCursorBitmap) override;
    void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override;
    WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL bShow) override;
    // A Present made on the returned swap chain goes straight to the real object, so its waiting
    // doesn't show in DeviceMs, while Present on this class does. A swap chain is also no
    // IDirect3DResource9, so it can't be handed to NoteBytes.
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                        IDirect3DSwapChain9** pSwapChain) override;
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override;
    // Direct3D 9 refuses a Reset while resources in D3DPOOL_DEFAULT are still held. Whatever
    // watches created objects therefore must not hold a reference to them: it would make Reset
    // fail and keep the objects from ever going.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    // Present can block for the vertical blank or until the GPU has caught up with queued frames,
    // so a long time here may be waiting rather than work.
    HRESULT STDMETHODCALLTYPE Present(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                      const RGNDATA* dirty_region) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                            IDirect3DSurface9** ppBackBuffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(WINBOOL bEnableDialogs) override;
    void STDMETHODCALLTYPE SetGammaRamp(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void STDMETHODCALLTYPE GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    // Levels of 0 asks for the whole mip chain, so the arguments alone don't give the size. A
    // 256x256 texture at 4 bytes a texel holds 262,144 bytes in its top level, but 349,524 with
    // all nine levels.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                            HANDLE* pSharedHandle) override;
    // Volume and cube textures are separate interfaces from IDirect3DTexture9, so NoteTexture
    // can't take them. A volume also halves in depth at each level: 32x32x32 at 4 bytes is 131,072
    // bytes, and the next level is an eighth of that, 16,384.
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                                  D3DFORMAT Format, D3DPOOL Pool,
                                                  IDirect3DVolumeTexture9** ppVolumeTexture,
                                                  HANDLE* pSharedHandle) override;
    // A cube has six faces, each with its own mip chain. With an edge of 128 and 4 bytes a texel,
    // one face's top level is 65,536 bytes and the six together are 393,216.
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture,
                                                HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                 IDirect3DVertexBuffer9** ppVertexBuffer,
                                                 HANDLE* pSharedHandle) override;
    // Length is in bytes, not indices: 300 indices in D3DFMT_INDEX16 need a Length of 600.
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    // Render targets, depth surfaces and offscreen surfaces all come back as IDirect3DSurface9.
    // The pointer type can't tell them apart, which is why NoteBytes is told the kind by its
    // caller.
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                 D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                 WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                                 HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                        D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                        WINBOOL Discard, IDirect3DSurface9** ppSurface,
                                                        HANDLE* pSharedHandle) override;
    // Surfaces and textures passed in can go on unchanged, because the ones handed out belong to
    // the real device and are not wrapped.
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                            IDirect3DSurface9* dst_surface, const POINT* dst_point) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                            IDirect3DBaseTexture9* pDestinationTexture) override;
    // The copy to system memory has to wait for the GPU to finish drawing the target, so the time
    // measured here can include earlier draws.
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                                  IDirect3DSurface9* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                          IDirect3DSurface9* dst_surface, const RECT* dst_rect,
                                          D3DTEXTUREFILTERTYPE filter) override;
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                          IDirect3DSurface9** ppSurface,
                                                          HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                    DWORD stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT9* light) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, WINBOOL Enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, WINBOOL* pEnable) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override;
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override;
    // For a call as short as this, the cost of reading the performance counter is a larger share
    // of the measured time than it is for a Present.
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    // Applying the returned block calls the real object directly. States set that way don't pass
    // through SetRenderState and its neighbours here, and their time is not in DeviceMs.
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** ppSB) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9* clip_status) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    // The device keeps a bound texture alive. One that its owner has already released therefore
    // still counts as live until something else is set on the stage.
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override;
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette_idx, const PALETTEENTRY* entries) override;
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override;
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) override;
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(WINBOOL bSoftware) override;
    WINBOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
    HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) override;
    float STDMETHODCALLTYPE GetNPatchMode() override;
    // Draws are mostly queued for the GPU, so this measures the processor's time in the runtime
    // and driver. The GPU's own time surfaces later, in calls that wait for it.
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                            UINT PrimitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                                   UINT NumVertices, UINT startIndex, UINT primCount) override;
    // The vertices are read from the caller's memory during the call, so copying them counts as
    // device time. With a vertex buffer only Lock and Unlock are timed, and the fill between them
    // counts as the frame's own work.
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void* data,
                                              UINT stride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx,
                                                     UINT vertex_count, UINT primitive_count, const void* index_data,
                                                     D3DFORMAT index_format, const void* data, UINT stride) override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                              IDirect3DVertexBuffer9* pDestBuffer,
                                              IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override;
    // Declarations, shaders, state blocks and queries are not IDirect3DResource9 objects and have
    // no ResourceKind, so the byte counts leave them out.
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                      IDirect3DVertexDeclaration9** declaration) override;
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    // count is in registers of four floats, not in floats: a 4x4 matrix is a count of 4 and reads
    // 16 floats from data.
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT reg_idx, const float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT StartRegister, float* pConstantData,
                                                       UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT reg_idx, const int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT StartRegister, int* pConstantData,
                                                       UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT StartRegister, WINBOOL* pConstantData,
                                                       UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                              UINT OffsetInBytes, UINT Stride) override;
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                              UINT* OffsetInBytes, UINT* pStride) override;
    HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT StreamNumber, UINT Divider) override;
    HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT StreamNumber, UINT* Divider) override;
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT reg_idx, const float* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT StartRegister, float* pConstantData,
                                                      UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT reg_idx, const int* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT StartRegister, int* pConstantData,
                                                      UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT StartRegister, WINBOOL* pConstantData,
                                                      UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* segment_count,
                                            const D3DRECTPATCH_INFO* patch_info) override;
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* segment_count,
                                           const D3DTRIPATCH_INFO* patch_info) override;
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override;
    // GetData is called on the query itself and so is not timed. A loop that polls it until the
    // GPU is done shows up as the frame's own time, not the device's.
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

private:
    // Friendship opens the private fields below to DeviceCall, so a change to the clock fields has
    // to be checked against it too. The declaration names a class in the global namespace; one of
    // the same name inside an unnamed namespace would be a different class without this access.
    friend class DeviceCall;
    // Being private, it stops outside code from deleting the wrapper or making one on the stack,
    // either of which would ignore references still held. Release, as a member, can still reach
    // it.
    ~TimingDevice();

    // Counts a created object under the current owner and watches for its release.
    void NoteBytes(IDirect3DResource9* resource, ResourceKind kind, uint64_t bytes);
    // Takes the texture itself rather than its dimensions, so the real level count and format can
    // be read from it. Render-target textures and plain ones share this interface type;
    // D3DUSAGE_RENDERTARGET in the usage flags sets them apart.
    void NoteTexture(IDirect3DTexture9* texture, DWORD usage);
    // Times the Lock and Unlock calls of every object of `resource`'s kind from now on.
    void TimeLocks(IUnknown* resource, D3DRESOURCETYPE type);

    ComHolder<IDirect3DDevice9> real_;
    // Counts references to the wrapper only, apart from the real device's own count. It is a plain
    // integer, not an atomic one, which holds only as long as a single thread uses the device.
    ULONG references_ = 1;
    // Zero means no call is in progress. If an outer call of 5 ms re-enters for 2 ms, depth goes
    // 1, 2, 1, 0 and 5 ms are counted; timing both levels would give 7.
    int depth_ = 0;            // calls in progress (re-entry is timed once)
    // Has meaning only while depth_ is above zero. A nested call must leave it alone, or the part
    // of the outer call before it would be lost.
    int64_t enteredAt_ = 0;    // counter value at the outermost call's start
    // Kept as whole ticks so that many short calls add up without rounding. Milliseconds need the
    // counter's frequency: at 10,000,000 ticks a second, 25,000 ticks are 2.5 ms.
    int64_t insideTicks_ = 0;  // performance-counter ticks spent inside
    // SetOwner puts a new string here instead of writing into the old one, so whoever still shares
    // the old string keeps the old label. Two calls with the same text give two separate strings
    // that lead to the same entry in created_. Creations before the first SetOwner fall under
    // "(none)".
    std::shared_ptr<std::string> owner_ = std::make_shared<std::string>("(none)");
    // Totals over all owners together, kept beside the per-owner figures because a common peak
    // can't be worked out from separate ones afterwards.
    uint64_t live_ = 0, peakLive_ = 0;
    // Keyed by the label's text, so setting an earlier label again continues its count. Iteration
    // runs in label order, not in order of creation.
    std::map<std::string, CreatedBytes> created_;
};
