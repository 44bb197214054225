#include "processor/PlaybackRules.h"
#include "processor/TonvexProcessor.h"

#include "core/MelodyRhythmGrid.h"

#include <algorithm>
#include <cmath>

// The composed melody, recomposed on the message thread whenever one of its inputs changes. The
// inputs are reduced to a text whose hash is compared with the last composition's, so the 250 ms
// timer costs one copy of the chain and one short text while nothing changes.

namespace
{
bool sameNotes (const std::vector<theory::MelodyNote>& a, const std::vector<theory::MelodyNote>& b) noexcept
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y)
                       { return x.start == y.start && x.length == y.length && x.pitch == y.pitch && x.velocity == y.velocity; });
}

juce::uint64 signatureHash (const juce::String& text) noexcept
{
    juce::uint64 h = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 101u + (juce::uint64) p.getAndAdvance();
    return h;
}

int floorDiv (int a, int b) noexcept
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Kept pitches follow a change of key by the smaller move (a tritone down), onto the new scale.
void followKeyChange (std::vector<theory::MelodyNote>& notes, int fromKey, int toKey, int toMode)
{
    int d = toKey - fromKey;
    d -= 12 * floorDiv (d + 6, 12);

    bool inScale[12] {};
    for (const int interval : theory::modeTable[(size_t) std::clamp (toMode, 0, theory::numModes - 1)].intervals)
        inScale[theory::pitchClass (toKey + interval)] = true;

    for (auto& note : notes)
    {
        int q = note.pitch + d;
        if (!inScale[theory::pitchClass (q)])
            q = inScale[theory::pitchClass (q - 1)] ? q - 1 : q + 1;
        note.pitch = std::clamp (q, 0, 127);
    }
}

int barOfNote (const theory::MelodyNote& note, double barLen) noexcept
{
    const double bar = std::floor (note.start / barLen + 1e-9);
    return bar >= 0.0 && bar < 32.0 ? (int) bar : -1;
}
} // namespace

void TonvexProcessor::regenerateMelody()
{
    // 1. The chain, held only for the copy.
    theory::Progression chain;
    {
        const juce::SpinLock::ScopedLockType sl (progressionLock);
        chain = progression;
    }
    chain.count = std::clamp ((int) chain.count, 0, theory::maxSlots);

    // 2. The settings of the composer.
    const auto asInt = [] (const std::atomic<float>* v)
    { return (int) v->load(); };
    const int key = std::clamp (asInt (param.key), 0, 11);
    const int mode = std::clamp (asInt (param.mode), 0, theory::numModes - 1);
    const auto metre = playback::metreFor (asInt (param.timeSig), hostTimeSigNumerator.load(), hostTimeSigDenominator.load());

    theory::MelodySettings settings;
    settings.key = key;
    settings.mode = mode;
    settings.barLength = metre.barLen;
    settings.beatLength = metre.beatLen;
    settings.melLo = asInt (param.melLo);
    settings.melHi = std::max (asInt (param.melHi), settings.melLo + 5);
    settings.melIntensity = param.melIntensity->load();
    settings.melComplexity = param.melComplexity->load();
    settings.melSeed = asInt (param.melSeed);
    settings.melRhythm = asInt (param.melRhythm);

    // 3. The user's rhythm, laid onto this metre's sixteenths.
    const auto rhythm = userStyles.melodyRhythm();
    if (rhythm.has_value())
    {
        auto grid = userstyle::layRhythmOnBars (*rhythm, metre.barLen);
        settings.userSteps = std::move (grid.lengths);
        settings.userAccents = std::move (grid.accents);
        settings.userDegrees = std::move (grid.degrees);
    }

    // 4. Kept bars follow a change of key or mode.
    auto& kept = keptMelody;
    if (!kept.notes.empty() && (key != kept.key || mode != kept.mode))
    {
        followKeyChange (kept.notes, kept.key, key, mode);
        kept.key = key;
        kept.mode = mode;
    }

    // 5, 6. The signature of every input.
    juce::String text;
    text << key << " " << mode << " " << juce::String (metre.barLen) << " " << juce::String (metre.beatLen) << " "
         << settings.melLo << " " << settings.melHi << " "
         << (int) std::lrintf (settings.melIntensity * 100.0f) << " " << (int) std::lrintf (settings.melComplexity * 100.0f) << " "
         << settings.melSeed << " " << settings.melRhythm << " " << juce::String ((juce::uint64) kept.lockedBars);
    if (rhythm.has_value())
    {
        text << " u";
        for (size_t t = 0; t < settings.userSteps.size(); ++t)
            text << "," << (settings.userAccents[t] ? -settings.userSteps[t] : settings.userSteps[t]) << ":" << settings.userDegrees[t];
    }
    for (int i = 0; i < chain.count; ++i)
        text << "|" << theory::describeSlot (chain.slots[(size_t) i]) << ":" << juce::String (chain.slots[(size_t) i].bars);
    for (const auto& note : kept.notes)
        text << "#" << juce::String (note.start) << "," << juce::String (note.length) << "," << note.pitch;

    const auto hash = signatureHash (text);

    // 7, 8. Composed again only when something changed.
    if (hash == melodySignature)
        return;
    melodySignature = hash;

    auto notes = theory::composeMelody (chain, settings);

    // 9. Locked bars keep their notes.
    if (kept.lockedBars != 0)
    {
        const double barLen = metre.barLen;
        const double chainQuarters = theory::progressionBars (chain) * barLen;
        const auto locked = [&kept, barLen] (const theory::MelodyNote& note)
        {
            const int bar = barOfNote (note, barLen);
            return bar >= 0 && ((kept.lockedBars >> bar) & 1u) != 0;
        };

        notes.erase (std::remove_if (notes.begin(), notes.end(), locked), notes.end());
        for (const auto& note : kept.notes)
            if (note.start < chainQuarters - 1e-6 && locked (note))
                notes.push_back (note);

        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b)
                          { return a.start < b.start; });
        for (size_t i = 0; i + 1 < notes.size(); ++i)
            notes[i].length = std::max (0.05, std::min (notes[i].length, notes[i + 1].start - notes[i].start - 0.01));
    }

    // Only damaged kept notes can go beyond what the audio thread's copy holds.
    if (notes.size() > (size_t) theory::maxMelodyNotes)
        notes.resize ((size_t) theory::maxMelodyNotes);

    // 10. Published only when the notes differ, so that whatever is keyed on the version stays valid.
    if (sameNotes (notes, melodyEvents))
        return;
    {
        const juce::SpinLock::ScopedLockType sl (melodyLock);
        melodyEvents.swap (notes);
    }
    melodyVersion.fetch_add (1, std::memory_order_release);
}

void TonvexProcessor::stepMelodySeed()
{
    if (auto* seed = parameters.getParameter (params::id::melSeed))
    {
        const int next = ((int) param.melSeed->load()) % 100000 + 1;
        seed->setValueNotifyingHost (seed->convertTo0to1 ((float) next));
    }
    regenerateMelody();
}
