/*
 * Reads whole source texts from disk or from an in-memory map, and builds the path of an included
 * file from that of the file including it.
 */
#include "SourceFiles.h"

#include <fstream>
#include <sstream>

std::optional<std::string> DiskSourceProvider::Read(const std::string& path) const
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::optional<std::string> MemorySourceProvider::Read(const std::string& path) const
{
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

std::string ResolveInclude(const std::string& includingFile, const std::string& name)
{
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos);
    if (absolute) return name;
    const size_t slash = includingFile.find_last_of("/\\");
    if (slash == std::string::npos) return name;
    // The slash is kept: "fx/copy.fxd" including "lib/sine.fxd" gives "fx/lib/sine.fxd". A ".." in
    // the name stays as written.
    return includingFile.substr(0, slash + 1) + name;
}
