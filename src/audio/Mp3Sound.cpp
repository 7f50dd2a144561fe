#include "audio/Mp3Sound.h"

#include "audio/SoundLevels.h"
#include "audio/TempFile.h"
#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "stream/LocalPath.h"

LUMEN_REGISTER_OBJECT(DS_MP3_Constructor, L"DS_MP3_Constructor");

namespace {

constexpr int32_t kMp3Version = 1;
constexpr LONGLONG kUnitsPerSecond = 10000000;  // DirectShow reference time: 100 ns

// Counts the MP3 objects prepared in this process; it names their temporary files.
size_t NextMp3FileIndex()
{
    static size_t next = 0;
    return next++;
}

}  // namespace

DS_MP3_Constructor::DS_MP3_Constructor(const DS_MP3_Constructor& other) : DS_Sound_Ctrl(other), record(other.record) {}

DS_MP3_Constructor::~DS_MP3_Constructor()
{
    graph_.Release();
    if (!tempPath_.empty()) DeleteFileW(tempPath_.c_str());
}

void DS_MP3_Constructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_MP3_Constructor");
    archive.WriteInt(kMp3Version);
    archive.WriteDataRecord(record);
    WriteFields(archive);
}

void DS_MP3_Constructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadDataRecord(record);
    DS_Sound_Ctrl::ReadFields(archive);
}

void DS_MP3_Constructor::WriteTempFile()
{
    tempPath_ = TempFilePathFor(L"mp3", NextMp3FileIndex(), record.Name());
    if (record.Size() > 0)
        WriteWholeFile(tempPath_, record.Data(), record.Size());
    else if (const std::wstring local = ResolveDocumentPath(record.Name()); !local.empty())
        CopyFileW(local.c_str(), tempPath_.c_str(), FALSE);
}

void DS_MP3_Constructor::SetDurationFromGraph()
{
    LONGLONG duration = 0;
    if (!graph_.GetDuration(duration)) return;
    const unsigned int hundredths = SaturatingCast<unsigned int>(static_cast<double>(duration / kUnitsPerSecond) * 100.0);
    DS_TimeLineControl& timeLine = TimeLine();
    timeLine.visibleRange.maximum.SetValue(hundredths, nullptr);
    timeLine.visibleRange.minimum.SetValue(hundredths, nullptr);
    timeLine.fadeOut.SetValue(0, nullptr);
    timeLine.fadeIn.SetValue(0, nullptr);
}

void DS_MP3_Constructor::Prepare()
{
    if (!tempPath_.empty()) return;  // prepared once
    graph_.Create(nullptr, 0x8000);
    WriteTempFile();
    rebuildFailed_ = !(graph_.SetSource(tempPath_) && graph_.Rebuild());
    SetDurationFromGraph();
    Stop();
}

void DS_MP3_Constructor::Stop() { graph_.Stop(); }

void DS_MP3_Constructor::ApplyLevels()
{
    graph_.SetVolume(GraphVolume(volume.value));
    graph_.SetBalance(GraphBalance(pan.value));
}

void DS_MP3_Constructor::Update(double)
{
    if (!graph_.HasControl()) return;
    const int state = TimeLine().GetStateCode();
    // At its end the clip stops, and the next visible frame plays it from the start.
    // The state is asked without waiting (a graph in transition answers its target
    // state), and the built graph is seeked back; rebuilding it, which stalls the frame
    // for tens of milliseconds, is only the fallback when the graph cannot seek.
    if (state == 0 && !rebuildFailed_ && graph_.IsStopped(0)) {
        if (graph_.Rewind() || graph_.Rebuild())
            ApplyLevels();
        else
            rebuildFailed_ = true;
    }
    if (state == 1 || graph_.ReachedEnd()) Stop();
}

std::unique_ptr<DS_Sound_Ctrl> DS_MP3_Constructor::Clone() const { return std::make_unique<DS_MP3_Constructor>(*this); }
