#pragma once

// Readable names for the analysis tests' tables: the words of a case's description run together in
// camel case ("ten seconds at 120" becomes TenSecondsAt120), a full stop between digits as "Point".

#include <cctype>
#include <string>

namespace analysistest
{
inline std::string camelName (const std::string& text)
{
    std::string out;
    bool wordStart = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto ch = (unsigned char) text[i];
        if (std::isalnum (ch))
        {
            out += wordStart ? (char) std::toupper (ch) : (char) ch;
            wordStart = false;
        }
        else
        {
            if (ch == '.' && i > 0 && i + 1 < text.size() && std::isdigit ((unsigned char) text[i - 1]) && std::isdigit ((unsigned char) text[i + 1]))
                out += "Point";
            else if (ch == '#')
                out += "Sharp";
            wordStart = true;
        }
    }
    return out.empty() ? "Empty" : out;
}

// For INSTANTIATE_TEST_SUITE_P over cases with a `name`.
struct ByName
{
    template <typename Info>
    std::string operator() (const Info& info) const
    {
        return camelName (info.param.name);
    }
};
} // namespace analysistest
