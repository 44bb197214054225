// A host that reports its transport only when it changes (an LV2 host does; this framework's LV2
// wrapper forgets the report after its block) must play exactly as one that reports every block:
// the processor follows the last report on its own sample clock until the next one.
#include "tests/processor/PlaybackHarness.h"

#include <gtest/gtest.h>

namespace hostreporttests
{
using deliverable::Kind;

namespace
{
constexpr double rate = 48000.0;

struct ReportCase
{
    const char* name;
    double bpm;
    bool hasPpq; // false: tempo and play state only, as jalv on JACK reports
    double ppq, lastBarStart;
    juce::int64 barCount;
    juce::int64 firstBarLineSample; // where the first chord after the start must begin
};

void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::AudioPlayHead::PositionInfo reportAt (const ReportCase& c, juce::int64 samplesSinceStart)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (c.bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    if (c.hasPpq)
    {
        const double ppq = c.ppq + (double) samplesSinceStart * c.bpm / (60.0 * rate);
        const double bars = std::floor ((ppq - c.lastBarStart) / 4.0);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (c.lastBarStart + bars * 4.0);
        info.setBarCount (c.barCount + (juce::int64) bars);
    }
    return info;
}

juce::AudioPlayHead::PositionInfo stopReport()
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (false);
    info.setBpm (120.0);
    return info;
}

// Plays 20 s from a start report, then a stop report, then 2 s more. `everyBlock`: the host reports
// in every block; otherwise only the start and the stop, and nothing in between.
struct Played
{
    std::vector<playtest::Event> events;
    juce::int64 start = 0, stop = 0;
    int slotAfterStop = 0;
};

Played play (const ReportCase& c, bool everyBlock)
{
    playtest::Harness h (Kind::plugin, 1024, rate);
    auto& p = h.processor();
    h.set ("key", 0.0f);
    h.set ("mode", 0.0f);
    h.set ("dawBars", 1.0f);
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = playtest::chainOf (3, 1.0); // C, G, A minor: one bar each
    }
    const std::vector<int> sizes { 512, 333, 1024, 64 };
    h.run (4096, sizes); // stopped

    Played out;
    out.start = h.clock;
    out.stop = out.start + (juce::int64) (rate * 20.0);
    h.beforeBlock = [&] (playtest::Harness& host)
    {
        const bool starting = host.clock == out.start;
        const bool stopping = host.clock >= out.stop;
        if (stopping)
        {
            host.head.present = host.clock == out.stop;
            host.head.info = stopReport();
            return;
        }
        host.head.present = starting || everyBlock;
        host.head.info = reportAt (c, host.clock - out.start);
    };
    h.run (out.stop - out.start, sizes);
    // The stop lands on a block start of its own.
    h.run ((juce::int64) (rate * 2.0), sizes);
    out.slotAfterStop = p.playingSlot.load();
    out.events = h.events;
    return out;
}

class HostReportedOnce : public ::testing::TestWithParam<ReportCase>
{
};
} // namespace

TEST_P (HostReportedOnce, PlaysTheWholeChainOnTimeUntilTheStopReport)
{
    const auto& c = GetParam();
    const Played once = play (c, false);
    const Played every = play (c, true);

    // Chords of every bar, not only the first, at their bar lines.
    const juce::int64 bar = (juce::int64) std::llround (4.0 * 60.0 / c.bpm * rate);
    int bars = 0;
    for (juce::int64 line = once.start + c.firstBarLineSample; line + bar <= once.stop; line += bar, ++bars)
    {
        bool chordOnTheLine = false;
        for (const auto& e : once.events)
            chordOnTheLine = chordOnTheLine || (e.isNoteOn() && e.channel() == 1 && std::abs (e.sample - line) <= 1);
        EXPECT_TRUE (chordOnTheLine) << "no chord at the line of bar " << bars << " (sample " << line << ")";
    }
    EXPECT_GE (bars, 6);

    // Exactly what a host that reports every block gets.
    ASSERT_EQ (once.events.size(), every.events.size());
    for (size_t i = 0; i < once.events.size(); ++i)
    {
        const auto& a = once.events[i];
        const auto& b = every.events[i];
        ASSERT_TRUE (a.sample == b.sample && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2)
            << "event " << i << " at " << a.sample << " (" << a.status << " " << a.data1 << ") differs from "
            << b.sample << " (" << b.status << " " << b.data1 << ")";
    }

    // The stop report stops it, and the silence after it stays.
    for (const auto& e : once.events)
    {
        if (e.sample >= once.stop)
        {
            EXPECT_FALSE (e.isNoteOn()) << "note " << e.data1 << " started at " << e.sample << " after the stop";
        }
    }
    EXPECT_TRUE (playtest::sounding (once.events).empty());
    EXPECT_EQ (once.slotAfterStop, -1);
    playtest::expectWellFormed (once.events);
}

INSTANTIATE_TEST_SUITE_P (
    Reports, HostReportedOnce,
    ::testing::Values (ReportCase { "PositionAtZero", 120.0, true, 0.0, 0.0, 0, 0 },
                       // Bar 6 and a half of the song: the chain's bar lines fall two quarters later.
                       ReportCase { "MiddleOfABarLateInTheSong", 120.0, true, 26.0, 24.0, 6, 48000 },
                       ReportCase { "TempoAndPlayStateOnly", 90.0, false, 0.0, 0.0, 0, 0 }),
    [] (const ::testing::TestParamInfo<ReportCase>& testCase)
    { return std::string (testCase.param.name); });
} // namespace hostreporttests
