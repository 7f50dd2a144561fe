// Where a line of an effect description came from, and the errors the packer reports
// against it. Every error names a file and a line, so a build log points straight at
// the description to mend.
#pragma once

#include <string>
#include <vector>

struct SourceLocation {
    std::string file;
    int line = 0;
};

struct Diagnostic {
    SourceLocation where;
    std::string message;
};

// "file:line: error: message", the form compilers use, so editors can jump to it.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

// Errors collected while packing one description. Reporting never stops the caller by
// itself: each stage checks `Empty()` before handing its result on.
class DiagnosticList {
public:
    void Error(const SourceLocation& where, std::string message);
    bool Empty() const { return items_.empty(); }
    const std::vector<Diagnostic>& Items() const { return items_; }
    // All errors, one line each.
    std::string Text() const;

private:
    std::vector<Diagnostic> items_;
};
