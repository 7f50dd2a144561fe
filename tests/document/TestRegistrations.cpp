// Registered from this object file alone: nothing else references it, so the
// readers exist only if the object file survives linking.
#include "document/TestItems.h"

// The registry is a local static, built on the first call, so code that runs during static
// initialization in whatever order still gets a constructed one.
ReaderRegistry<TestItem>& GetTestReaders()
{
    static ReaderRegistry<TestItem> registry;
    return registry;
}

void TestLabel::ReadFields(DS_IOF_Virtual& archive, int32_t storedVersion)
{
    version = storedVersion;
    archive.ReadString(text);
    archive.ReadUInt(value);
    // The unsigned comparison makes a stored -1 count as the newest version, so the weight is
    // read. Versions 0 and 1 leave it at 0.5.
    if (static_cast<uint32_t>(storedVersion) > 1) archive.ReadFloat(weight);
}

void TestLabel::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"TestLabel");
    archive.WriteInt(2);
    archive.WriteString(text);
    archive.WriteUInt(value);
    archive.WriteFloat(weight);
}

void TestBundle::ReadFields(DS_IOF_Virtual& archive, int32_t storedVersion)
{
    version = storedVersion;
    archive.ReadResourceRecord(record);
    ReadGuid(archive, key);
    const int32_t count = archive.ReadCount(4 + 4);  // at least an empty name and a version
    for (int32_t i = 0; i < count && !archive.Exhausted(); ++i) {
        std::unique_ptr<TestItem> child = ReadByName(GetTestReaders(), archive);
        // A child during which the archive ran out is dropped, while the children before it are
        // kept.
        if (!child || archive.Exhausted()) break;
        children.push_back(std::move(child));
    }
}

void TestBundle::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"TestBundle");
    archive.WriteInt(1);
    archive.WriteResourceRecord(record);
    WriteGuid(archive, key);
    archive.WriteInt(static_cast<int32_t>(children.size()));
    // Children write their own name and version first, which ReadByName needs to pick the reader.
    for (const auto& child : children) child->Write(archive);
}

LUMEN_REGISTER_READER(TestLabel, TestItem, GetTestReaders, L"TestLabel");
LUMEN_REGISTER_READER(TestBundle, TestItem, GetTestReaders, L"TestBundle");
