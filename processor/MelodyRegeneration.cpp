#include "processor/PlaybackRules.h"
#include "processor/TonvexProcessor.h"

#include "core/MelodyRhythmGrid.h"

#include <algorithm>
#include <cmath>

// The composed melody, recomposed on the message thread whenever one of its inputs changes. The
// inputs are reduced to a text whose hash is compared with the last composition's, so the 250 ms
// timer costs one copy of the chain and one short text while nothing changes. The kept melody is
// shared with the state functions, which a host may call on its own thread: everything here holds
// `stateLock`.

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

// Host values can be anything a float holds; truncation needs a finite value in int range.
int paramInt (const std::atomic<float>* v) noexcept
{
    const float value = v->load();
    return std::isfinite (value) ? (int) std::clamp (value, -1000.0f, 1000.0f) : 0;
}

// What the composer is given, and the metre it was worked out for.
struct ComposerInput
{
    theory::Progression chain;
    playback::Metre metre;
    theory::MelodySettings settings;
    bool userRhythm = false;
    int chainRequest = 0; // chainHold.requested when the chain was copied
};

ComposerInput composerInput (TonvexProcessor& p)
{
    ComposerInput in;
    {
        // Held only for the copy.
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        in.chain = p.progression;
        in.chainRequest = p.chainHold.requested;
    }
    in.chain.count = std::clamp ((int) in.chain.count, 0, theory::maxSlots);

    in.metre = playback::metreFor (paramInt (p.param.timeSig), p.hostTimeSigNumerator.load(), p.hostTimeSigDenominator.load());
    auto& s = in.settings;
    s.key = std::clamp (paramInt (p.param.key), 0, 11);
    s.mode = std::clamp (paramInt (p.param.mode), 0, theory::numModes - 1);
    s.barLength = in.metre.barLen;
    s.beatLength = in.metre.beatLen;
    s.melLo = paramInt (p.param.melLo);
    s.melHi = std::max (paramInt (p.param.melHi), s.melLo + 5);
    s.melIntensity = p.param.melIntensity->load();
    s.melComplexity = p.param.melComplexity->load();
    s.melSeed = paramInt (p.param.melSeed);
    s.melRhythm = paramInt (p.param.melRhythm);

    // The user's rhythm, laid onto this metre's sixteenths.
    if (const auto rhythm = p.userStyles.melodyRhythm(); rhythm.has_value())
    {
        auto grid = userstyle::layRhythmOnBars (*rhythm, in.metre.barLen);
        s.userSteps = std::move (grid.lengths);
        s.userAccents = std::move (grid.accents);
        s.userDegrees = std::move (grid.degrees);
        in.userRhythm = true;
    }
    return in;
}

// Every input of the composer as one text; only its hash is kept.
juce::String signatureText (const ComposerInput& in, const TonvexProcessor::KeptMelody& kept)
{
    const auto& s = in.settings;
    juce::String text;
    text << s.key << " " << s.mode << " " << juce::String (in.metre.barLen) << " " << juce::String (in.metre.beatLen) << " "
         << s.melLo << " " << s.melHi << " "
         << (int) std::lrintf (s.melIntensity * 100.0f) << " " << (int) std::lrintf (s.melComplexity * 100.0f) << " "
         << s.melSeed << " " << s.melRhythm << " " << juce::String ((juce::uint64) kept.lockedBars);
    if (in.userRhythm)
    {
        text << " u";
        for (size_t t = 0; t < s.userSteps.size(); ++t)
            text << "," << (s.userAccents[t] ? -s.userSteps[t] : s.userSteps[t]) << ":" << s.userDegrees[t];
    }
    for (int i = 0; i < in.chain.count; ++i)
        text << "|" << theory::describeSlot (in.chain.slots[(size_t) i]) << ":" << juce::String (in.chain.slots[(size_t) i].bars);
    for (const auto& note : kept.notes)
        text << "#" << juce::String (note.start) << "," << juce::String (note.length) << "," << note.pitch;
    return text;
}

// The composed notes of the locked bars give way to the kept ones; then the notes are ordered and
// each ends before the next begins.
void putBackKeptBars (std::vector<theory::MelodyNote>& notes, const TonvexProcessor::KeptMelody& kept,
                      const theory::Progression& chain, double barLen)
{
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
} // namespace

void TonvexProcessor::regenerateMelody()
{
    const juce::ScopedLock sl (stateLock);
    const auto in = composerInput (*this);

    // Kept bars follow a change of key or mode.
    auto& kept = keptMelody;
    if (!kept.notes.empty() && (in.settings.key != kept.key || in.settings.mode != kept.mode))
    {
        followKeyChange (kept.notes, kept.key, in.settings.key, in.settings.mode);
        kept.key = in.settings.key;
        kept.mode = in.settings.mode;
    }

    // Composed again only when something changed.
    const auto hash = signatureHash (signatureText (in, kept));
    if (hash == melodySignature)
        return;
    melodySignature = hash;

    auto notes = theory::composeMelody (in.chain, in.settings);
    if (kept.lockedBars != 0)
        putBackKeptBars (notes, kept, in.chain, in.metre.barLen);

    // Only damaged kept notes can go beyond what the audio thread's copy holds.
    if (notes.size() > (size_t) theory::maxMelodyNotes)
        notes.resize ((size_t) theory::maxMelodyNotes);

    // Published only when the notes differ, so that whatever is keyed on the version stays valid.
    if (sameNotes (notes, melodyEvents))
        return;
    {
        const juce::SpinLock::ScopedLockType sl2 (melodyLock);
        melodyEvents.swap (notes);
        melodyChainRequest = in.chainRequest;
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

void TonvexProcessor::toggleKeptBar (int bar)
{
    if (!juce::isPositiveAndBelow (bar, 32))
        return;

    const juce::ScopedLock sl (stateLock);
    const auto metre = playback::metreFor (paramInt (param.timeSig), hostTimeSigNumerator.load(), hostTimeSigDenominator.load());
    const double barLen = metre.barLen > 0.0 ? metre.barLen : 4.0;
    auto& kept = keptMelody;
    kept.notes.erase (std::remove_if (kept.notes.begin(), kept.notes.end(), [bar, barLen] (const theory::MelodyNote& n)
                                      { return barOfNote (n, barLen) == bar; }),
                      kept.notes.end());

    const auto bit = (juce::uint32) 1 << bar;
    if ((kept.lockedBars & bit) != 0)
    {
        kept.lockedBars &= ~bit;
    }
    else
    {
        kept.lockedBars |= bit;
        // The home key, as the composer reads it.
        kept.key = theory::pitchClass (paramInt (param.key));
        kept.mode = std::clamp (paramInt (param.mode), 0, theory::numModes - 1);
        std::vector<theory::MelodyNote> composed;
        {
            const juce::SpinLock::ScopedLockType lock (melodyLock);
            composed = melodyEvents;
        }
        for (const auto& n : composed)
            if (barOfNote (n, barLen) == bar)
                kept.notes.push_back (n);
    }

    regenerateMelody();
}

juce::uint32 TonvexProcessor::lockedMelodyBars() const
{
    const juce::ScopedTryLock sl (stateLock);
    if (sl.isLocked())
        lastSeenLockedBars.store (keptMelody.lockedBars, std::memory_order_relaxed);
    return lastSeenLockedBars.load (std::memory_order_relaxed);
}
