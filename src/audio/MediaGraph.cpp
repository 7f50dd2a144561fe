/*
 * Builds a DirectShow filter graph for a file and drives it through the control, seeking, event
 * and audio interfaces that Create queries from the one graph object. PlayFile first tries
 * SetSource and Rebuild, which connect a source filter that the class keeps, and falls back to
 * RenderFile, where DirectShow picks the source itself. Both routes resolve the path, then empty
 * the graph through RemoveAllFilters, and end by running the control interface. FiltersOf supplies
 * the filter list for emptying, rebuilding and counting.
 */
#include "audio/MediaGraph.h"

#include "stream/LocalPath.h"

#include <vector>

namespace {

// Every filter of the graph, each holding its own reference.
std::vector<ComHolder<IBaseFilter>> FiltersOf(IGraphBuilder* builder)
{
    // The filters are collected before a caller touches the graph, since adding or removing one
    // puts a live enumerator out of sync.
    std::vector<ComHolder<IBaseFilter>> filters;
    ComHolder<IEnumFilters> list;
    if (!builder || FAILED(builder->EnumFilters(list.Receive())) || !list) return filters;
    for (;;) {
        // A fresh holder each pass gives Next an empty slot to fill; its reference then moves into
        // the vector.
        ComHolder<IBaseFilter> filter;
        if (list->Next(1, filter.Receive(), nullptr) != S_OK || !filter) break;
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace

bool MediaGraph::Create(HWND notifyWindow, UINT message)
{
    CoInitialize(nullptr);
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IGraphBuilder, reinterpret_cast<void**>(builder_.Receive()))))
        return false;
    if (FAILED(builder_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control_.Receive())))) return false;
    if (FAILED(builder_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking_.Receive())))) return false;
    if (FAILED(builder_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events_.Receive())))) return false;
    if (FAILED(builder_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio_.Receive())))) return false;
    return SUCCEEDED(events_->SetNotifyWindow(reinterpret_cast<OAHWND>(notifyWindow), static_cast<long>(message), 0));
}

void MediaGraph::Release()
{
    audio_.Reset();
    events_.Reset();
    seeking_.Reset();
    control_.Reset();
    source_.Reset();
    builder_.Reset();
}

void MediaGraph::PlayFile(const std::wstring& path)
{
    if (SetSource(path) && Rebuild()) return;
    Stop();
    RenderFile(path);
}

void MediaGraph::RemoveAllFilters()
{
    Stop();
    source_.Reset();
    // Without a graph the list is empty, so builder_ is not dereferenced here.
    for (const ComHolder<IBaseFilter>& filter : FiltersOf(builder_.Get())) builder_->RemoveFilter(filter.Get());
}

bool MediaGraph::SetSource(const std::wstring& path)
{
    // Resolving comes before emptying, so a refused path leaves the present filters and source in
    // place.
    const std::wstring local = ResolveDocumentPath(path);
    if (!builder_ || local.empty()) return false;
    RemoveAllFilters();
    return SUCCEEDED(builder_->AddSourceFilter(local.c_str(), local.c_str(), source_.Receive())) && source_;
}

bool MediaGraph::Rebuild()
{
    try {
        ComHolder<IPin> output;
        if (!source_ || !control_ || !builder_) return false;
        if (FAILED(source_->FindPin(L"Output", output.Receive())) || !output) return false;
        control_->Stop();
        const std::vector<ComHolder<IBaseFilter>> filters = FiltersOf(builder_.Get());
        if (filters.empty()) return false;
        // Removing a filter breaks its pin connections, and adding it back leaves it unconnected
        // for Render. The vector's references keep each filter alive while it is out of the graph.
        for (const ComHolder<IBaseFilter>& filter : filters) {
            builder_->RemoveFilter(filter.Get());
            builder_->AddFilter(filter.Get(), nullptr);
        }
        if (FAILED(builder_->Render(output.Get()))) return false;
        Rewind();
        return true;
    } catch (...) {
        return false;
    }
}

bool MediaGraph::RenderFile(const std::wstring& path)
{
    const std::wstring local = ResolveDocumentPath(path);
    if (!builder_ || local.empty()) return false;
    RemoveAllFilters();
    if (FAILED(builder_->RenderFile(local.c_str(), nullptr))) return false;
    LONGLONG duration = 0;
    GetDuration(duration);
    return control_ && SUCCEEDED(control_->Run());
}

bool MediaGraph::Rewind()
{
    if (!control_) return false;
    LONGLONG start = 0;
    // Only the current position moves to 0; the stop position stays as it is.
    const bool seeked = seeking_ && SUCCEEDED(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                                     AM_SEEKING_NoPositioning));
    // Run is tried even when the seek failed, so the graph may be running although the answer is
    // false.
    return SUCCEEDED(control_->Run()) && seeked;
}

void MediaGraph::Stop()
{
    if (control_) control_->Stop();
}

void MediaGraph::SetVolume(long hundredthsOfDecibel)
{
    if (audio_) audio_->put_Volume(hundredthsOfDecibel);
}

void MediaGraph::SetBalance(long hundredthsOfDecibel)
{
    if (audio_) audio_->put_Balance(hundredthsOfDecibel);
}

long MediaGraph::FetchEvent()
{
    if (!events_) return -1;
    long code = 0;
    LONG_PTR first = 0, second = 0;
    if (FAILED(events_->GetEvent(&code, &first, &second, 0))) return -1;
    // Event parameters can carry strings or references that GetEvent handed over, so they are
    // freed before the code alone is returned.
    events_->FreeEventParams(code, first, second);
    return code;
}

bool MediaGraph::IsStopped(DWORD timeoutMs)
{
    if (!control_) return false;
    OAFilterState state = State_Running;
    // A transition still under way answers with a success code, so SUCCEEDED lets it through and
    // the reported state decides.
    return SUCCEEDED(control_->GetState(static_cast<LONG>(timeoutMs), &state)) && state == State_Stopped;
}

bool MediaGraph::ReachedEnd()
{
    if (!seeking_) return false;
    LONGLONG current = 0, stop = 0;
    return SUCCEEDED(seeking_->GetPositions(&current, &stop)) && current >= stop;
}

bool MediaGraph::GetDuration(LONGLONG& duration)
{
    LONGLONG read = 0;
    if (!seeking_ || FAILED(seeking_->GetDuration(&read))) return false;
    duration = read;
    return true;
}

bool MediaGraph::GetPosition(LONGLONG& position)
{
    LONGLONG read = 0;
    if (!seeking_ || FAILED(seeking_->GetCurrentPosition(&read))) return false;
    position = read;
    return true;
}

size_t MediaGraph::FilterCount() { return FiltersOf(builder_.Get()).size(); }
