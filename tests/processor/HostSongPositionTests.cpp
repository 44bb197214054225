// Hosts that report where their transport is without a beat position: an LV2 host sends its sample
// time, bar, tempo and metre, and this framework's LV2 wrapper passes on all of those but the beat.
// The song position made from them must play exactly what a host that reports its beat position
// gets: the chords of the host's bars, on the host's bar lines.
#include "tests/processor/PlaybackHarness.h"

#include "processor/HostReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace hostsongpositiontests
{
using deliverable::Kind;

namespace
{
constexpr double rate = 48000.0;

//==============================================================================
// The position made from one report.

struct ReportCase
{
    const char* name;
    std::optional<double> samples, bar, bpm;
    double barLength; // the host's bar in quarter notes
    std::optional<double> expected; // the song position in quarters, none: the report stays without one
};

void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongPositionFromReport : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P (SongPositionFromReport, ComesFromTheSampleTimeCheckedAgainstTheBar)
{
    const auto& c = GetParam();
    playback::HostPosition reported;
    reported.hasPosition = true;
    reported.playing = true;
    reported.hasTimeInSamples = c.samples.has_value();
    reported.timeInSamples = c.samples.value_or (0.0);
    reported.hasBarCount = c.bar.has_value();
    reported.barCount = c.bar.value_or (0.0);
    reported.hasTempo = c.bpm.has_value();
    reported.bpm = c.bpm.value_or (0.0);

    const auto placed = playback::withSongPosition (reported, rate, 100.0, c.barLength);
    ASSERT_EQ (placed.hasPpq, c.expected.has_value());
    if (c.expected)
    {
        EXPECT_NEAR (placed.ppq, *c.expected, 1e-9);
    }
    // Everything the host said stays as it said it.
    EXPECT_EQ (placed.playing, reported.playing);
    EXPECT_EQ (placed.hasBarCount, reported.hasBarCount);
    EXPECT_EQ (placed.barCount, reported.barCount);
    EXPECT_EQ (placed.hasTempo, reported.hasTempo);
    EXPECT_EQ (placed.bpm, reported.bpm);
}

INSTANTIATE_TEST_SUITE_P (
    Reports, SongPositionFromReport,
    ::testing::Values (
        // Bar 3, beat 3 at 120 beats per minute: two and a half bars from the start.
        ReportCase { "MiddleOfTheReportedBar", 240000.0, 2.0, 120.0, 4.0, 10.0 },
        // The timebase master rounded the bar down at the line itself: the sample time holds.
        ReportCase { "OnALineTheMasterCountsAsTheBarBefore", 192000.0, 1.0, 120.0, 4.0, 8.0 },
        ReportCase { "JustBeforeALine", 190800.0, 1.0, 120.0, 4.0, 7.95 },
        ReportCase { "SampleTimeWithoutABar", 72000.0, std::nullopt, 90.0, 4.0, 2.25 },
        ReportCase { "SampleTimeWithoutATempoGoesAtTheOwnTempo", 48000.0, std::nullopt, std::nullopt, 4.0, 100.0 / 60.0 },
        ReportCase { "ThreeFourBars", 240000.0, 3.0, 120.0, 3.0, 10.0 },
        ReportCase { "SixEightBars", 168000.0, 2.0, 120.0, 3.0, 7.0 },
        // A tempo change earlier in the song: the sample time says bar 3, the host bar 6. The
        // host's bar wins, from its start.
        ReportCase { "TheBarWinsWhereTheyDisagree", 200000.0, 5.0, 120.0, 4.0, 20.0 },
        ReportCase { "TheBarAloneGivesItsStart", std::nullopt, 3.0, 120.0, 4.0, 12.0 },
        ReportCase { "ATempoAloneGivesNoPosition", std::nullopt, std::nullopt, 120.0, 4.0, std::nullopt }),
    [] (const ::testing::TestParamInfo<ReportCase>& testCase)
    { return std::string (testCase.param.name); });

TEST (SongPositionFromReport, AReportedBeatPositionAndAMissingReportStayAsTheyAre)
{
    playback::HostPosition withBeat;
    withBeat.hasPosition = true;
    withBeat.hasPpq = true;
    withBeat.ppq = 5.5;
    withBeat.hasTimeInSamples = true;
    withBeat.timeInSamples = 960000.0;
    withBeat.hasBarCount = true;
    withBeat.barCount = 7.0;
    EXPECT_EQ (playback::withSongPosition (withBeat, rate, 120.0, 4.0).ppq, 5.5);

    playback::HostPosition none;
    none.hasTimeInSamples = true;
    none.timeInSamples = 960000.0;
    EXPECT_FALSE (playback::withSongPosition (none, rate, 120.0, 4.0).hasPpq);
}

//==============================================================================
// A whole transport: the LV2 host against one that reports its beat position in every block.

struct TransportCase
{
    const char* name;
    juce::int64 startFrame; // where the host's transport starts, in samples from the song's start
    std::optional<double> reportedBar; // the host's bar when it is not the one the sample time gives
    std::optional<double> beatPosition; // the beat-reporting host's position at the start
    juce::int64 loopStart = 0, loopEnd = 0; // a loop of the host's timeline
};

void PrintTo (const TransportCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr double bpm = 120.0;
constexpr double quartersPerSample = bpm / (60.0 * rate);
constexpr juce::int64 barSamples = 96000; // 4/4 at 120 beats per minute

// The chain: C, G, A minor, F, a bar each, in C major; bar k of the song plays slot k mod 4.
const int chordOfSlot[4] { (1 << 0) | (1 << 4) | (1 << 7), (1 << 7) | (1 << 11) | (1 << 2),
                           (1 << 9) | (1 << 0) | (1 << 4), (1 << 5) | (1 << 9) | (1 << 0) };
const int rootOfSlot[4] { 0, 7, 9, 5 };

struct Played
{
    std::vector<playtest::Event> events;
    // Each bar line the host's transport crossed, as the sample where it fell and the song's bar.
    std::vector<std::pair<juce::int64, juce::int64>> lines;
    juce::int64 start = 0;
};

Played playTransport (const TransportCase& c, bool reportsBeat)
{
    playtest::Harness h (Kind::plugin, 1024, rate);
    auto& p = h.processor();
    h.set ("key", 0.0f);
    h.set ("mode", 0.0f);
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = playtest::chainOf (4, 1.0);
    }
    h.run (4096, { 512, 333 }); // stopped

    Played out;
    out.start = h.clock;
    const juce::int64 stopAt = out.start + (juce::int64) (rate * 9.0);
    const double startBeat = c.beatPosition.value_or ((double) c.startFrame * quartersPerSample);

    juce::int64 frame = c.startFrame;
    bool first = true;
    const std::vector<int> sizes { 480, 1024, 77, 512 };
    for (size_t i = 0; h.clock < stopAt; ++i)
    {
        bool jumped = first;
        if (c.loopEnd > 0 && frame >= c.loopEnd)
        {
            frame = c.loopStart;
            jumped = true;
        }
        // A host plays up to its loop's end in one block and jumps back in the next.
        int n = sizes[i % sizes.size()];
        if (c.loopEnd > 0)
            n = (int) std::min<juce::int64> (n, c.loopEnd - frame);

        // The host's bar lines, in samples of its timeline.
        const juce::int64 barsFrom = c.startFrame - (juce::int64) std::llround (startBeat / quartersPerSample);
        const auto barOf = [&] (juce::int64 at)
        { return (juce::int64) std::floor ((double) (at - barsFrom) / (double) barSamples); };
        for (juce::int64 bar = barOf (frame - 1) + 1; barsFrom + bar * barSamples < frame + n; ++bar)
            out.lines.emplace_back (h.clock + barsFrom + bar * barSamples - frame, bar);

        const double beat = startBeat + (double) (frame - c.startFrame) * quartersPerSample;
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (frame);
        if (reportsBeat)
        {
            info.setPpqPosition (beat);
            info.setPpqPositionOfLastBarStart (std::floor (beat / 4.0) * 4.0);
            info.setBarCount ((juce::int64) std::floor (beat / 4.0));
            h.head.present = true;
        }
        else
        {
            // An LV2 host reports only changes, and without the beat.
            info.setBarCount ((juce::int64) c.reportedBar.value_or (std::floor ((double) frame * quartersPerSample / 4.0)));
            h.head.present = jumped;
        }
        h.head.info = info;
        h.block (n);
        frame += n;
        first = false;
    }

    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setIsPlaying (false);
    stopped.setBpm (bpm);
    stopped.setTimeInSamples (frame);
    h.head.present = true;
    h.head.info = stopped;
    h.run ((juce::int64) rate, { 512 });
    out.events = h.events;
    return out;
}

class HostWithoutBeatPosition : public ::testing::TestWithParam<TransportCase>
{
};

TEST_P (HostWithoutBeatPosition, PlaysTheChordsOfTheHostsBarsOnItsBarLines)
{
    const auto& c = GetParam();
    const Played lv2 = playTransport (c, false);
    const Played beat = playTransport (c, true);

    // Every bar line the transport crossed gets the chord of its bar, there and not elsewhere.
    ASSERT_GE (lv2.lines.size(), 3u);
    for (const auto& [sample, bar] : lv2.lines)
    {
        const int slot = (int) (bar % 4);
        int pitches = 0;
        for (const auto& e : lv2.events)
            if (e.isNoteOn() && e.channel() == 1 && e.sample == sample)
                pitches |= 1 << (e.data1 % 12);
        SCOPED_TRACE ("bar " + std::to_string (bar + 1) + " at sample " + std::to_string (sample));
        EXPECT_NE (pitches & (1 << rootOfSlot[slot]), 0) << "the chord of the bar starts on its line";
        EXPECT_EQ (pitches & ~chordOfSlot[slot], 0) << "nothing of another chord";
    }
    // Nothing starts before the first bar line the transport reaches, unless the start is inside a
    // bar (then the bar's own chord may sound from the start).
    const double startBeat = c.beatPosition.value_or ((double) c.startFrame * quartersPerSample);
    const double intoTheBar = startBeat - 4.0 * std::floor (startBeat / 4.0);
    if (intoTheBar == 0.0 || intoTheBar > 4.0 - 0.125)
    {
        for (const auto& e : lv2.events)
        {
            EXPECT_FALSE (e.isNoteOn() && e.sample < lv2.lines.front().first)
                << "note " << e.data1 << " at " << e.sample << ", before the first line at " << lv2.lines.front().first;
        }
    }

    // And exactly what a host that reports its beat position in every block gets.
    ASSERT_EQ (lv2.events.size(), beat.events.size());
    for (size_t i = 0; i < lv2.events.size(); ++i)
    {
        const auto& a = lv2.events[i];
        const auto& b = beat.events[i];
        ASSERT_TRUE (a.sample == b.sample && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2)
            << "event " << i << " at " << a.sample << " (" << a.status << " " << a.data1 << ") differs from "
            << b.sample << " (" << b.status << " " << b.data1 << ")";
    }
    EXPECT_TRUE (playtest::sounding (lv2.events).empty());
    playtest::expectWellFormed (lv2.events);
}

INSTANTIATE_TEST_SUITE_P (
    Transports, HostWithoutBeatPosition,
    ::testing::Values (TransportCase { "StartOnBarThree", 2 * barSamples },
                       TransportCase { "StartOnBarThreeBeatThree", 2 * barSamples + barSamples / 2 },
                       // 25 ms before the line of bar 3.
                       TransportCase { "StartJustBeforeBarThree", 2 * barSamples - 1200 },
                       TransportCase { "LoopBarsTwoAndThree", barSamples, std::nullopt, std::nullopt, barSamples, 3 * barSamples },
                       // A tempo change earlier in the song moved the host's bars away from the sample time:
                       // the host says bar 6 where the sample time says bar 3. Bar 6's chord plays from the start.
                       TransportCase { "HostBarAfterATempoChange", 200000, 5.0, 20.0 }),
    [] (const ::testing::TestParamInfo<TransportCase>& testCase)
    { return std::string (testCase.param.name); });
} // namespace
} // namespace hostsongpositiontests
