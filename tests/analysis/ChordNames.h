#pragma once

// Chord states written as the analysis's printout writes them, for readable test tables: a root with
// sharps ("C", "F#") and a suffix for the template: "" major, "m" minor, "dim", "sus4", "sus2".

#include "analysis/BeatChords.h"
#include "analysis/Chroma.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace analysistest
{
inline int stateOf (const std::string& name)
{
    static const char* roots[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* suffixes[] { "", "m", "dim", "sus4", "sus2" };
    for (int root = 11; root >= 0; --root) // longer names first: "C#" before "C"
    {
        const std::string r = roots[root];
        if (name.compare (0, r.size(), r) != 0)
            continue;
        for (int t = 0; t < audiochords::templateCount; ++t)
            if (name.substr (r.size()) == suffixes[t])
                return audiochords::chordStateIndex (root, t);
    }
    throw std::invalid_argument ("no chord state " + name);
}

inline std::string nameOf (int state)
{
    static const char* roots[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* suffixes[] { "", "m", "dim", "sus4", "sus2" };
    const auto s = audiochords::chordState (state);
    return std::string (roots[s.root]) + suffixes[s.templateIndex];
}

inline std::vector<int> statesOf (const std::vector<std::string>& names)
{
    std::vector<int> states;
    for (const auto& n : names)
        states.push_back (stateOf (n));
    return states;
}

inline std::vector<std::string> namesOf (const std::vector<int>& states)
{
    std::vector<std::string> names;
    for (int s : states)
        names.push_back (nameOf (s));
    return names;
}

// A profile with `level` at each listed pitch class.
inline audiochords::PitchProfile profileOf (std::initializer_list<int> pitchClasses, float level = 1.0f)
{
    audiochords::PitchProfile p {};
    for (int pc : pitchClasses)
        p[(size_t) (pc % 12)] += level;
    return p;
}

inline audiochords::PitchProfile mixOf (const audiochords::PitchProfile& a, const audiochords::PitchProfile& b)
{
    auto p = a;
    for (size_t i = 0; i < 12; ++i)
        p[i] += b[i];
    return p;
}

// The treble profile of a chord state's tones.
inline audiochords::PitchProfile tonesOf (int state, float level = 1.0f)
{
    const auto s = audiochords::chordState (state);
    audiochords::PitchProfile p {};
    for (int interval : audiochords::chordTemplates()[(size_t) s.templateIndex].intervals)
        p[(size_t) ((s.root + interval) % 12)] += level;
    return p;
}
} // namespace analysistest
