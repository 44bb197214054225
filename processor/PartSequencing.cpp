/*
 * Turns the chain, the style and the composed melody into notes for the current section's time
 * window and writes them to generatedMidi. copyMelody has to run first, because both the melody
 * under the chords and playMelody read the copy it leaves in melodyCopy. The chain must already be
 * copied and the window and playing slot settled. Each melody and drum note is entered with its
 * end on the running sampleClock, so it can outlast the section; a later heldNotes.expire ends it.
 */
#include "processor/PlaybackBlock.h"

#include "core/DrumHits.h"
#include "core/Players.h"
#include "core/RhythmFigures.h"

#include <algorithm>
#include <cmath>

// The generated parts of one block: chords and bass from the style's patterns, the drum groove
// (application build) and the composed melody, all through the held-note table.

namespace
{
// publishMasks sorts held notes by these same channel numbers, so a change here must be made there
// too.
constexpr int melodyChannel = 3, drumChannel = 10;
} // namespace

void TonvexProcessor::copyMelody()
{
    const int version = melodyVersion.load (std::memory_order_acquire);
    if (version == melodyCopyVersion)
        return;

    // The message thread holds the lock only to swap the notes; when it does, try again next block.
    if (!melodyLock.tryEnter())
        return;

    // A melody of a chain that waits for its bar line (an undo or redo while playing) waits with it,
    // so the melody of the chain that plays goes on over it until then.
    if (melodyChainRequest - chainHold.released > 0)
    {
        // melodyCopyVersion stays as it was, so the next section tries again until the chain is
        // released.
        melodyLock.exit();
        return;
    }

    // Within the room reserved by the constructor, so this never allocates.
    const auto count = std::min (melodyEvents.size(), melodyCopy.notes.capacity());
    // A melody longer than the reserved capacity loses its tail.
    melodyCopy.notes.assign (melodyEvents.begin(), melodyEvents.begin() + (std::ptrdiff_t) count);
    melodyCopy.count = (int) count;
    melodyCopy.ascending = std::is_sorted (melodyCopy.notes.begin(), melodyCopy.notes.begin() + (std::ptrdiff_t) count,
                                           [] (const auto& a, const auto& c)
                                           { return a.start < c.start; });
    // This is the number read before the lock: if the version has moved on since, the next section
    // sees a difference and copies again.
    melodyCopyVersion = version;
    melodyLock.exit();
}

void TonvexProcessor::playChordsAndBass (const Block& b)
{
    // The negated comparison also turns away NaN bounds and the empty window that
    // holdForVariantBarLine leaves during a variant switch.
    if (!b.chordsOn || !b.slotPlays || !(b.windowStart < b.windowEnd) || b.style == nullptr)
        return;

    theory::PlayContext context;
    context.progression = &blockProgression;
    context.style = b.style;
    // Choice 0 keeps the style's own bass pattern; choice 3, for example, takes rhythm 2.
    context.bassFigure = b.bassStyle >= 1 ? &theory::rhythmForMeter (b.bassStyle - 1, b.metre.barLen, b.metre.beatLen)
                                          : nullptr;
    context.straight = false;
    context.key = b.key;
    context.mode = b.mode;
    context.chordLo = b.chordLo;
    context.chordHi = b.chordHi;
    context.bassLo = b.bassLo;
    context.bassHi = b.bassHi;
    context.voiceLead = b.voiceLead;
    context.velocity = b.velocity;
    context.bassVelocity = b.bassVelocity;
    context.swing = b.swing;
    context.humanize = b.humanize;
    context.humanizeVel = b.humanizeVel;
    context.barBeats = b.metre.barLen;
    context.beatLength = b.metre.beatLen;
    // The two origins belong together: position barOriginPpq is the start of bar barOriginIndex.
    context.beatOrigin = b.barOriginPpq;
    context.barOrigin = b.barOriginIndex;
    context.voicing = static_cast<theory::VoicingChoice> (std::clamp (b.voicing, 0, 3));
    if (b.autoMelody && b.underMelody && melodyCopy.count > 0)
    {
        // Only a pointer is passed; it stays valid because melodyCopy changes in copyMelody alone,
        // which has already run for this section.
        context.melody = melodyCopy.notes.data();
        context.melodyCount = melodyCopy.count;
        context.melodyVersion = melodyCopyVersion;
    }

    playback::HeldNoteSink sink (heldNotes, generatedMidi);
    const playback::BlockTiming timing { b.numSamples, b.position, b.quartersPerSample, sampleClock, &sink };

    theory::playPatternStep (patternState, context, b.style->chords, theory::chordsPart, b.jump, timing,
                             b.windowStart, b.windowEnd);
    const theory::Pattern& bass = context.bassFigure != nullptr ? *context.bassFigure : b.style->bass;
    theory::playPatternStep (patternState, context, bass, theory::bassPart, b.jump, timing,
                             b.windowStart, b.windowEnd);
}

void TonvexProcessor::playDrums (const Block& b)
{
    if (!b.drumsOn || !b.slotPlays || !(b.windowStart < b.windowEnd) || !(b.totalBars > 0.0) || b.style == nullptr)
        return;

    const auto& groove = theory::resolveDrumStyle (b.drumStyle, b.style->name, b.metre.barLen, b.metre.beatLen);
    // A tenth of a second, 4410 samples at 44.1 kHz.
    const auto length = (juce::int64) (sampleRate * 0.1);

    theory::drumHits (groove, b.windowStart, b.windowEnd, b.metre.barLen, b.metre.beatLen,
                      b.barOriginPpq, b.barOriginIndex, b.totalBars, b.drumComplexity, b.swing,
                      [&] (const theory::DrumHit& hit)
                      {
                          // Both random numbers are drawn for each hit, whatever the humanize
                          // settings.
                          const float f = std::min (drumRandom.nextFloat(), 0.9999999f);
                          const double d = drumRandom.nextDouble();
                          const int velocity = theory::drumHitVelocity (hit.factor, f, b.humanizeVel);
                          // A hit that humanizing moves out of the section lands on its first or
                          // last sample.
                          const int sample = b.sampleAt (theory::drumHitTime (hit.time, d, b.humanize));
                          heldNotes.playNote (generatedMidi, drumChannel, theory::drumHitNote (hit), velocity, sample,
                                              sampleClock + sample + length, playback::notetag::drums);
                      });
}

void TonvexProcessor::playMelody (const Block& b)
{
    // findPlayingSlot sets slotPlays only for a chain of positive length, which the division by T
    // below relies on.
    if (!b.slotPlays || !b.autoMelody || melodyCopy.count < 1 || !(b.windowStart < b.windowEnd))
        return;

    const double barLen = b.metre.barLen;
    const double T = b.totalBars;
    const auto barAt = [&b, barLen] (double t)
    { return b.barOriginIndex + (t - b.barOriginPpq) / barLen; };
    // Passes count repeats of the chain: at bar 17 of an 8-bar chain the window is in pass 2, and
    // the search begins at pass 1, so notes starting beyond the chain's end are still found.
    const auto firstPass = (juce::int64) std::floor (barAt (b.windowStart) / T) - 1;
    const auto lastPass = (juce::int64) std::floor (barAt (b.windowEnd) / T);

    const auto* begin = melodyCopy.notes.data();
    const auto* end = begin + melodyCopy.count;

    for (auto pass = firstPass; pass <= lastPass; ++pass)
    {
        // The inverse of barAt: with 4-quarter bars and both origins 0, pass 2 of 8 bars starts at
        // quarter 64.
        const double passStart = ((double) pass * T - b.barOriginIndex) * barLen + b.barOriginPpq;
        const double from = b.windowStart - passStart, to = b.windowEnd - passStart;

        // Notes in start order are found by halving; any other order is read whole.
        const auto* note = melodyCopy.ascending
            ? std::lower_bound (begin, end, from, [] (const auto& n, double t)
                                { return n.start < t; })
            : begin;

        for (; note != end; ++note)
        {
            if (melodyCopy.ascending && !(note->start < to))
                break;
            // The window is half open, so a note on the line between two windows sounds once; a
            // NaN start fails the test.
            if (!(note->start >= from && note->start < to) || !std::isfinite (note->length))
                continue;
            if (note->pitch < 0 || note->pitch >= 128)
                continue;

            const double t = passStart + note->start;
            const int s = b.sampleAt (t);
            const auto e = b.unclampedSampleAt (t + note->length);
            // Velocity is kept at 1 or more because a note-on of velocity 0 means note-off in
            // MIDI. The end is not limited to the section but lies at least one sample after the
            // start: a zero-length note at sample 100 ends at 101.
            heldNotes.playNote (generatedMidi, melodyChannel, note->pitch, std::clamp ((int) note->velocity, 1, 127), s,
                                sampleClock + std::max (e, (juce::int64) s + 1), playback::notetag::melody);
        }
    }
}
