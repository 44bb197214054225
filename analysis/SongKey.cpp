/*
 * Settles a key from text or from a loop. keyFromName cuts the name into lower-case words and
 * hands them to keyOfWord until one is accepted, leaving `found` false otherwise. keyFromLoop
 * always returns a key, adding the tonic's share of the loop to the scores it is given.
 */
#include "analysis/SongKey.h"

#include "analysis/BeatChords.h"

#include <cstring>

namespace audiochords
{

namespace
{
constexpr std::array<const char*, 12> sharpNames { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
constexpr std::array<const char*, 12> flatNames { "c", "db", "d", "eb", "e", "f", "gb", "g", "ab", "a", "bb", "b" };

// 1 minor, 0 major, -1 no key.
int modeOfRest (const std::string& rest)
{
    if (rest == "m" || rest == "min" || rest == "minor")
        return 1;
    if (rest.empty() || rest == "maj" || rest == "major")
        return 0;
    return -1;
}

bool keyOfWord (const std::string& word, NamedKey& named)
{
    if (word == "a")
        return false;
    for (int pc = 0; pc < 12; ++pc)
        for (const char* name : { sharpNames[(size_t) pc], flatNames[(size_t) pc] })
        {
            const size_t length = std::strlen (name);
            // A matching prefix is not enough, as the rest must also be a known mode. For "c#m",
            // "c" leaves "#m", which is refused, and the search goes on to "c#", which leaves "m"
            // and gives C sharp minor.
            if (word.compare (0, length, name) != 0)
                continue;
            const int mode = modeOfRest (word.substr (length));
            if (mode >= 0)
            {
                named = { true, pc, mode };
                return true;
            }
        }
    return false;
}
} // namespace

NamedKey keyFromName (const std::string& name)
{
    static constexpr char separators[] = "-.()[]";
    std::string text = name;
    for (char& ch : text)
        if (ch != '\0' && std::strchr (separators, ch) != nullptr)
            ch = '_';

    NamedKey named;
    size_t start = 0;
    // Running one past the end closes the last word. Neighbouring separators give empty words,
    // which match no note name.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != ' ' && text[i] != '_')
            continue;
        std::string word = text.substr (start, i - start);
        start = i + 1;
        for (char& ch : word)
            if (ch >= 'A' && ch <= 'Z')
                ch = (char) (ch - 'A' + 'a');
        if (keyOfWord (word, named))
            return named;
    }
    return named;
}

NamedKey keyFromLoop (const SongLoop& loop, const std::array<double, 24>& keyScores)
{
    double total = 0.0;
    for (const auto& chord : loop.chords)
        total += chord.length;

    NamedKey best { true, 0, 0 };
    double bestScore = -1.0e30;
    for (int c = 0; c < 24; ++c)
    {
        const int triad = c < 12 ? majorTemplate : minorTemplate;
        double tonic = 0.0;
        for (const auto& chord : loop.chords)
        {
            const auto state = chordState (chord.state);
            if (state.root == c % 12 && state.templateIndex == triad)
                tonic += chord.length;
        }
        // A tonic triad holding 2 of 4 bars adds 1.0. A loop without length adds nothing, so the
        // model scores decide alone.
        const double score = (total > 0.0 ? 2.0 * tonic / total : 0.0) + keyScores[(size_t) c];
        if (score > bestScore)
        {
            bestScore = score;
            best.key = c % 12;
            best.mode = c / 12;
        }
    }
    return best;
}

} // namespace audiochords
