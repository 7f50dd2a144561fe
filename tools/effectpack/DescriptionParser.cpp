// Description parser. Index:
//   [text]        comments, trimming, words, numbers
//   [cursor]      lines of one file
//   [top]         top-level statements: include, parameters, samplers, consts, snippets
//   [blocks]      sampler, snippet, technique, pass and shader blocks
//   [checks]      what can only be checked once everything is read
#include "DescriptionParser.h"

#include "StateNames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// The first file has depth 0, so a chain of eight includes below it is still read and the ninth is
// refused.
constexpr int kMaxIncludeDepth = 8;

// [text]
std::string Trim(const std::string& text)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    const auto first = std::find_if(text.begin(), text.end(), notSpace);
    // For blank text `first` is the end and `last` the beginning, so the comparison below yields
    // an empty string instead of a reversed range.
    const auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

// Removes a "//" comment; in shader assembly also a ";" comment.
std::string StripComment(const std::string& text, bool assembly)
{
    size_t cut = text.find("//");
    // npos is the largest size_t, so min picks whichever comment mark comes first and stays npos
    // only when neither is there.
    if (assembly) cut = std::min(cut, text.find(';'));
    return cut == std::string::npos ? text : text.substr(0, cut);
}

bool IsIdentifier(const std::string& word)
{
    if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) return false;
    return std::all_of(word.begin(), word.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// First word of `text` and the rest, trimmed.
std::pair<std::string, std::string> SplitWord(const std::string& text)
{
    // Expects text that is already trimmed; a leading blank would give an empty first word.
    // "float4 tint = 1" splits into "float4" and "tint = 1".
    const size_t end = text.find_first_of(" \t");
    if (end == std::string::npos) return {text, {}};
    return {text.substr(0, end), Trim(text.substr(end))};
}

// "left = right", trimmed; false when there is no '='.
bool SplitAssignment(const std::string& text, std::string& left, std::string& right)
{
    const size_t eq = text.find('=');
    // On failure `left` and `right` keep what the caller put in them, which NumericParameter
    // relies on. Only the first '=' splits, so a later one stays in `right`.
    if (eq == std::string::npos) return false;
    left = Trim(text.substr(0, eq));
    right = Trim(text.substr(eq + 1));
    return true;
}

// Numbers separated by commas and/or spaces; nothing when one is not a finite number.
std::optional<std::vector<float>> ParseFloats(const std::string& text)
{
    // Blank text gives an empty list, not a failure, so callers must check the count themselves.
    // Commas count as spaces, so "1,,2" reads as two numbers.
    std::vector<float> values;
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    const char* p = spaced.c_str();
    while (true) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // A number must be followed by a space or the end, so "1.5f" is refused as a whole. The
        // isfinite test catches "inf" and "nan", which strtof accepts, and values too large for a
        // float.
        if (end == p || !std::isfinite(v) || (*end && !std::isspace(static_cast<unsigned char>(*end)))) return std::nullopt;
        values.push_back(v);
        p = end;
    }
    return values;
}

std::optional<ParameterType> NumericTypeNamed(const std::string& word)
{
    if (word == "float") return ParameterType::Float;
    if (word == "float2") return ParameterType::Float2;
    if (word == "float3") return ParameterType::Float3;
    if (word == "float4") return ParameterType::Float4;
    if (word == "float4x4") return ParameterType::Float4x4;
    return std::nullopt;
}

// [cursor]
class Cursor {
public:
    Cursor(std::string file, const std::string& text) : file_(std::move(file))
    {
        size_t start = 0;
        // With <= a text that ends in a newline gets one last empty line, and an empty file still
        // has one line. The loop stops because `start` becomes size + 1 after the last piece.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(std::move(line));
            start = end + 1;
        }
    }

    // The next raw line; false at the end of the file.
    bool Next(std::string& raw, SourceLocation& where)
    {
        if (next_ >= lines_.size()) return false;
        // next_ is already advanced when the location is filled in, so reported line numbers start
        // at 1.
        raw = lines_[next_++];
        where = {file_, int(next_)};
        return true;
    }

    const std::string& File() const { return file_; }

private:
    std::string file_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// Reads statements line by line into description_. ParseFile hands each non-blank line to
// TopStatement, and a statement that opens a block pulls its further lines from the same Cursor,
// so the loop in ParseFile goes on after that block's "end". Errors are collected and parsing
// continues, so one run can report many. The source provider and the error list are held by
// reference and must outlive the parser.
class Parser {
public:
    Parser(const SourceProvider& files, DiagnosticList& errors) : files_(files), errors_(errors) {}

    void ParseFile(const std::string& path, const SourceLocation& from, int depth)
    {
        // includeStack_ holds just the files being read at the moment, so including a file again
        // after it was finished is not a circle; its declarations are then reported as duplicates.
        // Paths are compared as plain text.
        if (depth > kMaxIncludeDepth ||
            std::find(includeStack_.begin(), includeStack_.end(), path) != includeStack_.end()) {
            errors_.Error(from, "include of '" + path + "' goes round in a circle or too deep");
            return;
        }
        const std::optional<std::string> text = files_.Read(path);
        if (!text) {
            errors_.Error(from, "cannot read '" + path + "'");
            return;
        }
        // Pushed only after a successful read and popped after the loop, which has no early
        // return, so the stack matches the nesting of open files.
        includeStack_.push_back(path);
        Cursor cursor(path, *text);
        std::string raw;
        SourceLocation where;
        while (cursor.Next(raw, where)) {
            const std::string line = Trim(StripComment(raw, false));
            if (!line.empty()) TopStatement(cursor, line, where, depth);
        }
        includeStack_.pop_back();
    }

    EffectDescription Finish(const SourceLocation& file)
    {
        // Done last because a sampler may name a texture that is declared further down or in a
        // later include.
        CheckSamplerTextures();
        if (description_.techniques.empty()) errors_.Error(file, "the effect has no technique");
        // Moves the result out of the parser, so Finish can be called only once and after all
        // parsing.
        return std::move(description_);
    }

private:
    // [top]
    void TopStatement(Cursor& cursor, const std::string& line, const SourceLocation& where, int depth)
    {
        const auto [keyword, rest] = SplitWord(line);
        if (keyword == "include") return Include(rest, where, depth);
        if (const auto type = NumericTypeNamed(keyword)) return NumericParameter(*type, rest, where);
        if (keyword == "texture") return TextureParameter(rest, where);
        if (keyword == "sampler") return Sampler(cursor, rest, where);
        if (keyword == "const") return Constant(rest, where);
        if (keyword == "snippet") return Snippet(cursor, rest, where);
        if (keyword == "technique") return Technique(cursor, rest, where);
        // A stray "end" lands here too, and so does each non-blank line of a block whose opening
        // keyword was misspelt, unless that line starts with a known keyword.
        errors_.Error(where, "unknown statement '" + keyword + "'");
    }

    void Include(const std::string& rest, const SourceLocation& where, int depth)
    {
        // The size test keeps a single quote character from passing as both the opening and the
        // closing one.
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
            errors_.Error(where, "include needs a quoted file name");
            return;
        }
        // The name is resolved against the file that holds the include statement, not the first
        // file; depth + 1 is what ends a long chain.
        ParseFile(ResolveInclude(where.file, rest.substr(1, rest.size() - 2)), where, depth + 1);
    }

    // Claims `name` for the `$` namespace (parameters and constants) and for snippets.
    bool Declare(const std::string& name, const SourceLocation& where, const char* what)
    {
        if (!IsIdentifier(name)) {
            errors_.Error(where, std::string(what) + " name '" + name + "' is not an identifier");
            return false;
        }
        // emplace leaves an existing entry alone, so a duplicate is reported with the place of the
        // first declaration. The map lives as long as the parser and therefore covers included
        // files as well.
        const auto [it, fresh] = declared_.emplace(name, where);
        if (!fresh) {
            errors_.Error(where, "'" + name + "' is already declared at " + it->second.file + ":" +
                                     std::to_string(it->second.line));
            return false;
        }
        return true;
    }

    void NumericParameter(ParameterType type, const std::string& rest, const SourceLocation& where)
    {
        // Without an '=' SplitAssignment leaves `name` untouched, so the whole rest of the line is
        // taken as the name and the zeros set below stay as the default.
        std::string name = rest, values;
        const bool hasValue = SplitAssignment(rest, name, values);
        if (!Declare(name, where, "parameter")) return;
        ParameterDecl decl{{name, type, std::vector<float>(FloatCount(type), 0.0f), {}, {}}, where};
        if (hasValue) {
            const auto parsed = ParseFloats(values);
            // The count must match the type exactly; a single number is not spread over a vector.
            // On a mismatch the parameter is dropped, but its name stays claimed.
            if (!parsed || parsed->size() != FloatCount(type)) {
                errors_.Error(where, "'" + name + "' needs " + std::to_string(FloatCount(type)) +
                                         " finite numbers as its default value");
                return;
            }
            decl.fx.value = *parsed;
        }
        description_.parameters.push_back(std::move(decl));
    }

    void TextureParameter(const std::string& name, const SourceLocation& where)
    {
        if (Declare(name, where, "texture")) description_.parameters.push_back({{name, ParameterType::Texture, {}, {}, {}}, where});
    }

    void Constant(const std::string& rest, const SourceLocation& where)
    {
        std::string name, values;
        if (!SplitAssignment(rest, name, values)) {
            errors_.Error(where, "a const needs a value: const NAME = x, y, z, w");
            return;
        }
        if (!Declare(name, where, "const")) return;
        const auto parsed = ParseFloats(values);
        // ParseFloats accepts blank text, hence the test for empty. The upper limit keeps the copy
        // below within decl.values; a shorter list fills just the first components.
        if (!parsed || parsed->empty() || parsed->size() > 4) {
            errors_.Error(where, "const '" + name + "' needs one to four finite numbers");
            return;
        }
        ConstantDecl decl{name, {}, where};
        std::copy(parsed->begin(), parsed->end(), decl.values.begin());
        description_.constants.push_back(decl);
    }

    // [blocks]
    // Calls `line` for each line of a block up to its "end"; reports a missing "end".
    void Block(Cursor& cursor, const SourceLocation& opened, const std::string& what, bool assembly,
               const std::function<void(const std::string&, const SourceLocation&)>& line)
    {
        std::string raw;
        SourceLocation where;
        while (cursor.Next(raw, where)) {
            const std::string text = Trim(StripComment(raw, assembly));
            // Compared after comments and blanks are removed, so "end // done" closes the block
            // but "end pass" does not.
            if (text == "end") return;
            // Assembly blocks also receive blank and comment-only lines, as empty strings, so the
            // stored lines match the source lines one to one.
            if (!text.empty() || assembly) line(text, where);
        }
        // Reported where the block was opened, since the search has by then run to the end of the
        // file. Each enclosing block then finds no "end" either and adds its own error.
        errors_.Error(opened, what + " has no 'end'");
    }

    void Sampler(Cursor& cursor, const std::string& rest, const SourceLocation& where)
    {
        std::string name, texture;
        const bool valid = SplitAssignment(rest, name, texture);
        if (!valid) errors_.Error(where, "a sampler names its texture: sampler NAME = TEXTURE");
        ParameterDecl decl{{name, ParameterType::Sampler, {}, texture, {}}, where};
        // The block is read even when the heading was wrong; otherwise its state lines would reach
        // TopStatement and each be reported as an unknown statement.
        Block(cursor, where, "sampler '" + name + "'", false, [&](const std::string& text, const SourceLocation& at) {
            SamplerState(decl.fx.samplerStates, text, at);
        });
        // The name is claimed only after the block, so a duplicate sampler still has its states
        // checked. Whether the texture exists is left to CheckSamplerTextures.
        if (valid && Declare(name, where, "sampler")) description_.parameters.push_back(std::move(decl));
    }

    void SamplerState(std::vector<FxState>& states, const std::string& text, const SourceLocation& where)
    {
        std::string name, value;
        if (!SplitAssignment(text, name, value)) return errors_.Error(where, "expected 'State = VALUE'");
        const StateInfo* info = FindSamplerState(name);
        if (!info) return errors_.Error(where, "unknown sampler state '" + name + "'");
        const auto parsed = ParseStateValue(*info, value);
        if (!parsed) return errors_.Error(where, "'" + value + "' is not a value of " + name);
        // Duplicates are found by the id from the state table, not by the text of the line; the
        // first setting is kept.
        if (std::any_of(states.begin(), states.end(), [&](const FxState& s) { return s.id == info->id; }))
            return errors_.Error(where, name + " is set twice");
        // The 0 fills the index field, which PassState uses for a texture stage.
        states.push_back({info->id, 0, *parsed});
    }

    void Snippet(Cursor& cursor, const std::string& rest, const SourceLocation& where)
    {
        auto [name, arguments] = SplitWord(rest);
        SnippetDecl decl{name, {}, {}, where};
        // Arguments may be separated by commas, blanks or both: "blend a, b" gives the name
        // "blend" and the arguments "a" and "b".
        std::replace(arguments.begin(), arguments.end(), ',', ' ');
        for (std::string list = Trim(arguments); !list.empty();) {
            auto [argument, more] = SplitWord(list);
            if (!IsIdentifier(argument)) errors_.Error(where, "snippet argument '" + argument + "' is not an identifier");
            // A bad argument is reported but still stored, so those after it keep their positions.
            decl.arguments.push_back(argument);
            list = more;
        }
        Block(cursor, where, "snippet '" + name + "'", true, [&](const std::string& text, const SourceLocation& at) {
            decl.body.push_back({text, at});
        });
        // Checked after the block so that the body is consumed in any case. Snippet names are
        // compared only with other snippets, not with declared_, and the first declaration wins.
        if (description_.FindSnippet(name)) errors_.Error(where, "snippet '" + name + "' is already declared");
        else if (!IsIdentifier(name)) errors_.Error(where, "snippet name '" + name + "' is not an identifier");
        else description_.snippets.push_back(std::move(decl));
    }

    void Technique(Cursor& cursor, const std::string& name, const SourceLocation& where)
    {
        TechniqueDecl technique{name, where, {}};
        if (!IsIdentifier(name)) errors_.Error(where, "technique name '" + name + "' is not an identifier");
        Block(cursor, where, "technique '" + name + "'", false, [&](const std::string& text, const SourceLocation& at) {
            const auto [keyword, passName] = SplitWord(text);
            if (keyword != "pass") return errors_.Error(at, "expected 'pass NAME' or 'end' in technique '" + name + "'");
            // Pass reads on from the shared cursor up to its own "end", so the next line this
            // callback sees is the one after the pass.
            Pass(cursor, technique, passName, at);
        });
        if (technique.passes.empty()) errors_.Error(where, "technique '" + name + "' has no pass");
        // Runs before the push_back below, so the technique can't match itself. A technique with
        // errors is still added, which keeps Finish from also claiming that the effect has none.
        for (const TechniqueDecl& other : description_.techniques)
            if (other.name == name) errors_.Error(where, "technique '" + name + "' is already declared");
        description_.techniques.push_back(std::move(technique));
    }

    void Pass(Cursor& cursor, TechniqueDecl& technique, const std::string& name, const SourceLocation& where)
    {
        PassDecl pass{name, where, {}, {}, {}};
        if (!IsIdentifier(name)) errors_.Error(where, "pass name '" + name + "' is not an identifier");
        // Only passes of this technique are compared, so two techniques may use the same pass
        // name.
        for (const PassDecl& other : technique.passes)
            if (other.name == name) errors_.Error(where, "pass '" + name + "' is already declared");
        Block(cursor, where, "pass '" + name + "'", false, [&](const std::string& text, const SourceLocation& at) {
            // The shader keywords must stand alone on their line; any other text is treated as a
            // state assignment.
            if (text == "pixelshader") return Shader(cursor, pass.pixelShader, ShaderStage::Pixel, at);
            if (text == "vertexshader") return Shader(cursor, pass.vertexShader, ShaderStage::Vertex, at);
            PassState(pass.states, text, at);
        });
        technique.passes.push_back(std::move(pass));
    }

    void Shader(Cursor& cursor, std::optional<ShaderSource>& slot, ShaderStage stage, const SourceLocation& where)
    {
        const char* what = stage == ShaderStage::Pixel ? "pixelshader" : "vertexshader";
        // A second shader for the same stage is an error, but its block is still read to its "end"
        // and then replaces the first one in the slot.
        if (slot) errors_.Error(where, std::string("the pass already has a ") + what);
        ShaderSource shader{stage, where, {}};
        Block(cursor, where, what, true, [&](const std::string& text, const SourceLocation& at) {
            shader.lines.push_back({text, at});
        });
        slot = std::move(shader);
    }

    void PassState(std::vector<StateDecl>& states, const std::string& text, const SourceLocation& where)
    {
        std::string left, value;
        if (!SplitAssignment(text, left, value)) return errors_.Error(where, "expected 'State = VALUE', 'pixelshader', 'vertexshader' or 'end'");
        uint32_t index = 0;
        std::string name = left;
        if (const size_t open = left.find('['); open != std::string::npos) {
            const size_t close = left.find(']', open);
            char* end = nullptr;
            // For "Name[1]" this gives "1". Without a closing bracket it gives an empty string,
            // which the test below refuses.
            const std::string number = left.substr(open + 1, close == std::string::npos ? 0 : close - open - 1);
            index = uint32_t(std::strtoul(number.c_str(), &end, 10));
            // The bracket must be the last character and the text between must be a number up to
            // its end, so "[1x]", "[]" and "[8]" all fail. "[-1]" fails too, as strtoul wraps it
            // to a huge value.
            if (close != left.size() - 1 || number.empty() || *end || index > 7)
                return errors_.Error(where, "'" + left + "': the index must be a stage from 0 to 7");
            name = Trim(left.substr(0, open));
        }
        const StateInfo* info = FindPassState(name);
        if (!info) return errors_.Error(where, "unknown pass state '" + name + "'");
        // `left` differs from `name` exactly when an index was written. A texture stage state must
        // therefore spell out even stage 0, and any other state must have no index.
        if ((info->scope == StateScope::TextureStage) != (left != name))
            return errors_.Error(where, info->scope == StateScope::TextureStage
                                            ? name + " needs a stage: " + name + "[0] = ..."
                                            : name + " takes no index");
        const auto parsed = ParseStateValue(*info, value);
        if (!parsed) return errors_.Error(where, "'" + value + "' is not a value of " + name);
        // Id and index are compared together, so the same state may be set once for each stage.
        for (const StateDecl& s : states)
            if (s.state.id == info->id && s.state.index == index) return errors_.Error(where, left + " is set twice");
        states.push_back({{info->id, index, *parsed}, where});
    }

    // [checks]
    void CheckSamplerTextures()
    {
        for (const ParameterDecl& p : description_.parameters) {
            if (p.fx.type != ParameterType::Sampler) continue;
            // A blank texture name, as in "sampler s =", passes the parser and is caught here,
            // because no declared parameter has an empty name.
            const ParameterDecl* texture = description_.FindParameter(p.fx.samplerTexture);
            if (!texture || texture->fx.type != ParameterType::Texture)
                errors_.Error(p.where, "sampler '" + p.fx.name + "' reads '" + p.fx.samplerTexture +
                                           "', which is not a texture parameter");
        }
    }

    const SourceProvider& files_;
    DiagnosticList& errors_;
    EffectDescription description_;
    // Paths of the files being read now, outermost first.
    std::vector<std::string> includeStack_;
    // Names of parameters, textures, samplers and constants with the place of their first
    // declaration, including those whose value was later refused.
    std::map<std::string, SourceLocation> declared_;
};

}  // namespace

// The three Find functions compare names exactly and return the first match or null. The pointer
// refers to an element of the description's own list, so adding to that list or moving the
// description elsewhere can make it unusable.
const ParameterDecl* EffectDescription::FindParameter(const std::string& name) const
{
    for (const ParameterDecl& p : parameters)
        if (p.fx.name == name) return &p;
    return nullptr;
}

const ConstantDecl* EffectDescription::FindConstant(const std::string& name) const
{
    for (const ConstantDecl& c : constants)
        if (c.name == name) return &c;
    return nullptr;
}

const SnippetDecl* EffectDescription::FindSnippet(const std::string& name) const
{
    for (const SnippetDecl& s : snippets)
        if (s.name == name) return &s;
    return nullptr;
}

EffectDescription ParseDescription(const std::string& path, const SourceProvider& files, DiagnosticList& errors)
{
    Parser parser(files, errors);
    const SourceLocation start{path, 0};
    parser.ParseFile(path, start, 0);
    // The description is returned even when errors were reported and may then be incomplete, so
    // callers must look at `errors` before using it. An unreadable first file yields two errors:
    // the failed read and the absent technique.
    return parser.Finish({path, 1});
}
