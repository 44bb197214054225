#pragma once

#include "core/Theory.h"
#include "processor/TonvexProcessor.h"

#include <initializer_list>
#include <memory>
#include <ostream>

namespace testsupport
{
// Slots written the way the chain stores them.
theory::Slot degreeSlot (int degree, int type = 0, double bars = 1.0);
theory::Slot chromaticSlot (int rootSemi, int quality, double bars = 1.0);
theory::Slot restSlot (double bars = 1.0);
// A copy of the slot that starts a key change to keyTo semitones above the home key.
theory::Slot withKeyChange (theory::Slot slot, int keyTo, int keyMode);
theory::Slot withBass (theory::Slot slot, int bassSemi);

theory::Progression chainOf (std::initializer_list<theory::Slot> slots);
// A chain of plain triads, one bar each, on the given scale degrees.
theory::Progression chainOfDegrees (std::initializer_list<int> degrees);

// A real processor in the state a view or an action test needs, set through the same members,
// atomics and parameters that playback and the interface use. No audio block runs, so what is set
// stays as set; the plug-in build is the default because it loads no instrument sounds (no samples
// pack is needed), the application build is there for the views that only it shows.
//
//     ProcessorFixture f;
//     f.chain ({ degreeSlot (0), degreeSlot (3) }).key (7, 0).metre (2).playing (1.5);
//     MyView view (f.processor());
class ProcessorFixture
{
public:
    enum class Build
    {
        plugin,
        application
    };
    friend void PrintTo (Build build, std::ostream* os) { *os << (build == Build::plugin ? "plugin" : "application"); }

    explicit ProcessorFixture (Build build = Build::plugin);
    ~ProcessorFixture();

    TonvexProcessor& processor() noexcept { return *owned; }
    TonvexProcessor* operator->() noexcept { return owned.get(); }

    // The chain, published under its lock like an edit from the interface.
    ProcessorFixture& chain (const theory::Progression& progression);
    ProcessorFixture& chain (std::initializer_list<theory::Slot> slots);

    // The home key: the `key` (0..11) and `mode` (0..8) parameters.
    ProcessorFixture& key (int tonic, int mode);

    // The `timeSig` parameter: 0 follows the host, 1..6 the fixed metres.
    ProcessorFixture& metre (int timeSig);
    // The metre the host reported last.
    ProcessorFixture& hostMetre (int numerator, int denominator);

    // The selection: `selectedSlot` and the mask of further selected slots.
    ProcessorFixture& selection (int selectedSlot, juce::uint32 mask = 0);

    // The processor's own transport runs at a position in bars within the chain (also the
    // position since playback started); the playing slot is the slot under that position.
    ProcessorFixture& playing (double positionInBars);
    // The same with an explicit playing slot and song position (bars since playback started).
    ProcessorFixture& playing (double positionInBars, int slot, double songPosition);
    // Transport stopped: position -1, no playing slot.
    ProcessorFixture& stopped();

    // Notes sounding now in the chord, bass and melody parts (MIDI notes 0..127) and the chord's root.
    ProcessorFixture& sounding (std::initializer_list<int> chordNotes, std::initializer_list<int> bassNotes = {},
                                std::initializer_list<int> melodyNotes = {}, int chordRootPitchClass = -1);

    // Reads back what a view reads.
    theory::Progression chainCopy();
    int keyParameter() const;
    int modeParameter() const;
    int metreParameter() const;

private:
    void setParameter (const char* id, float value);

    std::unique_ptr<TonvexProcessor> owned;
};

// Whether a MIDI note is set in one of the processor's 128-bit sounding-note sets.
bool noteIsSet (const std::array<std::atomic<juce::uint64>, 2>& set, int note);
} // namespace testsupport
