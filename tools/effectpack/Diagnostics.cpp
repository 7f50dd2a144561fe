/*
 * Collects errors in the order they are reported and renders each as one newline-terminated line;
 * with no errors the text is an empty string.
 */
#include "Diagnostics.h"

std::string FormatDiagnostic(const Diagnostic& diagnostic)
{
    return diagnostic.where.file + ":" + std::to_string(diagnostic.where.line) + ": error: " + diagnostic.message;
}

void DiagnosticList::Error(const SourceLocation& where, std::string message)
{
    items_.push_back({where, std::move(message)});
}

std::string DiagnosticList::Text() const
{
    std::string text;
    for (const Diagnostic& item : items_) text += FormatDiagnostic(item) + "\n";
    return text;
}
