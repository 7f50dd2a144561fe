/*
 * Wraps a Direct3D 9 device to measure the time spent inside it and the bytes it is asked to
 * create. A forwarded method opens a DeviceCall, which adds the outermost call's ticks to
 * insideTicks_, and passes its arguments on to real_. New textures, buffers and surfaces then go
 * to NoteBytes, which counts them under the current owner label and attaches a ReleaseWatch, so
 * that the bytes leave the live count when the resource dies. TimeLocks patches the resources'
 * method tables so that locks, which bypass the device, reach the same clock through lockClock.
 */
#include "TimingDevice.h"

#include "Ticks.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Bytes of one texel (a block format's per-texel share); 4 for formats not listed.
double TexelBytes(D3DFORMAT format)
{
    // Block formats are given per texel: a 4x4 block of DXT1 takes 8 bytes, 8 / 16 = 0.5, and one
    // of DXT2 to DXT5 takes 16 bytes, 16 / 16 = 1. The half is why the function answers a double.
    switch (format) {
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_P8:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return 1.0;
        case D3DFMT_DXT1:
            return 0.5;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L16:
        case D3DFMT_R16F:
        case D3DFMT_D16:
            return 2.0;
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F:
            return 8.0;
        case D3DFMT_A32B32G32R32F:
            return 16.0;
        // The common 32-bit formats, such as X8R8G8B8, A8R8G8B8 and D24S8, land here. A format of
        // any other size needs a case of its own to be counted at its real size.
        default:
            return 4.0;
    }
}

// Multiplies in double, so width times height cannot wrap in 32 bits. A 256 x 256 DXT1 level gives
// 65536 * 0.5 = 32768 bytes. Row padding and the driver's own alignment are not in the figure: it
// is the size of the texels, not of the memory taken.
uint64_t LevelBytes(UINT width, UINT height, D3DFORMAT format)
{
    return static_cast<uint64_t>(static_cast<double>(width) * height * TexelBytes(format));
}

// Asks the surface for its description instead of relying on the creation arguments. A null
// surface or a failed GetDesc counts as 0 bytes.
uint64_t SurfaceBytes(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    return surface && SUCCEEDED(surface->GetDesc(&desc)) ? LevelBytes(desc.Width, desc.Height, desc.Format) : 0;
}

// Adds up the levels the cube really has, which matters when it was created with Levels 0, meaning
// a full chain. Each level has six square faces: an edge of 64 in a 4-byte format is 6 * 64 * 64 *
// 4 = 98304 bytes. A null cube gives 0, and a level that cannot be described is left out.
uint64_t CubeBytes(IDirect3DCubeTexture9* cube)
{
    uint64_t bytes = 0;
    D3DSURFACE_DESC desc{};
    for (DWORD level = 0; cube && level < cube->GetLevelCount(); ++level)
        if (SUCCEEDED(cube->GetLevelDesc(level, &desc))) bytes += 6 * LevelBytes(desc.Width, desc.Height, desc.Format);
    return bytes;
}

// Depth shrinks from level to level along with width and height, so it is read from each level's
// description. In L8, a 16 x 16 x 16 level is 4096 bytes and the 8 x 8 x 8 level below it 512.
uint64_t VolumeBytes(IDirect3DVolumeTexture9* volume)
{
    uint64_t bytes = 0;
    D3DVOLUME_DESC desc{};
    for (DWORD level = 0; volume && level < volume->GetLevelCount(); ++level)
        if (SUCCEEDED(volume->GetLevelDesc(level, &desc)))
            bytes += desc.Depth * LevelBytes(desc.Width, desc.Height, desc.Format);
    return bytes;
}

// Either usage flag is enough to file a texture as a target, so textures that are rendered into
// share a column with the surfaces made by CreateRenderTarget and CreateDepthStencilSurface.
ResourceKind KindOfUsage(DWORD usage)
{
    return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ? ResourceKind::Target : ResourceKind::Texture;
}

}  // namespace

// Times one forwarded call; only the outermost of nested calls counts.
class DeviceCall {
public:
    // Construction and destruction must pair up on the same device, which is why this is used as a
    // scoped local. If a call entered at tick 100 leads to another one from 120 to 150 and ends at
    // 180, depth_ goes 1, 2, 1, 0 and only 180 - 100 = 80 is added; adding the inner 30 as well
    // would count that time twice.
    explicit DeviceCall(TimingDevice& device) : device_(device)
    {
        // The depth is compared before it is raised, so only the first call in sets the start; a
        // nested one would otherwise move it forward and lose the time already spent.
        if (device_.depth_++ == 0) device_.enteredAt_ = Ticks();
    }
    ~DeviceCall()
    {
        // The ticks are added when the outermost call ends, so insideTicks_ does not yet include a
        // call still in progress.
        if (--device_.depth_ == 0) device_.insideTicks_ += Ticks() - device_.enteredAt_;
    }
    // A copy would lower depth_ a second time for a single entry and throw the nesting count off.
    DeviceCall(const DeviceCall&) = delete;
    DeviceCall& operator=(const DeviceCall&) = delete;

private:
    TimingDevice& device_;
};

// [locks] ----------------------------------------------------------------------
// Locks of buffers, textures and surfaces are Direct3D calls that may wait for the
// device, but they go to the objects themselves, not through the device. Every object
// of a kind shares one method table, so the Lock and Unlock entries of each table are
// pointed, once, at thunks that time the real method on the timing device's clock.
// Slots in the tables, after IUnknown (0-2) and IDirect3DResource9 (3-10):
namespace {

// The numbers are positions in the interface's fixed binary layout, in the order the methods are
// declared in d3d9.h. A wrong one would replace some other method with a thunk that has a
// different argument list.
constexpr int kBufferLock = 11, kBufferUnlock = 12;    // vertex and index buffers
// The two more are GetLevelDesc (17) and GetSurfaceLevel (18).
constexpr int kTextureLock = 19, kTextureUnlock = 20;  // after IDirect3DBaseTexture9 (11-16) and two more
constexpr int kSurfaceLock = 13, kSurfaceUnlock = 14;  // after GetContainer and GetDesc

// The clock the thunks add to: the one timing device of the process, set when it patches.
TimingDevice* lockClock = nullptr;

// One instantiation stands for one patched table entry: it keeps the original method in `real` and
// offers Thunk with the same signature and calling convention. Interface and Slot are part of the
// type so that each entry gets its own `real`; Lock sits in slot 11 for both vertex and index
// buffers, yet the two must not share a saved pointer.
template <class Interface, int Slot, class... Args>
struct TimedMethod {
    using Method = HRESULT(STDMETHODCALLTYPE*)(Interface*, Args...);
    // Null until PatchSlot fills it, which happens before the thunk is put in the table, so a call
    // arriving through the table finds it set.
    static inline Method real = nullptr;
    static HRESULT STDMETHODCALLTYPE Thunk(Interface* self, Args... args);
};

// Swaps one entry of the object's method table for the thunk and saves the old entry in *real. The
// table belongs to the class and not to the object, so the change also reaches objects that share
// the table, those created earlier included, and lasts after this object is gone.
void PatchSlot(void* object, int slot, void* thunk, void** real)
{
    // A COM object begins with the pointer to its method table, so reading the object as a void***
    // and dereferencing it once gives the table.
    void** table = *static_cast<void***>(object);
    // This runs for each new resource, so the entry is usually patched already. Going on would
    // save the thunk as its own `real`, and the next lock would call itself without end.
    if (table[slot] == thunk) return;
    DWORD was = 0;
    // Method tables normally sit in read-only memory, where a plain write would fault. If the page
    // cannot be made writable the entry stays as it was: locks still work but are not timed.
    if (!VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &was)) return;
    *real = table[slot];
    // Comes after *real has been saved, because from this write on a lock goes to the thunk, which
    // calls through that pointer.
    table[slot] = thunk;
    // Puts the page's earlier protection back. The call requires somewhere to store the previous
    // value, and `was` serves for that too.
    VirtualProtect(&table[slot], sizeof(void*), was, &was);
}

// Connects a TimedMethod to PatchSlot by turning its thunk and its saved pointer into the untyped
// pointers a table holds. The slot passed must be the one in Timed's own type, since nothing here
// compares the two. A null object is ignored.
template <class Timed>
void Patch(void* object, int slot)
{
    if (object) PatchSlot(object, slot, reinterpret_cast<void*>(&Timed::Thunk), reinterpret_cast<void**>(&Timed::real));
}

using VertexLock = TimedMethod<IDirect3DVertexBuffer9, kBufferLock, UINT, UINT, void**, DWORD>;
using VertexUnlock = TimedMethod<IDirect3DVertexBuffer9, kBufferUnlock>;
using IndexLock = TimedMethod<IDirect3DIndexBuffer9, kBufferLock, UINT, UINT, void**, DWORD>;
using IndexUnlock = TimedMethod<IDirect3DIndexBuffer9, kBufferUnlock>;
using TextureLock = TimedMethod<IDirect3DTexture9, kTextureLock, UINT, D3DLOCKED_RECT*, const RECT*, DWORD>;
using TextureUnlock = TimedMethod<IDirect3DTexture9, kTextureUnlock, UINT>;
using SurfaceLock = TimedMethod<IDirect3DSurface9, kSurfaceLock, D3DLOCKED_RECT*, const RECT*, DWORD>;
using SurfaceUnlock = TimedMethod<IDirect3DSurface9, kSurfaceUnlock>;

}  // namespace

// Runs in place of the real Lock or Unlock. The DeviceCall puts the wait on the same clock as the
// device's methods, and when the lock is made from inside a device call already being timed, the
// nesting count keeps it from being added twice.
template <class Interface, int Slot, class... Args>
HRESULT STDMETHODCALLTYPE TimedMethod<Interface, Slot, Args...>::Thunk(Interface* self, Args... args)
{
    // The tables stay patched after the timing device is destroyed, and its destructor clears
    // lockClock. Locks made from then on must still work, so they go directly to the real method.
    if (!lockClock) return real(self, args...);
    const DeviceCall timed(*lockClock);
    return real(self, args...);
}

// Called for new resources right after their creation. The first resource of a kind patches the
// table, and later ones find the thunk in place and change nothing. The caller passes the type,
// which decides both the slots and the signatures, so it has to match the real interface of the
// resource. Types without a case, such as volume and cube textures, are left alone.
void TimingDevice::TimeLocks(IUnknown* resource, D3DRESOURCETYPE type)
{
    // Set before patching, so that the first lock through a new thunk already finds a clock.
    lockClock = this;
    switch (type) {
    case D3DRTYPE_VERTEXBUFFER:
        Patch<VertexLock>(resource, kBufferLock);
        Patch<VertexUnlock>(resource, kBufferUnlock);
        break;
    case D3DRTYPE_INDEXBUFFER:
        Patch<IndexLock>(resource, kBufferLock);
        Patch<IndexUnlock>(resource, kBufferUnlock);
        break;
    case D3DRTYPE_TEXTURE:
        Patch<TextureLock>(resource, kTextureLock);
        Patch<TextureUnlock>(resource, kTextureUnlock);
        break;
    case D3DRTYPE_SURFACE:
        Patch<SurfaceLock>(resource, kSurfaceLock);
        Patch<SurfaceUnlock>(resource, kSurfaceUnlock);
        break;
    default: break;
    }
}

// [accounting] ---------------------------------------------------------------
uint64_t CreatedBytes::Total() const
{
    // Adds the bytes created of each kind. This sum only grows with creations; what is still alive
    // is kept apart in live.
    uint64_t total = 0;
    for (uint64_t b : bytes) total += b;
    return total;
}

// Held by a created resource as private data: the resource releases it when it goes,
// and its bytes leave their owner's live count then. It holds the timing device.
class ReleaseWatch final : public IUnknown {
public:
    // Starts with one reference, which belongs to the code that creates it, and takes one on the
    // timing device. That keeps the device, and the table the watch must write to, alive for as
    // long as a counted resource exists. The owner label is shared rather than copied, so a later
    // renaming is seen here.
    ReleaseWatch(TimingDevice& device, std::shared_ptr<std::string> owner, uint64_t bytes)
        : device_(&device), owner_(std::move(owner)), bytes_(bytes)
    {
        device_->AddRef();
    }
    // Answers to IUnknown alone, the one interface the watch has. As COM requires, a refused
    // request leaves null in *object and a granted one adds a reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = IsEqualGUID(riid, __uuidof(IUnknown)) ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The last reference normally goes when the resource is destroyed and drops its private data,
    // which makes this the notice that the resource's bytes are free. The count is a plain
    // integer, so it relies on creation and release happening on one thread.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0) {
            // The bytes are given back before the reference on the device, because that reference
            // may be the last one and would take the table with it. Deleting the watch comes last,
            // since both steps use its fields.
            device_->NoteReleased(*owner_, bytes_);
            device_->Release();
            delete this;
        }
        return left;
    }

    // Nothing was counted live: its release gives nothing back.
    void NoteNothing() { bytes_ = 0; }

private:
    // Private, so that a watch can be neither put on the stack nor deleted directly; Release is
    // the only way it ends.
    ~ReleaseWatch() = default;
    TimingDevice* device_;
    std::shared_ptr<std::string> owner_;  // renamed with its frame's label (MoveCreated)
    uint64_t bytes_;
    ULONG references_ = 1;
};

namespace {
// The private-data key under which a resource holds its watch.
constexpr GUID kReleaseWatchKey = {0x6c1f3a52, 0x0d4e, 0x4b8a, {0x9e, 0x21, 0x5a, 0x77, 0x13, 0xc4, 0x80, 0x2b}};
}  // namespace

// Books one created resource under the current owner. Bytes and object count go up in any case,
// even for a null resource. The live figures go up only if a ReleaseWatch could be attached,
// because without one nothing would ever take the bytes off again. A 1024 x 1024 X8R8G8B8 texture
// with one level adds 4194304 bytes to the Texture kind and, once watched, the same to live.
void TimingDevice::NoteBytes(IDirect3DResource9* resource, ResourceKind kind, uint64_t bytes)
{
    CreatedBytes& entry = created_[*owner_];
    entry.bytes[static_cast<int>(kind)] += bytes;
    ++entry.objects;
    if (!resource) return;
    auto* watch = new ReleaseWatch(*this, owner_, bytes);
    // With D3DSPD_IUNKNOWN the data is the interface pointer itself, hence the size of a pointer.
    // Direct3D takes a reference of its own and releases it when the resource is destroyed.
    if (SUCCEEDED(resource->SetPrivateData(kReleaseWatchKey, watch, sizeof(IUnknown*), D3DSPD_IUNKNOWN))) {
        entry.live += bytes;
        // The owner's peak and the device's peak are tracked separately, as the owners' peaks
        // cannot be summed: two owners holding 10 MB one after the other each peak at 10, and so
        // does the device.
        entry.peakLive = std::max(entry.peakLive, entry.live);
        live_ += bytes;
        peakLive_ = std::max(peakLive_, live_);
    } else {
        // The bytes never entered the live count. Setting them to 0 makes the NoteReleased call
        // that follows from the Release below subtract nothing.
        watch->NoteNothing();
    }
    watch->Release();  // the resource holds it now, or nothing does
}

// Called by a watch as its resource dies, with the label the watch shares. Only the live figures
// go down; bytes, objects and peaks keep recording what was created.
void TimingDevice::NoteReleased(const std::string& owner, uint64_t bytes)
{
    CreatedBytes& entry = created_[owner];
    // Limited to what is there, because the counts are unsigned: taking 300 from 100 has to give 0
    // and not wrap to a huge number.
    entry.live -= std::min(entry.live, bytes);
    live_ -= std::min(live_, bytes);
}

// Moves what is booked under one label to another, adding to any entry already there. The device's
// own live_ and peakLive_ stay as they are, since the bytes change label and not amount. If
// nothing was created under `from`, only the current label may change.
void TimingDevice::MoveCreated(const std::string& from, const std::string& to)
{
    // Without this the entry would be taken out and added back to a fresh one under the same name,
    // losing its recorded peak.
    if (from == to) return;
    // Writes into the shared string instead of pointing owner_ at a new one; watches holding the
    // same string will then give their bytes back under the new label, where the live count has
    // gone.
    if (*owner_ == from) *owner_ = to;  // the watches of what was made under it follow
    const auto found = created_.find(from);
    if (found == created_.end()) return;
    // Copied before the erase, which destroys the entry `found` refers to.
    const CreatedBytes moved = found->second;
    created_.erase(found);
    CreatedBytes& entry = created_[to];
    entry.objects += moved.objects;
    for (int k = 0; k < static_cast<int>(ResourceKind::Count); ++k) entry.bytes[k] += moved.bytes[k];
    entry.live += moved.live;
    // Both sets of bytes are alive together from now on, so the combined live figure may be a new
    // peak for this label.
    entry.peakLive = std::max(entry.peakLive, entry.live);
}

// Sizes a texture from the levels it really has, books it, and has its locks timed. A 256 x 256
// texture in a 4-byte format with three levels is 262144 + 65536 + 16384 = 344064 bytes. A null
// texture is booked as an object of 0 bytes.
void TimingDevice::NoteTexture(IDirect3DTexture9* texture, DWORD usage)
{
    uint64_t bytes = 0;
    D3DSURFACE_DESC desc{};
    for (DWORD level = 0; texture && level < texture->GetLevelCount(); ++level)
        if (SUCCEEDED(texture->GetLevelDesc(level, &desc))) bytes += LevelBytes(desc.Width, desc.Height, desc.Format);
    NoteBytes(texture, KindOfUsage(usage), bytes);
    TimeLocks(texture, D3DRTYPE_TEXTURE);
    // A texture's levels can also be locked as surfaces, through a different method table. The top
    // level is fetched just to reach that table, and the holder releases it on return, so no extra
    // reference keeps the texture alive.
    ComHolder<IDirect3DSurface9> top;
    if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, top.Receive()))) TimeLocks(top.Get(), D3DRTYPE_SURFACE);
}

// [device] -------------------------------------------------------------------
TimingDevice::TimingDevice(IDirect3DDevice9* real) : real_(real)
{
    // The wrapper takes its own reference, so the caller may release the device it passed. A null
    // is accepted here, but the forwarding methods use real_ without checking it.
    if (real) real->AddRef();
}

TimingDevice::~TimingDevice()
{
    // The patched entries stay in the tables, so a lock made later must not find a clock that no
    // longer exists. The comparison leaves the pointer alone if another timing device has since
    // taken it.
    if (lockClock == this) lockClock = nullptr;
}

// The running total since the wrapper was made. The cost of one frame is the difference between
// two readings.
double TimingDevice::DeviceMs() const { return TicksToMs(insideTicks_); }

// Asking for IUnknown or IDirect3DDevice9 gives the wrapper itself, so the caller stays on the
// timed path. Any other interface comes from the real device, and calls made through it are not
// timed.
HRESULT STDMETHODCALLTYPE TimingDevice::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject) return E_POINTER;
    if (IsEqualGUID(riid, __uuidof(IUnknown)) || IsEqualGUID(riid, __uuidof(IDirect3DDevice9))) {
        *ppvObject = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    const DeviceCall timed(*this);
    return real_->QueryInterface(riid, ppvObject);
}

// Counts references to the wrapper alone; real_ is not told. The calls are too small to be worth
// timing.
ULONG STDMETHODCALLTYPE TimingDevice::AddRef()
{
    return ++references_;
}

// Each attached ReleaseWatch holds a reference, so the wrapper outlives its program's last Release
// until the counted resources are gone too.
ULONG STDMETHODCALLTYPE TimingDevice::Release()
{
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Every other method: forwarded, timed.
HRESULT STDMETHODCALLTYPE TimingDevice::TestCooperativeLevel()
{
    // The pattern of the methods that follow: the real call is evaluated as part of the return
    // statement, and `timed` is destroyed only after it, so the whole call is measured. The result
    // goes back unchanged, errors included.
    const DeviceCall timed(*this);
    return real_->TestCooperativeLevel();
}

UINT STDMETHODCALLTYPE TimingDevice::GetAvailableTextureMem()
{
    const DeviceCall timed(*this);
    return real_->GetAvailableTextureMem();
}

// Evicted resources lose their copy in video memory but still exist as objects, so the live counts
// do not change.
HRESULT STDMETHODCALLTYPE TimingDevice::EvictManagedResources()
{
    const DeviceCall timed(*this);
    return real_->EvictManagedResources();
}

// The IDirect3D9 handed back is the real one. Calls on it are not timed, and a device created
// through it would not be wrapped.
HRESULT STDMETHODCALLTYPE TimingDevice::GetDirect3D(IDirect3D9** ppD3D9)
{
    const DeviceCall timed(*this);
    return real_->GetDirect3D(ppD3D9);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetDeviceCaps(D3DCAPS9* pCaps)
{
    const DeviceCall timed(*this);
    return real_->GetDeviceCaps(pCaps);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    const DeviceCall timed(*this);
    return real_->GetDisplayMode(iSwapChain, pMode);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    const DeviceCall timed(*this);
    return real_->GetCreationParameters(pParameters);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                            IDirect3DSurface9* pCursorBitmap)
{
    const DeviceCall timed(*this);
    return real_->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
}

void STDMETHODCALLTYPE TimingDevice::SetCursorPosition(int X, int Y, DWORD Flags)
{
    const DeviceCall timed(*this);
    // Returning a void expression is legal C++ and lets the void methods keep the form of the
    // others.
    return real_->SetCursorPosition(X, Y, Flags);
}

WINBOOL STDMETHODCALLTYPE TimingDevice::ShowCursor(WINBOOL bShow)
{
    const DeviceCall timed(*this);
    return real_->ShowCursor(bShow);
}

// The new chain's back buffers are not booked under any owner; only creations that go through
// NoteBytes are. Presenting through the chain object also goes past this wrapper's clock.
HRESULT STDMETHODCALLTYPE TimingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                                  IDirect3DSwapChain9** pSwapChain)
{
    const DeviceCall timed(*this);
    return real_->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain)
{
    const DeviceCall timed(*this);
    return real_->GetSwapChain(iSwapChain, pSwapChain);
}

UINT STDMETHODCALLTYPE TimingDevice::GetNumberOfSwapChains()
{
    const DeviceCall timed(*this);
    return real_->GetNumberOfSwapChains();
}

// Direct3D refuses a reset while resources of the default pool are still held. The accounting does
// not stand in the way: a resource holds its watch, but the watch holds no resource. What the
// program releases beforehand leaves the live counts as usual.
HRESULT STDMETHODCALLTYPE TimingDevice::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    const DeviceCall timed(*this);
    return real_->Reset(pPresentationParameters);
}

// May block until the display or the queued frames catch up, as with vertical sync. That wait
// counts as device time, so a frame's own time, its total less the device's, does not contain it.
HRESULT STDMETHODCALLTYPE TimingDevice::Present(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                                const RGNDATA* dirty_region)
{
    const DeviceCall timed(*this);
    return real_->Present(src_rect, dst_rect, dst_window_override, dirty_region);
}

// The surface was not created through this wrapper's creation methods, so it appears in no owner's
// bytes.
HRESULT STDMETHODCALLTYPE TimingDevice::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                                      IDirect3DSurface9** ppBackBuffer)
{
    const DeviceCall timed(*this);
    return real_->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus)
{
    const DeviceCall timed(*this);
    return real_->GetRasterStatus(iSwapChain, pRasterStatus);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetDialogBoxMode(WINBOOL bEnableDialogs)
{
    const DeviceCall timed(*this);
    return real_->SetDialogBoxMode(bEnableDialogs);
}

void STDMETHODCALLTYPE TimingDevice::SetGammaRamp(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP* ramp)
{
    const DeviceCall timed(*this);
    return real_->SetGammaRamp(swapchain_idx, flags, ramp);
}

void STDMETHODCALLTYPE TimingDevice::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp)
{
    const DeviceCall timed(*this);
    return real_->GetGammaRamp(iSwapChain, pRamp);
}

// The call is timed in a scope of its own, so the bookkeeping after it, with its descriptions,
// private data and table patching, does not count as device time. The same split is used in the
// other creation methods that book bytes. The texture is handed to the caller unwrapped, which
// lets it go straight back to real_ later.
HRESULT STDMETHODCALLTYPE TimingDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                                      D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                                      HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
    }
    // The output pointer may be read only after success; a failed creation is neither counted nor
    // watched.
    if (SUCCEEDED(hr)) NoteTexture(*ppTexture, Usage);
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels,
                                                            DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                            IDirect3DVolumeTexture9** ppVolumeTexture,
                                                            HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool, ppVolumeTexture,
                                        pSharedHandle);
    }
    // Filed as a texture whatever its usage. No lock timing is set up, as TimeLocks has no case
    // for volumes.
    if (SUCCEEDED(hr)) NoteBytes(*ppVolumeTexture, ResourceKind::Texture, VolumeBytes(*ppVolumeTexture));
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                                          D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture,
                                                          HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle);
    }
    // Usage decides the column, since a cube can also be a render target. As with volumes, its own
    // locks are not timed.
    if (SUCCEEDED(hr)) NoteBytes(*ppCubeTexture, KindOfUsage(Usage), CubeBytes(*ppCubeTexture));
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                           IDirect3DVertexBuffer9** ppVertexBuffer,
                                                           HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
    }
    // Length is already in bytes, so no description needs to be read back.
    if (SUCCEEDED(hr)) NoteBytes(*ppVertexBuffer, ResourceKind::Buffer, Length);
    // Buffers are often refilled while the show plays, and the wait for a buffer in use happens
    // inside its Lock, which only the patched table can see.
    if (SUCCEEDED(hr)) TimeLocks(*ppVertexBuffer, D3DRTYPE_VERTEXBUFFER);
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                          IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
    }
    if (SUCCEEDED(hr)) NoteBytes(*ppIndexBuffer, ResourceKind::Buffer, Length);
    // Index buffers have a method table of their own, so patching the vertex buffers' does not
    // cover them.
    if (SUCCEEDED(hr)) TimeLocks(*ppIndexBuffer, D3DRTYPE_INDEXBUFFER);
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                           D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                           WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                                           HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface,
                                       pSharedHandle);
    }
    // Counted as width x height x texel size, whatever MultiSample says, so a multisampled target
    // is entered with one sample per pixel.
    if (SUCCEEDED(hr)) NoteBytes(*ppSurface, ResourceKind::Target, SurfaceBytes(*ppSurface));
    if (SUCCEEDED(hr)) TimeLocks(*ppSurface, D3DRTYPE_SURFACE);
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                  D3DMULTISAMPLE_TYPE MultiSample,
                                                                  DWORD MultisampleQuality, WINBOOL Discard,
                                                                  IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard,
                                              ppSurface, pSharedHandle);
    }
    // Shares the Target column with colour targets. A 1024 x 768 D24S8 surface counts 1024 * 768 *
    // 4 = 3145728 bytes.
    if (SUCCEEDED(hr)) NoteBytes(*ppSurface, ResourceKind::Target, SurfaceBytes(*ppSurface));
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::UpdateSurface(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                                      IDirect3DSurface9* dst_surface, const POINT* dst_point)
{
    const DeviceCall timed(*this);
    return real_->UpdateSurface(src_surface, src_rect, dst_surface, dst_point);
}

// Both textures are the real objects, as the creation methods hand them out, so no translation is
// needed. If the real device locks them through their tables here, the nested lock is not added
// twice.
HRESULT STDMETHODCALLTYPE TimingDevice::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                                      IDirect3DBaseTexture9* pDestinationTexture)
{
    const DeviceCall timed(*this);
    return real_->UpdateTexture(pSourceTexture, pDestinationTexture);
}

// Reading a target back makes the processor wait for the graphics card to finish drawing into it,
// so this call can take far longer than the copy alone.
HRESULT STDMETHODCALLTYPE TimingDevice::GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                                            IDirect3DSurface9* pDestSurface)
{
    const DeviceCall timed(*this);
    return real_->GetRenderTargetData(pRenderTarget, pDestSurface);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface)
{
    const DeviceCall timed(*this);
    return real_->GetFrontBufferData(iSwapChain, pDestSurface);
}

HRESULT STDMETHODCALLTYPE TimingDevice::StretchRect(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                                    IDirect3DSurface9* dst_surface, const RECT* dst_rect,
                                                    D3DTEXTUREFILTERTYPE filter)
{
    const DeviceCall timed(*this);
    return real_->StretchRect(src_surface, src_rect, dst_surface, dst_rect, filter);
}

HRESULT STDMETHODCALLTYPE TimingDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    const DeviceCall timed(*this);
    return real_->ColorFill(surface, rect, color);
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                    D3DPOOL Pool, IDirect3DSurface9** ppSurface,
                                                                    HANDLE* pSharedHandle)
{
    HRESULT hr;
    {
        const DeviceCall timed(*this);
        hr = real_->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
    }
    // Filed under Surface, apart from Target, because such a surface serves for copying and for
    // access by the processor and is not sampled as a texture.
    if (SUCCEEDED(hr)) NoteBytes(*ppSurface, ResourceKind::Surface, SurfaceBytes(*ppSurface));
    if (SUCCEEDED(hr)) TimeLocks(*ppSurface, D3DRTYPE_SURFACE);
    return hr;
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    const DeviceCall timed(*this);
    return real_->SetRenderTarget(RenderTargetIndex, pRenderTarget);
}

// The caller receives a reference and has to release it. Until it does, the surface cannot be
// destroyed, and its bytes stay in their owner's live count.
HRESULT STDMETHODCALLTYPE TimingDevice::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    const DeviceCall timed(*this);
    return real_->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    const DeviceCall timed(*this);
    return real_->SetDepthStencilSurface(pNewZStencil);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    const DeviceCall timed(*this);
    return real_->GetDepthStencilSurface(ppZStencilSurface);
}

HRESULT STDMETHODCALLTYPE TimingDevice::BeginScene()
{
    const DeviceCall timed(*this);
    return real_->BeginScene();
}

HRESULT STDMETHODCALLTYPE TimingDevice::EndScene()
{
    const DeviceCall timed(*this);
    return real_->EndScene();
}

// Like drawing, this mainly queues work for the graphics card. The clock shows the processor's
// time in the call, not the time the card takes to fill the surface.
HRESULT STDMETHODCALLTYPE TimingDevice::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                                              float z, DWORD stencil)
{
    const DeviceCall timed(*this);
    return real_->Clear(rect_count, rects, flags, color, z, stencil);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const DeviceCall timed(*this);
    return real_->SetTransform(state, matrix);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    const DeviceCall timed(*this);
    return real_->GetTransform(State, pMatrix);
}

HRESULT STDMETHODCALLTYPE TimingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const DeviceCall timed(*this);
    return real_->MultiplyTransform(state, matrix);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    const DeviceCall timed(*this);
    return real_->SetViewport(viewport);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetViewport(D3DVIEWPORT9* pViewport)
{
    const DeviceCall timed(*this);
    return real_->GetViewport(pViewport);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetMaterial(const D3DMATERIAL9* material)
{
    const DeviceCall timed(*this);
    return real_->SetMaterial(material);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetMaterial(D3DMATERIAL9* pMaterial)
{
    const DeviceCall timed(*this);
    return real_->GetMaterial(pMaterial);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    const DeviceCall timed(*this);
    return real_->SetLight(index, light);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetLight(DWORD Index, D3DLIGHT9* light)
{
    const DeviceCall timed(*this);
    return real_->GetLight(Index, light);
}

HRESULT STDMETHODCALLTYPE TimingDevice::LightEnable(DWORD Index, WINBOOL Enable)
{
    const DeviceCall timed(*this);
    return real_->LightEnable(Index, Enable);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetLightEnable(DWORD Index, WINBOOL* pEnable)
{
    const DeviceCall timed(*this);
    return real_->GetLightEnable(Index, pEnable);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetClipPlane(DWORD index, const float* plane)
{
    const DeviceCall timed(*this);
    return real_->SetClipPlane(index, plane);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetClipPlane(DWORD Index, float* pPlane)
{
    const DeviceCall timed(*this);
    return real_->GetClipPlane(Index, pPlane);
}

// State calls are short and numerous, and each one here reads the performance counter twice. For
// calls this small, part of the measured time is the measuring itself.
HRESULT STDMETHODCALLTYPE TimingDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    const DeviceCall timed(*this);
    return real_->SetRenderState(State, Value);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    const DeviceCall timed(*this);
    return real_->GetRenderState(State, pValue);
}

// The block is timed when made but not counted in bytes. Its Capture and Apply are methods of the
// block, so they do not pass through this clock.
HRESULT STDMETHODCALLTYPE TimingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB)
{
    const DeviceCall timed(*this);
    return real_->CreateStateBlock(Type, ppSB);
}

// The recording is done by the real device. It sees the state calls made until EndStateBlock
// because they are all forwarded, so the wrapper has no state of its own to keep in step.
HRESULT STDMETHODCALLTYPE TimingDevice::BeginStateBlock()
{
    const DeviceCall timed(*this);
    return real_->BeginStateBlock();
}

HRESULT STDMETHODCALLTYPE TimingDevice::EndStateBlock(IDirect3DStateBlock9** ppSB)
{
    const DeviceCall timed(*this);
    return real_->EndStateBlock(ppSB);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetClipStatus(const D3DCLIPSTATUS9* clip_status)
{
    const DeviceCall timed(*this);
    return real_->SetClipStatus(clip_status);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetClipStatus(D3DCLIPSTATUS9* pClipStatus)
{
    const DeviceCall timed(*this);
    return real_->GetClipStatus(pClipStatus);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    const DeviceCall timed(*this);
    return real_->GetTexture(Stage, ppTexture);
}

// The pointer is passed on as it is. That works because textures are never wrapped; a scheme that
// wrapped them would have to unwrap them here and wrap them again in GetTexture.
HRESULT STDMETHODCALLTYPE TimingDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    const DeviceCall timed(*this);
    return real_->SetTexture(Stage, pTexture);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    const DeviceCall timed(*this);
    return real_->GetTextureStageState(Stage, Type, pValue);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    const DeviceCall timed(*this);
    return real_->SetTextureStageState(Stage, Type, Value);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    const DeviceCall timed(*this);
    return real_->GetSamplerState(Sampler, Type, pValue);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    const DeviceCall timed(*this);
    return real_->SetSamplerState(Sampler, Type, Value);
}

HRESULT STDMETHODCALLTYPE TimingDevice::ValidateDevice(DWORD* pNumPasses)
{
    const DeviceCall timed(*this);
    return real_->ValidateDevice(pNumPasses);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetPaletteEntries(UINT palette_idx, const PALETTEENTRY* entries)
{
    const DeviceCall timed(*this);
    return real_->SetPaletteEntries(palette_idx, entries);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries)
{
    const DeviceCall timed(*this);
    return real_->GetPaletteEntries(PaletteNumber, pEntries);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetCurrentTexturePalette(UINT PaletteNumber)
{
    const DeviceCall timed(*this);
    return real_->SetCurrentTexturePalette(PaletteNumber);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetCurrentTexturePalette(UINT* PaletteNumber)
{
    const DeviceCall timed(*this);
    return real_->GetCurrentTexturePalette(PaletteNumber);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetScissorRect(const RECT* rect)
{
    const DeviceCall timed(*this);
    return real_->SetScissorRect(rect);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetScissorRect(RECT* pRect)
{
    const DeviceCall timed(*this);
    return real_->GetScissorRect(pRect);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetSoftwareVertexProcessing(WINBOOL bSoftware)
{
    const DeviceCall timed(*this);
    return real_->SetSoftwareVertexProcessing(bSoftware);
}

WINBOOL STDMETHODCALLTYPE TimingDevice::GetSoftwareVertexProcessing()
{
    const DeviceCall timed(*this);
    return real_->GetSoftwareVertexProcessing();
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetNPatchMode(float nSegments)
{
    const DeviceCall timed(*this);
    return real_->SetNPatchMode(nSegments);
}

float STDMETHODCALLTYPE TimingDevice::GetNPatchMode()
{
    const DeviceCall timed(*this);
    return real_->GetNPatchMode();
}

// Measures how long the processor takes to submit the draw. The card works on it later, and a
// backlog tends to show up in Present or in a lock that has to wait.
HRESULT STDMETHODCALLTYPE TimingDevice::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                                      UINT PrimitiveCount)
{
    const DeviceCall timed(*this);
    return real_->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
}

HRESULT STDMETHODCALLTYPE TimingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                                             UINT NumVertices, UINT startIndex, UINT primCount)
{
    const DeviceCall timed(*this);
    return real_->DrawIndexedPrimitive(primitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                       primCount);
}

// The vertices come from the caller's memory and are copied within the call. That copy is
// therefore timed here, whereas with a vertex buffer the program writes them between Lock and
// Unlock, outside the device's time.
HRESULT STDMETHODCALLTYPE TimingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count,
                                                        const void* data, UINT stride)
{
    const DeviceCall timed(*this);
    return real_->DrawPrimitiveUP(primitive_type, primitive_count, data, stride);
}

HRESULT STDMETHODCALLTYPE TimingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx,
                                                               UINT vertex_count, UINT primitive_count,
                                                               const void* index_data, D3DFORMAT index_format,
                                                               const void* data, UINT stride)
{
    const DeviceCall timed(*this);
    return real_->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count, primitive_count, index_data,
                                         index_format, data, stride);
}

HRESULT STDMETHODCALLTYPE TimingDevice::ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                                        IDirect3DVertexBuffer9* pDestBuffer,
                                                        IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags)
{
    const DeviceCall timed(*this);
    return real_->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, pVertexDecl, Flags);
}

// Declarations, like shaders and queries, are timed at creation but have no entry in the memory
// table.
HRESULT STDMETHODCALLTYPE TimingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                                IDirect3DVertexDeclaration9** declaration)
{
    const DeviceCall timed(*this);
    return real_->CreateVertexDeclaration(elements, declaration);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    const DeviceCall timed(*this);
    return real_->SetVertexDeclaration(pDecl);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl)
{
    const DeviceCall timed(*this);
    return real_->GetVertexDeclaration(ppDecl);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetFVF(DWORD FVF)
{
    const DeviceCall timed(*this);
    return real_->SetFVF(FVF);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetFVF(DWORD* pFVF)
{
    const DeviceCall timed(*this);
    return real_->GetFVF(pFVF);
}

// The driver may translate the byte code during this call, so a load that makes many shaders shows
// it as device time.
HRESULT STDMETHODCALLTYPE TimingDevice::CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader)
{
    const DeviceCall timed(*this);
    return real_->CreateVertexShader(byte_code, shader);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    const DeviceCall timed(*this);
    return real_->SetVertexShader(pShader);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetVertexShader(IDirect3DVertexShader9** ppShader)
{
    const DeviceCall timed(*this);
    return real_->GetVertexShader(ppShader);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetVertexShaderConstantF(UINT reg_idx, const float* data, UINT count)
{
    const DeviceCall timed(*this);
    return real_->SetVertexShaderConstantF(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData,
                                                                 UINT Vector4fCount)
{
    const DeviceCall timed(*this);
    return real_->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetVertexShaderConstantI(UINT reg_idx, const int* data, UINT count)
{
    const DeviceCall timed(*this);
    return real_->SetVertexShaderConstantI(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData,
                                                                 UINT Vector4iCount)
{
    const DeviceCall timed(*this);
    return real_->GetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetVertexShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count)
{
    const DeviceCall timed(*this);
    return real_->SetVertexShaderConstantB(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetVertexShaderConstantB(UINT StartRegister, WINBOOL* pConstantData,
                                                                 UINT BoolCount)
{
    const DeviceCall timed(*this);
    return real_->GetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
}

// Takes the buffer as CreateVertexBuffer handed it out. While it is bound the device may keep it
// alive, so its watch can fire later than the program's own last Release.
HRESULT STDMETHODCALLTYPE TimingDevice::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                                        UINT OffsetInBytes, UINT Stride)
{
    const DeviceCall timed(*this);
    return real_->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                                        UINT* OffsetInBytes, UINT* pStride)
{
    const DeviceCall timed(*this);
    return real_->GetStreamSource(StreamNumber, ppStreamData, OffsetInBytes, pStride);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetStreamSourceFreq(UINT StreamNumber, UINT Divider)
{
    const DeviceCall timed(*this);
    return real_->SetStreamSourceFreq(StreamNumber, Divider);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetStreamSourceFreq(UINT StreamNumber, UINT* Divider)
{
    const DeviceCall timed(*this);
    return real_->GetStreamSourceFreq(StreamNumber, Divider);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    const DeviceCall timed(*this);
    return real_->SetIndices(pIndexData);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetIndices(IDirect3DIndexBuffer9** ppIndexData)
{
    const DeviceCall timed(*this);
    return real_->GetIndices(ppIndexData);
}

HRESULT STDMETHODCALLTYPE TimingDevice::CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader)
{
    const DeviceCall timed(*this);
    return real_->CreatePixelShader(byte_code, shader);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    const DeviceCall timed(*this);
    return real_->SetPixelShader(pShader);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetPixelShader(IDirect3DPixelShader9** ppShader)
{
    const DeviceCall timed(*this);
    return real_->GetPixelShader(ppShader);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetPixelShaderConstantF(UINT reg_idx, const float* data, UINT count)
{
    const DeviceCall timed(*this);
    return real_->SetPixelShaderConstantF(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData,
                                                                UINT Vector4fCount)
{
    const DeviceCall timed(*this);
    return real_->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetPixelShaderConstantI(UINT reg_idx, const int* data, UINT count)
{
    const DeviceCall timed(*this);
    return real_->SetPixelShaderConstantI(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData,
                                                                UINT Vector4iCount)
{
    const DeviceCall timed(*this);
    return real_->GetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
}

HRESULT STDMETHODCALLTYPE TimingDevice::SetPixelShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count)
{
    const DeviceCall timed(*this);
    return real_->SetPixelShaderConstantB(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE TimingDevice::GetPixelShaderConstantB(UINT StartRegister, WINBOOL* pConstantData,
                                                                UINT BoolCount)
{
    const DeviceCall timed(*this);
    return real_->GetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
}

HRESULT STDMETHODCALLTYPE TimingDevice::DrawRectPatch(UINT handle, const float* segment_count,
                                                      const D3DRECTPATCH_INFO* patch_info)
{
    const DeviceCall timed(*this);
    return real_->DrawRectPatch(handle, segment_count, patch_info);
}

HRESULT STDMETHODCALLTYPE TimingDevice::DrawTriPatch(UINT handle, const float* segment_count,
                                                     const D3DTRIPATCH_INFO* patch_info)
{
    const DeviceCall timed(*this);
    return real_->DrawTriPatch(handle, segment_count, patch_info);
}

HRESULT STDMETHODCALLTYPE TimingDevice::DeletePatch(UINT Handle)
{
    const DeviceCall timed(*this);
    return real_->DeletePatch(Handle);
}

// Issue and GetData are called on the query itself, so a loop that polls for a result is not in
// the device time; only making the query is.
HRESULT STDMETHODCALLTYPE TimingDevice::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery)
{
    const DeviceCall timed(*this);
    return real_->CreateQuery(Type, ppQuery);
}
