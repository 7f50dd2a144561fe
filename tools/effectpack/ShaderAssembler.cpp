/*
 * Assembles an expanded shader with D3DX and returns its tokens with the constant table inserted,
 * or nothing on failure. The assembler counts lines of the expanded text, so its messages are
 * split up and each is traced through the shader's line origins back to the description. A failure
 * reported by the assembler leaves at least one error in the list.
 */
#include "ShaderAssembler.h"

#include "common/ComHolder.h"

#include <d3dx9shader.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The line number an assembler message gives: Wine writes "Line 12: ...", D3DX on
// Windows "(12): error ..." or "(12,5): ...", a preprocessor "name:12:3: ...".
int MessageLine(const std::string& message)
{
    // Gives 0 when no digit stands at `at`, which the searches below take as "try the next place".
    const auto numberAt = [&](size_t at) {
        int value = 0;
        size_t i = at;
        while (i < message.size() && std::isdigit(static_cast<unsigned char>(message[i]))) value = value * 10 + (message[i++] - '0');
        return i > at ? value : 0;
    };
    if (const size_t at = message.find("Line "); at != std::string::npos)
        if (const int line = numberAt(at + 5)) return line;
    for (size_t at = message.find('('); at != std::string::npos; at = message.find('(', at + 1))
        if (const int line = numberAt(at + 1)) return line;
    // Tries each colon in turn: in "C:\fx\a.psh:12:3" the first is followed by a backslash and
    // gives 0, the second gives 12.
    for (size_t at = message.find(':'); at != std::string::npos; at = message.find(':', at + 1))
        if (const int line = numberAt(at + 1)) return line;
    return 0;
}

// Wine's "Line 12: " names a line of the expanded text, which means nothing to the reader.
std::string WithoutLinePrefix(const std::string& message)
{
    if (message.rfind("Line ", 0) != 0) return message;
    const size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

void ReportMessages(const ExpandedShader& shader, const std::string& text, DiagnosticList& errors)
{
    size_t start = 0;
    bool reported = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string message = text.substr(start, end - start);
        start = end + 1;
        if (message.find_first_not_of(" \t\r") == std::string::npos) continue;
        const int line = MessageLine(message);
        if (line >= 1 && size_t(line) <= shader.origins.size()) {
            const LineOrigin& origin = shader.origins[size_t(line) - 1];
            errors.Error(origin.where, "assembler: " + WithoutLinePrefix(message) +
                                           (origin.note.empty() ? "" : " (" + origin.note + ")"));
        } else {
            // The message keeps its line prefix here, as no origin could be found for it.
            errors.Error(shader.where, "assembler: " + message);
        }
        reported = true;
    }
    // BuildShader turns a failure into an empty shader, so without an error here the pass would be
    // written as if it had none.
    if (!reported) errors.Error(shader.where, "the shader does not assemble");
}

}  // namespace

std::optional<std::vector<uint32_t>> AssembleShader(const ExpandedShader& shader, DiagnosticList& errors)
{
    ComHolder<ID3DXBuffer> code, messages;
    const HRESULT hr = D3DXAssembleShader(shader.text.c_str(), UINT(shader.text.size()), nullptr, nullptr, 0,
                                          code.Receive(), messages.Receive());
    // Eight bytes are two tokens, the least that a version token and an end token take.
    if (FAILED(hr) || !code || code->GetBufferSize() < 8 || code->GetBufferSize() % 4) {
        std::string text;
        if (messages) text.assign(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
        // Passing `c_str()` ends the text at its first zero, so a terminator counted in the buffer
        // size does not become part of a message.
        ReportMessages(shader, text.c_str(), errors);
        return std::nullopt;
    }
    std::vector<uint32_t> tokens(code->GetBufferSize() / 4);
    std::memcpy(tokens.data(), code->GetBufferPointer(), code->GetBufferSize());
    return InsertConstantTable(tokens, shader.bindings);
}
