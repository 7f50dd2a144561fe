// DS_MP3_Constructor: a sound object playing MP3 bytes of the document through a
// DirectShow graph of its own (no notifications; polled every frame).
//
// Stored form: "DS_MP3_Constructor", int32 version 1, the data record (uint32 size, the
// bytes, string path), then the DS_Sound_Ctrl part.
//
// Preparing writes the bytes to a temporary file ("mp3-<k>-<name>", k counting the
// objects prepared in this process, so each run overwrites the same files), builds the
// graph around it and sets the time line's visible range to the whole seconds of its
// duration. Per frame with state code s: a stopped graph (asked without waiting) is
// seeked to the start and run when s = 0, rebuilt only when it cannot seek; the graph
// stops at its end or at s = 1. A graph that could not be built (at preparation or a
// later rebuild) is not rebuilt again: under Wine a failed
// build of undecodable data blocks for about a second, and a retry every frame would
// stall the show. Such an object stays silent, like a WAV object without data.
#pragma once

#include "audio/MediaGraph.h"
#include "audio/SoundObject.h"
#include "stream/Records.h"

#include <string>

class DS_MP3_Constructor final : public DS_Sound_Ctrl {
public:
    DS_MP3_Constructor() = default;
    // The base part and the record only: a copy has no graph and no temporary file, so
    // two objects never release one graph or delete one file.
    DS_MP3_Constructor(const DS_MP3_Constructor& other);
    // Releases the graph and deletes the temporary file.
    ~DS_MP3_Constructor() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The record, then the DS_Sound_Ctrl part (the registry has read name and version).
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    void Prepare() override;
    void Stop() override;
    void Update(double objectTime) override;
    std::unique_ptr<DS_Sound_Ctrl> Clone() const override;

    const std::wstring& TempPath() const { return tempPath_; }
    MediaGraph& Graph() { return graph_; }

    DataRecord record;

private:
    // Writes the bytes (or copies the stored local file) to the temporary path.
    void WriteTempFile();
    void ApplyLevels();
    void SetDurationFromGraph();

    MediaGraph graph_;
    std::wstring tempPath_;
    bool rebuildFailed_ = false;  // the graph could not be built: never rebuilt again
};
