// Where the packer reads descriptions and their includes from: the disk for the build,
// memory for tests that pack a description in-process.
#pragma once

#include <map>
#include <optional>
#include <string>

class SourceProvider {
public:
    virtual ~SourceProvider() = default;
    // The whole text of `path`, or nothing when it cannot be read.
    virtual std::optional<std::string> Read(const std::string& path) const = 0;
};

class DiskSourceProvider final : public SourceProvider {
public:
    std::optional<std::string> Read(const std::string& path) const override;
};

class MemorySourceProvider final : public SourceProvider {
public:
    void Add(std::string path, std::string text) { files_[std::move(path)] = std::move(text); }
    std::optional<std::string> Read(const std::string& path) const override;

private:
    std::map<std::string, std::string> files_;
};

// `name` relative to the folder of `includingFile` (both may use '/' or '\\').
std::string ResolveInclude(const std::string& includingFile, const std::string& name);
