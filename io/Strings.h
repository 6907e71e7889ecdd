#pragma once
// Case-insensitive byte-string comparison (C locale: only a..z fold) and the warning log.
#include <string>

bool EqualsIgnoreCase(const std::string& a, const std::string& b);
// Strict weak order: first differing folded byte decides, a prefix sorts first.
bool LessIgnoreCase(const std::string& a, const std::string& b);
bool StartsWithIgnoreCase(const std::string& s, const std::string& prefix);
// Writes "WARNING: ", the text and "\n" to standard output.
void LogWarning(const std::string& text);
