/*
 * Turns a copy of the chain into MIDI events and writes them out as a file. The chord and bass
 * walk, the drums and the melody first fill one list of notes timed in quarter notes. That list is
 * then trimmed so that notes of one pitch on one channel do not overlap, converted to ticks and
 * sorted into a sequence. The export adds tempo and time signature, puts the events on one track
 * or splits them by channel, and replaces the target file from bytes built in memory. Everything
 * is held in local objects, and the processor is only read.
 */
#include "processor/MidiFileExport.h"

#include "core/DrumHits.h"
#include "core/DrumStyles.h"
#include "core/SafeFile.h"
#include "processor/Folders.h"
#include "processor/OfflineChain.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace offline
{

namespace
{
constexpr int chordChannel = 1, bassChannel = 2, melodyChannel = 3, drumChannel = 10;
// The index is the part number, so this order has to match partNames. The sink in chainEvents also
// relies on chords and bass having channels 1 and 2, since it takes channel - 1 as the part.
constexpr int partChannels[4] { chordChannel, bassChannel, melodyChannel, drumChannel };
constexpr int longestName = 80;
constexpr double drumNoteLength = 0.12; // quarter notes

int partOfChannel (int channel) noexcept
{
    for (int part = 0; part < 4; ++part)
        if (partChannels[part] == channel)
            return part;
    // Messages without a channel end here too: JUCE reports channel 0 for meta events.
    return -1;
}

bool wanted (int onlyPart, int part) noexcept
{
    return onlyPart < 0 || onlyPart == part;
}

float rawValue (const std::atomic<float>* value) noexcept
{
    // A missing parameter or a NaN reads as 0, which matters where the result is converted to int:
    // std::clamp lets NaN through, and that conversion would be undefined.
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    return std::isfinite (v) ? v : 0.0f;
}

// A note as the parts produce it, times in quarter notes.
struct PendingNote
{
    // kept turns false when fitToChannels merges the note into an earlier one. The entry stays in
    // the list, so indices into it remain valid.
    int channel = 1, pitch = 0, velocity = 0;
    double on = 0.0, off = 0.0;
    bool kept = true;
};
using NoteList = std::vector<PendingNote>;

void addNote (NoteList& notes, int channel, int note, int velocity, double on, double off)
{
    notes.push_back ({ channel, note, velocity, on, off, true });
}

// One channel sounds a pitch once at a time. Where the parts overlap notes of one pitch (a chord held
// to the slot's end and struck again, quick drum strokes), a note ends where the next one begins, and
// of two notes that begin together the first is kept, to the later end. Otherwise a later note's
// note-off would cut short the note struck after it, or a note-off would be left without its note.
void fitToChannels (NoteList& notes)
{
    std::vector<size_t> order (notes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indices leaves the list itself in the order the parts filled it, which toSequence
    // needs for breaking ties. The stable sort lets the note added first win among equal starts.
    std::stable_sort (order.begin(), order.end(), [&notes] (size_t a, size_t b)
                      {
        const auto& x = notes[a];
        const auto& y = notes[b];
        return std::tie (x.channel, x.pitch, x.on) < std::tie (y.channel, y.pitch, y.on); });

    PendingNote* sounding = nullptr;
    for (const auto i : order)
    {
        auto& n = notes[i];
        if (sounding != nullptr && sounding->channel == n.channel && sounding->pitch == n.pitch)
        {
            // Starts are compared in ticks because notes that differ in quarter notes can still
            // round together: 0.0 and 0.0004 both give tick 0, so the second is merged. sounding
            // then stays on the first note, and a third one is measured against that.
            if (juce::roundToInt (n.on * ticksPerQuarter) <= juce::roundToInt (sounding->on * ticksPerQuarter))
            {
                sounding->off = std::max (sounding->off, n.off);
                n.kept = false;
                continue;
            }
            // A note held from 0 to 4 and struck again at 3.5 now ends at 3.5, tick 3360. One that
            // ended earlier keeps its end.
            sounding->off = std::min (sounding->off, n.on);
        }
        sounding = &n;
    }
}

// The notes as events: in time order; at one tick note-offs come before note-ons, otherwise the
// order in which the parts gave them.
juce::MidiMessageSequence toSequence (NoteList& notes)
{
    fitToChannels (notes);

    struct Event
    {
        int tick;
        bool on;
        size_t order;
        // Points into notes, so the list must not grow or shrink until the sequence is built.
        const PendingNote* note;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].kept)
        {
            events.push_back ({ juce::roundToInt (notes[i].on * ticksPerQuarter), true, 2 * i, &notes[i] });
            events.push_back ({ juce::roundToInt (notes[i].off * ticksPerQuarter), false, 2 * i + 1, &notes[i] });
        }
    // false sorts before true, which puts note-offs first at a shared tick: a pitch ending at 960
    // is released before it is struck again at 960. The order numbers are unique, so no two events
    // tie.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
                      { return std::tie (a.tick, a.on, a.order) < std::tie (b.tick, b.on, b.order); });

    juce::MidiMessageSequence seq;
    for (const auto& e : events)
        seq.addEvent (e.on ? juce::MidiMessage::noteOn (e.note->channel, e.note->pitch, (juce::uint8) e.note->velocity)
                           : juce::MidiMessage::noteOff (e.note->channel, e.note->pitch, (juce::uint8) 0),
                      (double) e.tick);
    return seq;
}

// The drum groove over the whole pass, as the sequencer's drum rules lay it. Its random source
// starts from the same seed in every export, so two exports of one chain have the same drums.
void addDrums (NoteList& seq, const TonvexProcessor& processor, const ChainCopy& chain)
{
    const auto& param = processor.param;
    const int choice = (int) std::clamp (rawValue (param.drumStyle), 0.0f, 1000.0f);
    const auto& groove = theory::resolveDrumStyle (choice, chain.context.style->name, chain.metre.barLen, chain.metre.beatLen);
    const float humanize = rawValue (param.humanize), humanizeVel = rawValue (param.humanizeVel);
    const double total = chain.total;
    juce::Random random (1);

    theory::drumHits (groove, 0.0, total, chain.metre.barLen, chain.metre.beatLen, 0.0, 0.0, chain.totalBars,
                      rawValue (param.drumComplexity), rawValue (param.swing),
                      [&] (const theory::DrumHit& hit)
                      {
                          if (hit.time < 0.0 || hit.time >= total)
                              return;
                          // The two draws are separate statements because the evaluation order of
                          // function arguments is unspecified. Hits outside the pass return before
                          // drawing, so they do not shift the values of later hits.
                          const float f = std::min (random.nextFloat(), 0.9999999f);
                          const double d = random.nextDouble();
                          // Humanizing may move a hit before the start, hence the floor at 0. The
                          // end is capped too: in a pass of 16 quarters, a hit at 15.95 ends at
                          // 16, not at 16.07.
                          const double on = std::max (theory::drumHitTime (hit.time, d, humanize), 0.0);
                          addNote (seq, drumChannel, theory::drumHitNote (hit), theory::drumHitVelocity (hit.factor, f, humanizeVel),
                                   on, std::min (on + drumNoteLength, total));
                      });
}

void addMelody (NoteList& seq, const ChainCopy& chain)
{
    for (const auto& m : chain.melody)
    {
        if (!std::isfinite (m.start) || !std::isfinite (m.length) || m.start >= chain.total)
            continue;
        // Limited, never wrapped: a velocity of 0 would turn the note-on into a note-off, and a pitch
        // taken modulo 128 would sound in another octave.
        const double on = std::max (m.start, 0.0);
        // A note starting at -0.5 with length 1 becomes 0 to 0.5: the end is computed from the
        // original start, and the outer max keeps it from falling before the new one.
        addNote (seq, melodyChannel, std::clamp ((int) m.pitch, 0, 127), std::clamp ((int) m.velocity, 1, 127),
                 on, std::max (on, std::min (m.start + m.length, chain.total)));
    }
}

} // namespace

juce::MidiMessageSequence metaEvents (double bpm, const Metre& metre)
{
    juce::MidiMessageSequence seq;
    seq.addEvent (tempoEvent (bpm), 0.0);
    seq.addEvent (timeSignatureEvent (metre), 0.0);
    return seq;
}

juce::MidiMessage tempoEvent (double bpm)
{
    return juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (bpm));
}

juce::MidiMessage timeSignatureEvent (const Metre& metre)
{
    // The file stores the denominator as a power of two: 8 gives 3. A value between powers is
    // rounded up, so 6 also gives 3, and the limit of 7 stands for 128.
    int power = 0;
    while ((1 << power) < metre.denominator && power < 7)
        ++power;
    const juce::uint8 bytes[] { 0xff, 0x58, 0x04, (juce::uint8) std::clamp (metre.numerator, 1, 255), (juce::uint8) power, 1, 96 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

namespace
{
juce::MidiMessageSequence chainEvents (const TonvexProcessor& processor, const ChainCopy& chain, int onlyPart)
{
    NoteList seq;

    // Written as a negated comparison so that a NaN length is caught as well; the result is an
    // empty sequence.
    if (!(chain.total > 0.0) || !std::isfinite (chain.total))
        return {};

    theory::PlayerState state;
    const double total = chain.total;
    auto sink = makeTimedSink ([&seq, onlyPart, total] (int channel, int note, int velocity, double start, double end)
                               {
        if (! wanted (onlyPart, channel - 1))
            return;
        const double on = std::max (start, 0.0);
        addNote (seq, channel, note, velocity, on, std::max (on, std::min (end, total))); });
    // The walk covers the whole pass even when only drums or melody are wanted. Filtering happens
    // in the sink, so the choice of part does not alter the walk.
    chain.walkSpan (state, 0.0, total, true, sink);

    if (deliverable::playsDrums (processor.getDeliverable()) && rawValue (processor.param.drumsOn) > 0.5f && wanted (onlyPart, 3))
        addDrums (seq, processor, chain);

    if (chain.melodyOn && wanted (onlyPart, 2))
        addMelody (seq, chain);

    return toSequence (seq);
}
} // namespace

juce::MidiMessageSequence renderChainEvents (const TonvexProcessor& processor, int onlyPart)
{
    const ChainCopy chain (processor, false, true);
    return chainEvents (processor, chain, onlyPart);
}

juce::String exportFileName (const theory::Progression& progression, int key, int mode, int onlyPart)
{
    juce::StringArray symbols;
    // The limit keeps a count beyond maxSlots from indexing past the slots.
    for (int i = 0; i < std::clamp ((int) progression.count, 0, theory::maxSlots); ++i)
    {
        if (progression.slots[(size_t) i].rest)
            continue;
        // The key can change along the progression, so each symbol is spelled in the key in force
        // at its slot.
        const auto inForce = theory::keyAtSlot (progression, i, key, mode);
        symbols.add (theory::chordSymbol (theory::slotChord (progression, i, key, mode), inForce.key, inForce.mode));
    }

    // A symbol such as F#m/C# becomes Fsm_Cs. A progression with nothing but rests leaves the name
    // empty and takes the fallback below.
    auto name = symbols.joinIntoString (" ").replaceCharacter ('#', 's').replaceCharacter ('/', '_');
    if (name.isEmpty())
        name = "Chord Progression";
    if (onlyPart >= 0 && onlyPart < 4)
        name = juce::String (partNames[onlyPart]) + " - " + name;
    // The part prefix counts towards the limit, while the extension is added after the cut and so
    // is never lost.
    return name.substring (0, longestName) + ".mid";
}

bool writeMidiFileSafely (const juce::MidiFile& file, const juce::File& target, juce::String& error,
                          const StreamOpener& openStream)
{
    // Building in memory first means that a failure here returns before the target is touched.
    juce::MemoryOutputStream bytes;
    if (!file.writeTo (bytes, 1))
    {
        error = "the MIDI data could not be built";
        return false;
    }
    return safefile::replaceFile (target, bytes.getData(), bytes.getDataSize(), error, openStream);
}

juce::File exportProgressionMidi (const TonvexProcessor& processor, bool multiTrack, int onlyPart,
                                  juce::String* error, const StreamOpener& openStream)
{
    if (onlyPart < -1 || onlyPart > 3)
        onlyPart = -1;

    // Events, time signature and file name all come from this one copy, so they agree even if the
    // chain is edited meanwhile.
    const ChainCopy chain (processor, false, true);
    auto events = chainEvents (processor, chain, onlyPart);
    events.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    auto meta = metaEvents (processor.currentBpm.load (std::memory_order_relaxed), chain.metre);

    if (!multiTrack)
    {
        // The meta events are already in the sequence, and JUCE merges with a stable sort, so they
        // stay ahead of notes at tick 0.
        meta.addSequence (events, 0.0);
        file.addTrack (meta);
    }
    else
    {
        file.addTrack (meta);
        for (int part = 0; part < 4; ++part)
        {
            juce::MidiMessageSequence track;
            // Meta event type 3 is the track name.
            track.addEvent (juce::MidiMessage::textMetaEvent (3, partNames[part]), 0.0);
            for (const auto* e : events)
                if (partOfChannel (e->message.getChannel()) == part)
                    track.addEvent (e->message);
            // One event means the name alone, so a part without notes gets no track.
            if (track.getNumEvents() > 1)
                file.addTrack (track);
        }
    }

    const auto folder = folders::privateTemp();
    juce::String problem;
    if (folder == juce::File() || !folder.isDirectory())
        problem = "there is no private temporary folder to write into";
    else if (const auto target = folder.getChildFile (exportFileName (chain.progression, chain.key, chain.mode, onlyPart));
             writeMidiFileSafely (file, target, problem, openStream))
        return target;

    // Reached only on failure, since success returned above. Callers that pass no error string
    // learn of it from the empty file.
    if (error != nullptr)
        *error = problem;
    return {};
}

} // namespace offline
