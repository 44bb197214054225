#include "tests/processor/PlaybackHarness.h"

#include "core/MelodyRhythmGrid.h"

#include <gtest/gtest.h>

namespace melodyregenerationtests
{
using deliverable::Kind;

namespace
{
std::vector<theory::MelodyNote> published (TonvexProcessor& p)
{
    const juce::SpinLock::ScopedLockType sl (p.melodyLock);
    return p.melodyEvents;
}

void setParameter (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

theory::MelodySettings settingsOf (TonvexProcessor& p)
{
    theory::MelodySettings s;
    s.key = (int) p.param.key->load();
    s.mode = (int) p.param.mode->load();
    s.melLo = (int) p.param.melLo->load();
    s.melHi = std::max ((int) p.param.melHi->load(), s.melLo + 5);
    s.melIntensity = p.param.melIntensity->load();
    s.melComplexity = p.param.melComplexity->load();
    s.melSeed = (int) p.param.melSeed->load();
    s.melRhythm = (int) p.param.melRhythm->load();
    return s;
}

bool same (const theory::MelodyNote& a, const theory::MelodyNote& b)
{
    return a.start == b.start && a.length == b.length && a.pitch == b.pitch && a.velocity == b.velocity;
}
} // namespace

TEST (MelodyRegeneration, ComposesOnceForUnchangedInputs)
{
    auto p = playtest::makeProcessor (Kind::plugin);
    p->regenerateMelody();
    const int version = p->melodyVersion.load();
    setParameter (*p, "melSeed", 77.0f);
    p->regenerateMelody();
    p->regenerateMelody();
    EXPECT_EQ (p->melodyVersion.load(), version + 1);

    // The generator's notes as they come, when no bar is locked.
    const auto expected = theory::composeMelody (p->progression, settingsOf (*p));
    const auto notes = published (*p);
    ASSERT_EQ (notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_TRUE (same (notes[i], expected[i])) << i;

    // An inversion is not an input of the melody; a degree is.
    {
        const juce::SpinLock::ScopedLockType sl (p->progressionLock);
        p->progression.slots[1].inversion = 2;
    }
    p->regenerateMelody();
    EXPECT_EQ (p->melodyVersion.load(), version + 1);
    {
        const juce::SpinLock::ScopedLockType sl (p->progressionLock);
        p->progression.slots[1].degree = 6;
    }
    p->regenerateMelody();
    EXPECT_EQ (p->melodyVersion.load(), version + 2);
}

TEST (MelodyRegeneration, RepublishesOnlyWhenTheNotesChange)
{
    auto p = playtest::makeProcessor (Kind::plugin);
    {
        const juce::SpinLock::ScopedLockType sl (p->progressionLock);
        p->progression.count = 0;
    }
    p->regenerateMelody();
    const int version = p->melodyVersion.load();
    EXPECT_TRUE (published (*p).empty());
    // Another key is another composition, but of no chain: the same (empty) melody stays published.
    setParameter (*p, "key", 3.0f);
    const auto signature = p->melodySignature;
    p->regenerateMelody();
    EXPECT_NE (p->melodySignature, signature);
    EXPECT_EQ (p->melodyVersion.load(), version);
}

TEST (MelodyRegeneration, LockedBarsKeepTheirNotesAndAreTrimmed)
{
    auto p = playtest::makeProcessor (Kind::plugin);
    p->regenerateMelody();
    const auto composed = published (*p);

    auto& kept = p->keptMelody;
    kept.lockedBars = 1u << 1;
    kept.key = 0;
    kept.mode = 0;
    kept.notes = { { 4.0, 3.0, 64, 90 }, { 7.0, 2.0, 65, 80 }, { 7.03, 0.5, 67, 80 }, { 16.5, 1.0, 70, 90 } };
    p->regenerateMelody();
    const auto notes = published (*p);

    std::vector<theory::MelodyNote> inBar;
    for (const auto& n : notes)
        if (n.start >= 4.0 - 1e-9 && n.start < 8.0)
            inBar.push_back (n);
    ASSERT_EQ (inBar.size(), 3u);
    EXPECT_EQ (inBar[0].pitch, 64);
    EXPECT_DOUBLE_EQ (inBar[0].length, 2.99); // ends 0.01 before the next one
    EXPECT_DOUBLE_EQ (inBar[1].length, 0.05); // the floor, not 0.02
    EXPECT_EQ (inBar[2].pitch, 67);
    for (const auto& n : notes)
        EXPECT_NE (n.pitch, 70) << "a kept note past the end of the chain";
    // The composed notes outside bar 1 are still there, in order.
    size_t outside = 0;
    for (const auto& n : composed)
        outside += (n.start < 4.0 - 1e-9 || n.start >= 8.0);
    EXPECT_EQ (notes.size(), outside + 3);
    EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end(), [] (const auto& a, const auto& b)
                                 { return a.start < b.start; }));
}

TEST (MelodyRegeneration, KeptNotesFollowAChangeOfKey)
{
    struct Case
    {
        int key;
        int from;
        int to;
    };
    const Case cases[] {
        { 7, 64, 59 }, // C to G: down 5 (E to B)
        { 6, 64, 58 }, // C to F#: down 6; A# is in F# major
        { 5, 64, 69 }, // C to F: up 5
        { 7, 65, 60 }, // F down 5 is C, in G major
        { 2, 61, 62 }, // C to D: C# becomes D#, off the scale; D below it is in
    };
    for (const auto& c : cases)
    {
        auto p = playtest::makeProcessor (Kind::plugin);
        p->keptMelody.lockedBars = 1;
        p->keptMelody.notes = { { 0.0, 1.0, c.from, 90 } };
        setParameter (*p, "key", (float) c.key);
        p->regenerateMelody();
        EXPECT_EQ (p->keptMelody.key, c.key);
        EXPECT_EQ (p->keptMelody.notes[0].pitch, c.to) << c.key << " " << c.from;
    }
}

TEST (MelodyRegeneration, KeptNoteOffTheNewScaleGoesUpWhenBelowIsOffToo)
{
    // Harmonic minor on C: A# is off the scale and so is A below it, so it goes up to B.
    auto p = playtest::makeProcessor (Kind::plugin);
    p->keptMelody.lockedBars = 1;
    p->keptMelody.notes = { { 0.0, 1.0, 70, 90 } };
    setParameter (*p, "mode", 7.0f);
    p->regenerateMelody();
    EXPECT_EQ (p->keptMelody.mode, 7);
    EXPECT_EQ (p->keptMelody.notes[0].pitch, 71);
}

TEST (MelodyRegeneration, StepMelodySeedWraps)
{
    auto p = playtest::makeProcessor (Kind::plugin);
    setParameter (*p, "melSeed", 100000.0f);
    p->stepMelodySeed();
    EXPECT_EQ ((int) p->param.melSeed->load(), 1);
    p->stepMelodySeed();
    EXPECT_EQ ((int) p->param.melSeed->load(), 2);
}

TEST (MelodyRhythmGrid, LaysAFourFourRhythmOntoThreeFour)
{
    userstyle::MelodyRhythm rhythm;
    userstyle::resizeMelodyRhythm (rhythm, 2, 16);
    rhythm.steps[4] = 2;
    rhythm.degrees[4] = 3;
    rhythm.accents[4] = true;
    rhythm.steps[13] = 1; // beyond the 12 steps of a 3/4 bar: dropped
    rhythm.steps[16 + 8] = 8; // target index 12 + 8 = 20: cut to 24 - 20 = 4
    const auto grid = userstyle::layRhythmOnBars (rhythm, 3.0);
    ASSERT_EQ (grid.lengths.size(), 24u);
    EXPECT_EQ (grid.lengths[4], 2);
    EXPECT_TRUE (grid.accents[4]);
    EXPECT_EQ (grid.degrees[4], 3);
    EXPECT_EQ (grid.degrees[5], userstyle::freeDegree);
    EXPECT_EQ (grid.lengths[20], 4);
    int notes = 0;
    for (const int length : grid.lengths)
        notes += length > 0;
    EXPECT_EQ (notes, 2);
}

TEST (MelodyRegeneration, UserRhythmShapesTheMelody)
{
    auto p = playtest::makeProcessor (Kind::plugin);
    userstyle::MelodyRhythm rhythm;
    userstyle::resizeMelodyRhythm (rhythm, 1, 16);
    rhythm.steps[0] = 4;
    rhythm.steps[8] = 4;
    p->userStyles.setMelodyRhythm (rhythm);
    p->regenerateMelody();
    const auto notes = published (*p);
    ASSERT_FALSE (notes.empty());
    for (const auto& n : notes)
        EXPECT_EQ (std::fmod (n.start, 2.0), 0.0) << n.start;
}
} // namespace melodyregenerationtests
