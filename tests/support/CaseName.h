#pragma once

#include <cctype>
#include <string>

namespace testsupport
{
// A GoogleTest case name from free text (pattern tokens, metres): letters and digits stay, every
// other character becomes a short word, and the case's index keeps the names unique.
inline std::string caseName (size_t index, const std::string& text)
{
    std::string out = "c" + std::to_string (index);

    for (unsigned char ch : text)
    {
        if (std::isalnum (ch))
        {
            if (out.back() == '_')
                out.pop_back();
            out += '_';
            out += (char) ch;
            continue;
        }

        const char* word = nullptr;
        switch (ch)
        {
            case '@': word = "at"; break;
            case '#': word = "hash"; break;
            case '!': word = "bang"; break;
            case '?': word = "query"; break;
            case '*': word = "star"; break;
            case '+': word = "plus"; break;
            case '-': word = "minus"; break;
            case '_': word = "under"; break;
            case ',': word = "comma"; break;
            case '.': word = "dot"; break;
            case '<': word = "lt"; break;
            case '>': word = "gt"; break;
            case '/': word = "slash"; break;
            case '\\': word = "backslash"; break;
            case '\'': word = "tick"; break;
            case '&': word = "amp"; break;
            case '%': word = "percent"; break;
            case ' ': word = "space"; break;
            case '\t': word = "tab"; break;
            case '(': word = "open"; break;
            case ')': word = "close"; break;
            case '=': word = "eq"; break;
            case '^': word = "caret"; break;
            case '`': word = "backtick"; break;
            default: word = "x"; break;
        }
        out += '_';
        out += word;
    }

    // GoogleTest names take letters, digits and single underscores between them.
    std::string clean;
    for (char ch : out)
        if (ch != '_' || (!clean.empty() && clean.back() != '_'))
            clean += ch;
    return clean;
}
} // namespace testsupport
