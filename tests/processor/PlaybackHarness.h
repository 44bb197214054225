#pragma once

// Drives a processor block by block, as a host would: a play head whose position the test sets,
// blocks of chosen sizes, incoming MIDI, and every event that comes back recorded at its absolute
// sample.

#include "processor/TonvexProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace playtest
{

struct Event
{
    juce::int64 sample = 0; // absolute: samples before the block plus the position in it
    int status = 0, data1 = 0, data2 = 0;
    int size = 0;

    int channel() const { return (status & 0x0f) + 1; }
    int type() const { return status & 0xf0; }
    bool isNoteOn() const { return size == 3 && type() == 0x90 && data2 > 0; }
    bool isNoteOff() const { return size == 3 && (type() == 0x80 || (type() == 0x90 && data2 == 0)); }
};

class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        return info;
    }

    PositionInfo info;
    bool present = true;
};

std::unique_ptr<TonvexProcessor> makeProcessor (deliverable::Kind kind);

class Harness
{
public:
    explicit Harness (deliverable::Kind kind, int maxBlock = 512, double rate = 48000.0);

    TonvexProcessor& processor() { return *proc; }
    void set (const char* id, float value);

    /** The host plays (or not) from `ppq` at `bpm` in 4/4; the position then follows the samples. */
    void hostPlays (double ppq, double bpm = 120.0);
    void hostStops();
    void noHost() { head.present = false; }

    /** One block of n samples; `incoming` is the host's MIDI for it. */
    void block (int n, const std::vector<Event>& incoming = {});
    /** Blocks of the given sizes in turn until `samples` have passed. */
    void run (juce::int64 samples, const std::vector<int>& sizes = { 512 });

    /** A callback before every block (to change the host's report or the chain). */
    std::function<void (Harness&)> beforeBlock;

    std::vector<Event> events; // everything the host received
    bool record = true; // off: events are not kept (nothing allocated per block)
    juce::int64 clock = 0; // samples processed
    double rate;
    FakePlayHead head;

    // The host's transport: while playing, its position follows the samples from the start.
    bool hostPlaying = false;
    double hostStartPpq = 0.0, hostBpm = 120.0;
    juce::int64 hostStartClock = 0;

private:
    std::unique_ptr<TonvexProcessor> proc;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

/** The notes still sounding after the events (note-on without note-off), per channel and note. */
std::map<std::pair<int, int>, int> sounding (const std::vector<Event>& events);

/** Fails when a note is started again while it sounds, or any byte is out of range. */
void expectWellFormed (const std::vector<Event>& events);

/** The note-ons and note-offs only. */
std::vector<Event> notesOnly (const std::vector<Event>& events);

/** A chain of `count` slots of `bars` bars over the degrees 0, 4, 5, 3. */
theory::Progression chainOf (int count, double bars = 1.0);

} // namespace playtest
