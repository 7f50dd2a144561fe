// effectpack: packs effect descriptions into fx_2_0 binaries.
//
//   effectpack --out DIR DESCRIPTION...
//
// Writes DIR/<name>.fxo for each DESCRIPTION (<name> is its file name without the
// extension). Errors go to stderr as "file:line: error: ..."; the exit status is 1
// when any description has errors, and no output is left for it.
#include "EffectPacker.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string OutputPath(const std::string& folder, const std::string& description)
{
    const size_t slash = description.find_last_of("/\\");
    std::string name = description.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return folder + "/" + name + ".fxo";
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder;
    std::vector<std::string> descriptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) folder = argv[++i];
        else descriptions.push_back(arg);
    }
    if (folder.empty() || descriptions.empty()) {
        std::fprintf(stderr, "usage: effectpack --out DIR DESCRIPTION...\n");
        return 2;
    }
    const DiskSourceProvider disk;
    int status = 0;
    for (const std::string& description : descriptions) {
        const PackResult result = PackEffect(description, disk);
        const std::string output = OutputPath(folder, description);
        if (result.Ok() && WriteFile(output, result.bytes)) continue;
        std::fputs(result.errors.Empty() ? (description + ":0: error: cannot write " + output + "\n").c_str()
                                         : result.errors.Text().c_str(),
                   stderr);
        std::remove(output.c_str());
        status = 1;
    }
    return status;
}
