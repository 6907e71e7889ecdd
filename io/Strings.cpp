/*
 * Folds both strings to upper case one byte at a time while comparing, so no folded copy is made,
 * and prints warnings to standard output.
 */
#include "io/Strings.h"

#include <cctype>
#include <cstdio>

namespace {
// The cast is needed because toupper takes only unsigned char values or EOF, and a char above 0x7F
// can be negative.
inline int Fold(char c) { return std::toupper(static_cast<unsigned char>(c)); }
}  // namespace

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

bool LessIgnoreCase(const std::string& a, const std::string& b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = Fold(a[i]), cb = Fold(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    // No difference within the shorter length: "ab" sorts before "ABC".
    return a.size() < b.size();
}

bool StartsWithIgnoreCase(const std::string& s, const std::string& prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(s[i]) != Fold(prefix[i]))
            return false;
    return true;
}

void LogWarning(const std::string& text)
{
    std::fputs("WARNING: ", stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}
