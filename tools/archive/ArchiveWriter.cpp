/*
 * Encodes typed values, strings and resource records into one growing byte block, in host byte
 * order and with no padding between them. Each Write method ends in ByteSink::Append, through
 * AppendValue for a fixed-size value or through WriteWideString for text, so the order of calls is
 * the layout of the output. The writer only borrows its sink, which must outlive it.
 */
#include "archive/ArchiveWriter.h"

#include "stream/Records.h"

void ByteSink::Append(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
}

void WriteWideString(ByteSink& sink, const ds_string& value)
{
    static const uint8_t prefix[3] = {0xFF, 0xFE, 0xFF};
    sink.Append(prefix, sizeof prefix);
    const size_t length = value.size();
    // A length of 255 can't use the one-byte form, as 0xFF announces a 16-bit length, and 65535
    // likewise moves on to 32 bits: 254 is stored as FE, 255 as FF FF 00, 65535 as FF FF FF FF FF
    // 00 00.
    if (length < 0xFF) {
        sink.AppendValue(static_cast<uint8_t>(length));
    } else if (length < 0xFFFF) {
        sink.AppendValue(uint8_t{0xFF});
        sink.AppendValue(static_cast<uint16_t>(length));
    } else {
        sink.AppendValue(uint8_t{0xFF});
        sink.AppendValue(uint16_t{0xFFFF});
        sink.AppendValue(static_cast<uint32_t>(length));
    }
    sink.Append(value.data(), length * sizeof(wchar_t));
}

void DS_IOF_W<ByteSink>::WriteDataRecord(const DataRecord& record)
{
    // The size goes out even when it is zero, so an empty record is still its size followed by its
    // name.
    sink_->AppendValue(record.Size());
    if (record.Size() != 0) sink_->Append(record.Data(), record.Size());
    WriteWideString(*sink_, record.Name());
}

void DS_IOF_W<ByteSink>::WriteResourceRecord(const ResourceRecord& record)
{
    sink_->AppendValue(record.ResourceId());
    WriteWideString(*sink_, record.ModulePath());
    WriteDataRecord(record);
}

void DS_IOF_W<ByteSink>::WriteString(const ds_string& value) { WriteWideString(*sink_, value); }
void DS_IOF_W<ByteSink>::WriteInt64(const int64_t& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteFloat(const float& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteInt(const int32_t& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteShort(const int16_t& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteUInt(const uint32_t& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteChar(const char& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteLong(const long& value) { sink_->AppendValue(value); }
void DS_IOF_W<ByteSink>::WriteBool(const bool& value) { sink_->AppendValue(static_cast<uint8_t>(value ? 1 : 0)); }

void DS_IOF_W<ByteSink>::WritePoint(const POINT& value)
{
    sink_->AppendValue(static_cast<int32_t>(value.x));
    sink_->AppendValue(static_cast<int32_t>(value.y));
}
