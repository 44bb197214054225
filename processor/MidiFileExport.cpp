#include "processor/MidiFileExport.h"

#include "core/DrumHits.h"
#include "core/DrumStyles.h"
#include "processor/Folders.h"
#include "processor/OfflineChain.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>

namespace offline
{

namespace
{
constexpr int chordChannel = 1, bassChannel = 2, melodyChannel = 3, drumChannel = 10;
constexpr int partChannels[4] { chordChannel, bassChannel, melodyChannel, drumChannel };
constexpr int fileBufferBytes = 16384;
constexpr int longestName = 80;
constexpr double drumNoteLength = 0.12;   // quarter notes

int partOfChannel (int channel) noexcept
{
    for (int part = 0; part < 4; ++part)
        if (partChannels[part] == channel)
            return part;
    return -1;
}

bool wanted (int onlyPart, int part) noexcept
{
    return onlyPart < 0 || onlyPart == part;
}

float rawValue (const std::atomic<float>* value) noexcept
{
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    return std::isfinite (v) ? v : 0.0f;
}

void addNote (juce::MidiMessageSequence& seq, int channel, int note, int velocity, double on, double off)
{
    seq.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), on * ticksPerQuarter);
    seq.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), off * ticksPerQuarter);
}

// The drum groove over the whole pass, as the sequencer's drum rules lay it. Its random source
// starts from the same seed in every export, so two exports of one chain have the same drums.
void addDrums (juce::MidiMessageSequence& seq, const TonvexProcessor& processor, const ChainCopy& chain)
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
                          const float f = std::min (random.nextFloat(), 0.9999999f);
                          const double d = random.nextDouble();
                          const double on = std::max (theory::drumHitTime (hit.time, d, humanize), 0.0);
                          addNote (seq, drumChannel, theory::drumHitNote (hit), theory::drumHitVelocity (hit.factor, f, humanizeVel),
                                   on, std::min (on + drumNoteLength, total));
                      });
}

void addMelody (juce::MidiMessageSequence& seq, const ChainCopy& chain)
{
    for (const auto& m : chain.melody)
    {
        if (! std::isfinite (m.start) || ! std::isfinite (m.length) || m.start >= chain.total)
            continue;
        // Limited, never wrapped: a velocity of 0 would turn the note-on into a note-off, and a pitch
        // taken modulo 128 would sound in another octave.
        const double on = std::max (m.start, 0.0);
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
    juce::MidiMessageSequence seq;

    if (! (chain.total > 0.0) || ! std::isfinite (chain.total))
        return seq;

    theory::PlayerState state;
    const double total = chain.total;
    auto sink = makeTimedSink ([&seq, onlyPart, total] (int channel, int note, int velocity, double start, double end)
    {
        if (! wanted (onlyPart, channel - 1))
            return;
        const double on = std::max (start, 0.0);
        addNote (seq, channel, note, velocity, on, std::max (on, std::min (end, total)));
    });
    chain.walkSpan (state, 0.0, total, true, sink);

    if (deliverable::playsDrums (processor.getDeliverable()) && rawValue (processor.param.drumsOn) > 0.5f
        && wanted (onlyPart, 3))
        addDrums (seq, processor, chain);

    if (chain.melodyOn && wanted (onlyPart, 2))
        addMelody (seq, chain);

    return seq;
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
    for (int i = 0; i < std::clamp ((int) progression.count, 0, theory::maxSlots); ++i)
    {
        if (progression.slots[(size_t) i].rest)
            continue;
        const auto inForce = theory::keyAtSlot (progression, i, key, mode);
        symbols.add (theory::chordSymbol (theory::slotChord (progression, i, key, mode), inForce.key, inForce.mode));
    }

    auto name = symbols.joinIntoString (" ").replaceCharacter ('#', 's').replaceCharacter ('/', '_');
    if (name.isEmpty())
        name = "Chord Progression";
    if (onlyPart >= 0 && onlyPart < 4)
        name = juce::String (partNames[onlyPart]) + " - " + name;
    return name.substring (0, longestName) + ".mid";
}

bool writeMidiFileSafely (const juce::MidiFile& file, const juce::File& target, juce::String& error,
                          const StreamOpener& openStream)
{
    juce::MemoryOutputStream bytes;
    if (! file.writeTo (bytes, 1))
    {
        error = "the MIDI data could not be built";
        return false;
    }

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        error = "the folder " + folder.getFullPathName() + " does not exist";
        return false;
    }

    // Written beside the target first, so the user's existing file is replaced only by a complete one.
    juce::TemporaryFile temp (target);
    {
        std::unique_ptr<juce::OutputStream> stream = openStream ? openStream (temp.getFile())
                                                                : std::make_unique<juce::FileOutputStream> (temp.getFile(), fileBufferBytes);
        auto* fileStream = dynamic_cast<juce::FileOutputStream*> (stream.get());

        if (stream == nullptr || (fileStream != nullptr && fileStream->failedToOpen()))
        {
            error = "the file " + target.getFullPathName() + " could not be opened for writing"
                    + (fileStream != nullptr ? ": " + fileStream->getStatus().getErrorMessage() : juce::String());
            return false;
        }

        bool ok = stream->write (bytes.getData(), bytes.getDataSize());
        stream->flush();
        if (fileStream != nullptr && fileStream->getStatus().failed())
            ok = false;

        if (! ok)
        {
            error = "writing " + target.getFullPathName() + " failed"
                    + (fileStream != nullptr ? ": " + fileStream->getStatus().getErrorMessage() : juce::String());
            return false;
        }
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "the file " + target.getFullPathName() + " could not be replaced";
        return false;
    }
    return true;
}

juce::File exportProgressionMidi (const TonvexProcessor& processor, bool multiTrack, int onlyPart,
                                  juce::String* error, const StreamOpener& openStream)
{
    if (onlyPart < -1 || onlyPart > 3)
        onlyPart = -1;

    const ChainCopy chain (processor, false, true);
    auto events = chainEvents (processor, chain, onlyPart);
    events.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    auto meta = metaEvents (processor.currentBpm.load (std::memory_order_relaxed), chain.metre);

    if (! multiTrack)
    {
        meta.addSequence (events, 0.0);
        file.addTrack (meta);
    }
    else
    {
        file.addTrack (meta);
        for (int part = 0; part < 4; ++part)
        {
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::textMetaEvent (3, partNames[part]), 0.0);
            for (const auto* e : events)
                if (partOfChannel (e->message.getChannel()) == part)
                    track.addEvent (e->message);
            if (track.getNumEvents() > 1)
                file.addTrack (track);
        }
    }

    const auto folder = folders::privateTemp();
    juce::String problem;
    if (folder == juce::File() || ! folder.isDirectory())
        problem = "there is no private temporary folder to write into";
    else if (const auto target = folder.getChildFile (exportFileName (chain.progression, chain.key, chain.mode, onlyPart));
             writeMidiFileSafely (file, target, problem, openStream))
        return target;

    if (error != nullptr)
        *error = problem;
    return {};
}

} // namespace offline
