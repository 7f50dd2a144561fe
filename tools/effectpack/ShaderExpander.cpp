// Shader expansion. Index:
//   [snippets]  `@name args` lines, recursively
//   [checks]    version line, no hand-written registers or defs
//   [symbols]   `$name` lookup and register allocation
//   [emit]      the assembly text with its defs
#include "ShaderExpander.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace {

// Also what ends a snippet that uses itself. Depth counts from 0 at the shader's own lines, so
// eight nested uses expand and the ninth is an error.
constexpr int kMaxSnippetDepth = 8;
constexpr int kSamplerRegisters = 16;

struct ExpandedLine {
    std::string text;
    LineOrigin origin;
};

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Located(const SourceLocation& where) { return where.file + ":" + std::to_string(where.line); }

// Replaces each `<sigil>identifier` for which `replace` gives text; leaves others.
template <class Replace>
std::string ReplaceNames(const std::string& text, char sigil, Replace replace)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != sigil) {
            out += text[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IdentifierChar(text[end])) ++end;
        // The callback runs for every sigil, with an empty name when no identifier follows, so to
        // keep a name it must return it with its sigil, as RegisterOf does. What it returns is not
        // scanned again.
        out += replace(text.substr(i + 1, end - i - 1));
        i = end;
    }
    return out;
}

// Expands one shader: the register counters, bindings and assigned names build up during Run and
// are not reset, so each shader needs a new Expander, as ExpandShader makes.
class Expander {
public:
    Expander(const EffectDescription& description, DiagnosticList& errors)
        : description_(description), errors_(errors)
    {
    }

    std::optional<ExpandedShader> Run(const ShaderSource& shader)
    {
        // The list may already hold errors when this run begins; only those added from here on
        // make it fail.
        const size_t errorsBefore = errors_.Items().size();
        std::vector<ExpandedLine> lines;
        for (const SourceLine& line : shader.lines) Expand(line.text, {line.where, {}}, 0, lines);
        // The pointer looks into `lines`, so nothing may be added to or removed from the vector
        // after this point; the loops below only change text in place.
        const ExpandedLine* version = CheckVersion(shader, lines);
        if (!version) return std::nullopt;
        // This has to run before Substitute, whose output is itself full of cN and sN words that
        // would be refused here.
        for (ExpandedLine& line : lines)
            if (&line != version) CheckHandWritten(line);
        for (ExpandedLine& line : lines)
            if (&line != version) line.text = Substitute(line);
        CheckRegisterBudget(shader.where);
        if (errors_.Items().size() != errorsBefore) return std::nullopt;
        return Emit(shader, lines, *version);
    }

private:
    // [snippets]
    void Expand(const std::string& text, const LineOrigin& origin, int depth, std::vector<ExpandedLine>& out)
    {
        const std::string trimmed = Trim(text);
        if (trimmed.empty() || trimmed[0] != '@') {
            out.push_back({text, origin});
            return;
        }
        size_t nameEnd = 1;
        while (nameEnd < trimmed.size() && IdentifierChar(trimmed[nameEnd])) ++nameEnd;
        const std::string name = trimmed.substr(1, nameEnd - 1);
        const SnippetDecl* snippet = description_.FindSnippet(name);
        if (!snippet) return errors_.Error(origin.where, "unknown snippet '@" + name + "'");
        if (depth >= kMaxSnippetDepth) return errors_.Error(origin.where, "snippets nest too deep at '@" + name + "'");
        const std::vector<std::string> arguments = SplitArguments(trimmed.substr(nameEnd));
        if (arguments.size() != snippet->arguments.size())
            return errors_.Error(origin.where, "'@" + name + "' takes " + std::to_string(snippet->arguments.size()) +
                                                   " arguments, got " + std::to_string(arguments.size()));
        const std::string note = "in @" + name + " used at " + Located(origin.where) +
                                 (origin.note.empty() ? "" : ", " + origin.note);
        for (const SourceLine& body : snippet->body) {
            // Arguments are put in before the line is expanded, so a body can pass them on: with x
            // = r0, `@inner %x` becomes `@inner r0`.
            const std::string bound = ReplaceNames(body.text, '%', [&](const std::string& argument) {
                const auto at = std::find(snippet->arguments.begin(), snippet->arguments.end(), argument);
                if (at != snippet->arguments.end()) return arguments[size_t(at - snippet->arguments.begin())];
                errors_.Error(body.where, "'%" + argument + "' is not an argument of snippet '" + name + "'");
                return std::string();
            });
            Expand(bound, {body.where, note}, depth + 1, out);
        }
    }

    static std::vector<std::string> SplitArguments(const std::string& text)
    {
        std::vector<std::string> arguments;
        // Without this check a snippet used with no arguments would seem to get one empty
        // argument. Elsewhere an empty piece counts: "r0," gives "r0" and "".
        if (Trim(text).empty()) return arguments;
        size_t start = 0;
        while (true) {
            const size_t comma = text.find(',', start);
            arguments.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos) return arguments;
            start = comma + 1;
        }
    }

    // [checks]
    const ExpandedLine* CheckVersion(const ShaderSource& shader, const std::vector<ExpandedLine>& lines)
    {
        const auto first = std::find_if(lines.begin(), lines.end(), [](const ExpandedLine& l) { return !Trim(l.text).empty(); });
        const std::string prefix = shader.stage == ShaderStage::Pixel ? "ps_" : "vs_";
        if (first == lines.end() || Trim(first->text).rfind(prefix, 0) != 0) {
            errors_.Error(first == lines.end() ? shader.where : first->origin.where,
                          "the shader must start with its version (" + prefix + "2_0)");
            return nullptr;
        }
        const std::string version = Trim(first->text);
        constantLimit_ = shader.stage == ShaderStage::Vertex ? 256 : (version == "ps_3_0" ? 224 : 32);
        // Run and Emit know the version line by this address, which keeps it out of the checks and
        // substitution and lets Emit put it first.
        return &*first;
    }

    // Registers come from names, so a hand-written cN, sN or def could collide with them.
    void CheckHandWritten(const ExpandedLine& line)
    {
        const std::string text = Trim(line.text);
        // A prefix test, so defi and defb are refused as well.
        if (text.rfind("def", 0) == 0)
            return Error(line, "write literals as a 'const' and use them by name, not with def");
        for (size_t i = 0; i < text.size();) {
            if (!IdentifierChar(text[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && IdentifierChar(text[end])) ++end;
            const std::string word = text.substr(i, end - i);
            const bool afterSigil = i > 0 && text[i - 1] == '$';
            // Only a whole word of c or s and digits is refused: "c0.x" fails at c0, as the dot
            // ends the word, while sincos, r0 and oC0 pass. After `$` such a word is a name and is
            // allowed.
            if (!afterSigil && word.size() > 1 && (word[0] == 'c' || word[0] == 's') &&
                std::all_of(word.begin() + 1, word.end(), [](unsigned char c) { return std::isdigit(c); }))
                return Error(line, "'" + word + "': use parameters, samplers and consts by name ($name)");
            i = end;
        }
    }

    // [symbols]
    std::string Substitute(const ExpandedLine& line)
    {
        return ReplaceNames(line.text, '$', [&](const std::string& name) { return RegisterOf(name, line); });
    }

    std::string RegisterOf(const std::string& name, const ExpandedLine& line)
    {
        if (const auto known = assigned_.find(name); known != assigned_.end()) return known->second;
        // Consts are looked up first, so a const hides a parameter of the same name. It takes one
        // register and a `def` but no binding.
        if (const ConstantDecl* constant = description_.FindConstant(name)) {
            usedConstants_.push_back({constant, nextConstant_});
            return Assign(name, "c", nextConstant_++);
        }
        const ParameterDecl* parameter = description_.FindParameter(name);
        if (!parameter) {
            Error(line, "'$" + name + "' is neither a parameter nor a const");
            return "$" + name;
        }
        if (parameter->fx.type == ParameterType::Texture) {
            Error(line, "'$" + name + "' is a texture: sample it through a sampler that reads it");
            return "$" + name;
        }
        if (parameter->fx.type == ParameterType::Sampler) {
            bindings_.push_back({name, ParameterType::Sampler, nextSampler_});
            return Assign(name, "s", nextSampler_++);
        }
        // The binding and the text name the first register; the rest follow it. A type of 4
        // registers placed at c2 leaves c6 as the next free one.
        bindings_.push_back({name, parameter->fx.type, nextConstant_});
        const int first = nextConstant_;
        nextConstant_ += RegisterCount(parameter->fx.type);
        return Assign(name, "c", first);
    }

    std::string Assign(const std::string& name, const char* file, int index)
    {
        return assigned_[name] = file + std::to_string(index);
    }

    // Allocation runs past the limit without stopping, so the message can give the full count.
    // Registers are handed out from 0 without gaps, which makes the next free index the number
    // used: 33 under ps_2_0 fails, 32 fits.
    void CheckRegisterBudget(const SourceLocation& where)
    {
        if (nextConstant_ > constantLimit_)
            errors_.Error(where, "the shader uses " + std::to_string(nextConstant_) + " constant registers; its version allows " +
                                     std::to_string(constantLimit_));
        if (nextSampler_ > kSamplerRegisters) errors_.Error(where, "the shader uses more than 16 samplers");
    }

    void Error(const ExpandedLine& line, const std::string& message)
    {
        errors_.Error(line.origin.where, line.origin.note.empty() ? message : message + " (" + line.origin.note + ")");
    }

    // [emit]
    static std::string Number(float value)
    {
        // Fixed notation: the assembler refuses exponents. Shortest text that reads back exactly.
        char text[64];
        // 64 characters are enough for every finite float in this notation, so the error code is
        // not read. to_chars writes no terminating zero, hence the length from result.ptr.
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
        return std::string(text, result.ptr);
    }

    ExpandedShader Emit(const ShaderSource& shader, const std::vector<ExpandedLine>& lines, const ExpandedLine& version)
    {
        ExpandedShader out;
        out.where = shader.where;
        out.bindings = bindings_;
        // Text and origins must grow together, one origin for each line, or assembler messages
        // would point at the wrong description line.
        const auto add = [&](const std::string& text, const LineOrigin& origin) {
            out.text += text + "\n";
            out.origins.push_back(origin);
        };
        add(version.text, version.origin);
        // The defs come after the version, which must be first, and before the code. Values 1,
        // 0.5, 0 and 2 in register 3 give "def c3, 1, 0.5, 0, 2".
        for (const auto& [constant, index] : usedConstants_) {
            std::string def = "def c" + std::to_string(index);
            for (float v : constant->values) def += ", " + Number(v);
            add(def, {constant->where, {}});
        }
        for (const ExpandedLine& line : lines)
            if (&line != &version) add(line.text, line.origin);
        return out;
    }

    const EffectDescription& description_;
    DiagnosticList& errors_;
    std::map<std::string, std::string> assigned_;
    std::vector<ConstantBinding> bindings_;
    std::vector<std::pair<const ConstantDecl*, int>> usedConstants_;
    int nextConstant_ = 0, nextSampler_ = 0, constantLimit_ = 32;
};

}  // namespace

std::optional<ExpandedShader> ExpandShader(const ShaderSource& shader, const EffectDescription& description,
                                           DiagnosticList& errors)
{
    return Expander(description, errors).Run(shader);
}
