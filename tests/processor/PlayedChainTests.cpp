// A known chain played through the whole audio callback, as the application plays it: the sound of
// each part bus, the block count, the MIDI file of the chain and a recorded take are all checked
// against the notes the callback sends out in the same run.

#include "processor/MidiFileExport.h"
#include "processor/Takes.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/processor/RenderHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace playedchaintests
{
using deliverable::Kind;
using playtest::Harness;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr juce::int64 samplesPerQuarter = 24000; // 120 beats per minute at 48 kHz
constexpr juce::int64 barSamples = 4 * samplesPerQuarter;

// Four one-bar slots with the first a rest: nothing of the chords or the bass may sound in bar 0,
// and the first chord falls on the bar line at sample 96000.
theory::Progression chainWithRestFirst()
{
    auto chain = playtest::chainOf (4, 1.0);
    chain.slots[0].rest = true;
    return chain;
}

void useChain (TonvexProcessor& p, const theory::Progression& chain)
{
    const juce::SpinLock::ScopedLockType sl (p.progressionLock);
    p.progression = chain;
}

// The application with every part on and sounds that need no samples pack, on its own transport.
void prepareAllParts (Harness& h)
{
    auto& p = h.processor();
    h.set ("sync", 0.0f);
    h.set ("tempo", 120.0f);
    h.set ("autoMelody", 1.0f);
    h.set ("reverb", 0.0f);
    ASSERT_TRUE (rendertest::loadSounds (p, rendertest::synthesisedSounds(), false, 60.0)) << "the drum kit did not load";
    p.regenerateMelody();
}

juce::int64 firstNoteOn (const std::vector<playtest::Event>& events, int channel)
{
    for (const auto& e : events)
        if (e.isNoteOn() && e.channel() == channel)
            return e.sample;
    return -1;
}

struct PartCase
{
    const char* name;
    int channel; // the part's channel as the host receives it
    juce::AudioBuffer<float> TonvexProcessor::*bus;
};

void PrintTo (const PartCase& c, std::ostream* os) { *os << c.name; }

const PartCase partCases[] {
    { "Chords", 1, &TonvexProcessor::chordBus },
    { "Bass", 2, &TonvexProcessor::bassBus },
    { "Melody", 3, &TonvexProcessor::melodyBus },
    { "Drums", 10, &TonvexProcessor::drumBus },
};

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}
} // namespace

//==============================================================================
class PartBus : public ::testing::TestWithParam<PartCase>
{
};

TEST_P (PartBus, IsSilentUntilThePartsFirstNoteAndSoundsFromIt)
{
    const auto& part = GetParam();
    Harness h (Kind::application, block, rate);
    auto& p = h.processor();
    useChain (p, chainWithRestFirst());
    prepareAllParts (h);
    p.ownPlaying.store (true);

    // The loudest sample of the part's bus in each block, read right after the block.
    std::vector<float> loudest;
    for (juce::int64 done = 0; done < 3 * barSamples; done += block)
    {
        h.block (block);
        loudest.push_back ((p.*part.bus).getMagnitude (0, block));
    }

    const auto first = firstNoteOn (h.events, part.channel);
    ASSERT_GE (first, 0) << "the part played no note";
    if (part.channel == 1 || part.channel == 2)
    {
        EXPECT_EQ (first, barSamples) << "the chain's first chord is on the bar line after the rest";
    }

    const auto firstBlock = (size_t) (first / block);
    for (size_t b = 0; b < firstBlock; ++b)
        ASSERT_EQ (loudest[b], 0.0f) << "sound in block " << b << " before the first note";
    const float onset = std::max (loudest[firstBlock], loudest[firstBlock + 1]);
    EXPECT_GT (onset, 1.0e-3f) << "the first note is heard on its own bus";
    EXPECT_GT (*std::max_element (loudest.begin() + (long) firstBlock, loudest.end()), 1.0e-2f);
}

INSTANTIATE_TEST_SUITE_P (EveryPart, PartBus, ::testing::ValuesIn (partCases),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

//==============================================================================
class BlockCount : public ::testing::TestWithParam<Kind>
{
};

TEST_P (BlockCount, OnePerHostBlockWhateverItsLength)
{
    // 4096 samples are more than the 512 announced: the block is played in sections, and still
    // counts once, as it does in the plug-in.
    Harness h (GetParam(), block, rate);
    auto& p = h.processor();
    useChain (p, playtest::chainOf (4, 1.0));
    h.set ("sync", 0.0f);
    p.ownPlaying.store (true);

    const std::vector<int> sizes { 512, 4096, 1, 17, 4096, 333 };
    const auto before = p.blockCounter.load();
    for (const int n : sizes)
        h.block (n);
    EXPECT_EQ (p.blockCounter.load() - before, (juce::int64) sizes.size());
}

INSTANTIATE_TEST_SUITE_P (BothDeliverables, BlockCount, ::testing::Values (Kind::application, Kind::plugin),
                          [] (const auto& testCase)
                          { return std::string (testCase.param == Kind::application ? "application" : "plugin"); });

//==============================================================================
TEST (PlayedChain, MidiFileHoldsTheNotesTheCallbackPlays)
{
    // One pass of a chain through processBlock, and the chain's MIDI file: the same notes with the
    // same velocities at the same ticks (960 per quarter note, 25 samples each here).
    Harness h (Kind::application, block, rate);
    auto& p = h.processor();
    useChain (p, playtest::chainOf (4, 1.0));
    h.set ("sync", 0.0f);
    h.set ("tempo", 120.0f);
    h.set ("autoMelody", 1.0f);
    h.set ("drumsOn", 1.0f);
    p.regenerateMelody();
    p.ownPlaying.store (true);
    const juce::int64 pass = 4 * barSamples;
    h.run (pass + block);

    using Note = std::tuple<int, int, int, int>; // channel, tick, pitch, velocity
    std::multiset<Note> played;
    for (const auto& e : h.events)
        if (e.isNoteOn() && e.sample < pass)
        {
            ASSERT_EQ (e.sample % 25, 0) << "a note between two ticks";
            played.insert ({ e.channel(), (int) (e.sample / 25), e.data1, e.data2 });
        }

    std::multiset<Note> written;
    const auto sequence = offline::renderChainEvents (p, -1);
    for (const auto* e : sequence)
        if (e->message.isNoteOn())
            written.insert ({ e->message.getChannel(), juce::roundToInt (e->message.getTimeStamp()),
                              e->message.getNoteNumber(), (int) e->message.getVelocity() });

    for (const int channel : { 1, 2, 3, 10 })
    {
        const auto onChannel = [channel] (const std::multiset<Note>& notes)
        {
            std::vector<Note> kept;
            for (const auto& n : notes)
                if (std::get<0> (n) == channel)
                    kept.push_back (n);
            return kept;
        };
        const auto expected = onChannel (written);
        EXPECT_FALSE (expected.empty()) << "channel " << channel;
        EXPECT_EQ (onChannel (played), expected) << "channel " << channel;
    }
}

TEST (PlayedChain, TakeThroughTheRenderingHoldsTheChainsSoundAndNotes)
{
    Harness h (Kind::application, block, rate);
    auto& p = h.processor();
    useChain (p, chainWithRestFirst());
    prepareAllParts (h);

    juce::String error;
    ASSERT_TRUE (takes::startTake (p, error)) << error;
    ASSERT_TRUE (p.ownPlaying.load()) << "a take starts the own transport";
    h.run (3 * barSamples);
    takes::stopTake (p);
    h.run (barSamples / 4); // tails reach the files
    takes::collectTake (p);
    p.stopTakeWriters();

    // The audio: the chord and bass stems are silent through the rest and sound from the chord on;
    // the mix holds the chord there too.
    const auto chords = readWav (takes::takeWavFile (0));
    const auto bass = readWav (takes::takeWavFile (1));
    const auto mix = readWav (takes::takeMixFile());
    for (const auto* wav : { &chords, &bass, &mix })
        ASSERT_GE (wav->getNumSamples(), (int) (3 * barSamples));
    for (const auto* stem : { &chords, &bass })
    {
        EXPECT_EQ (stem->getMagnitude (0, (int) barSamples), 0.0f) << "the rest is silent";
        EXPECT_GT (stem->getMagnitude ((int) barSamples, 2 * block), 1.0e-3f) << "the chord sounds on its bar line";
    }
    EXPECT_GT (mix.getMagnitude ((int) barSamples, 2 * block), 1.0e-3f);

    // The notes: every note-on the callback sent while recording is in the take at its time (the
    // take starts at quarter note 0), and nothing else is.
    ASSERT_EQ (p.takeStart.load(), 0.0);
    std::multiset<std::tuple<int, juce::int64, int>> sent, recorded;
    for (const auto& e : h.events)
        if (e.isNoteOn() && e.sample < 3 * barSamples)
            sent.insert ({ e.channel(), e.sample, e.data1 });
    for (const auto* e : p.recordedMidi)
        if (e->message.isNoteOn())
            recorded.insert ({ e->message.getChannel(),
                               (juce::int64) std::llround (e->message.getTimeStamp() * (double) samplesPerQuarter),
                               e->message.getNoteNumber() });
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (recorded, sent);
}
} // namespace playedchaintests
