/*
 * Turns a MIDI file into plain values that tests can compare, along two separate paths.
 * readWithJuce parses the bytes in this process, while readWithMido runs a script and takes its
 * JSON output. Both fill the same Note records and sort them the same way, so their lists can be
 * compared directly. Neither asserts: a failed read leaves default values, and MidoRead also
 * carries the reason in error. For the opposite direction, failingAfter supplies an opener whose
 * streams break off at a chosen byte.
 */
#pragma once

// Reading back the MIDI files the program writes: with the framework's reader and with an
// independent one (Debian's python3-mido, strict), and streams that fail for the failure tests.

#include "processor/MidiFileExport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace midireading
{
// Ticks count from the start of the track. An offTick of -1 marks a note for which readWithJuce
// found no note-off.
struct Note
{
    int track = 0, channel = 0, pitch = 0, velocity = 0, onTick = 0, offTick = 0;

    // Holds references to the members, so it is valid only as long as the Note. All six fields
    // take part, which keeps equality and order consistent; within a track, notes sort by start
    // first.
    auto key() const { return std::tie (track, onTick, channel, pitch, offTick, velocity); }
    bool operator== (const Note& o) const { return key() == o.key(); }
    bool operator<(const Note& o) const { return key() < o.key(); }
};

// GoogleTest finds this through the namespace of Note, so it has to stay in midireading for failed
// comparisons to print readable notes.
inline void PrintTo (const Note& n, std::ostream* os)
{
    *os << "{track " << n.track << " ch " << n.channel << " pitch " << n.pitch << " vel " << n.velocity
        << " ticks " << n.onTick << ".." << n.offTick << "}";
}

struct JuceRead
{
    int format = -1, ticksPerQuarter = 0, trackCount = 0;
    int tempo = 0, numerator = 0, denominator = 0;
    juce::StringArray trackNames; // "" for a track without a name
    std::vector<int> eventsInTrack; // end of track included
    std::vector<Note> notes; // sorted
    int noteOnsWithVelocityZero = 0;
};

inline JuceRead readWithJuce (const juce::File& file)
{
    JuceRead r;
    juce::MemoryBlock bytes;
    // A header chunk is 14 bytes: 4 of name, 4 of length and three 2-byte values. The check also
    // covers the reads of bytes 8 and 9 below.
    if (!file.loadFileAsData (bytes) || bytes.getSize() < 14)
        return r;
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // The format is stored with its high byte first, so 0 and 1 give 1. It stays set even when the
    // parser then rejects the file.
    r.format = (b[8] << 8) | b[9];

    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;
    // With false, the parser adds no note-offs of its own, so a note the file never ends can show
    // up as such.
    if (!midi.readFrom (in, false))
        return r;
    r.ticksPerQuarter = midi.getTimeFormat();
    r.trackCount = midi.getNumTracks();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        // A copy, because pairing the notes changes the sequence. The events are counted before
        // that, since pairing can insert a note-off where a key is struck twice.
        juce::MidiMessageSequence seq (*midi.getTrack (t));
        r.eventsInTrack.push_back (seq.getNumEvents());
        seq.updateMatchedPairs();
        juce::String name;
        for (const auto* e : seq)
        {
            const auto& m = e->message;
            if (m.isTrackNameEvent())
                name = m.getTextFromTextMetaEvent();
            else if (m.isTempoMetaEvent())
                r.tempo = juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6);
            else if (m.isTimeSignatureMetaEvent())
                m.getTimeSignatureInfo (r.numerator, r.denominator);
            else if (m.isNoteOn (true) && m.getVelocity() == 0)
                ++r.noteOnsWithVelocityZero;

            // Without an argument, isNoteOn leaves out velocity 0, which means a note-off; those
            // messages are only counted above.
            if (m.isNoteOn())
                r.notes.push_back ({ t, m.getChannel(), m.getNoteNumber(), (int) m.getVelocity(),
                                     juce::roundToInt (m.getTimeStamp()),
                                     e->noteOffObject != nullptr ? juce::roundToInt (e->noteOffObject->message.getTimeStamp()) : -1 });
        }
        // Added for unnamed tracks too, so that an index into trackNames is the track number.
        r.trackNames.add (name);
    }
    std::sort (r.notes.begin(), r.notes.end());
    return r;
}

struct MidoRead
{
    bool ok = false;
    juce::String error;
    int type = -1, ticks = 0, trackCount = 0, tempo = 0, numerator = 0, denominator = 0;
    std::vector<Note> notes; // sorted
};

inline MidoRead readWithMido (const juce::File& file)
{
    MidoRead r;
    juce::ChildProcess python;
    const auto script = juce::File (QL_SOURCE_DIR).getChildFile ("tests/processor/read_midi.py");
    if (!python.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), file.getFullPathName() }))
    {
        r.error = "python3 did not start";
        return r;
    }
    // Reads until the script's output ends, and so has to come before the exit code is asked for.
    // On failure the same text serves as the error.
    const auto output = python.readAllProcessOutput();
    if (python.getExitCode() != 0)
    {
        r.error = output;
        return r;
    }
    const auto json = juce::JSON::parse (output);
    r.type = json["type"];
    r.ticks = json["ticks"];
    const auto* tracks = json["tracks"].getArray();
    r.trackCount = tracks != nullptr ? tracks->size() : 0;
    // Tempo and time signature are taken from the first track only, and there from the first entry
    // of each list.
    if (r.trackCount > 0)
    {
        const auto& first = (*tracks)[0];
        if (const auto* tempos = first["tempos"].getArray(); tempos != nullptr && !tempos->isEmpty())
            r.tempo = (*tempos)[0][1];
        if (const auto* sigs = first["signatures"].getArray(); sigs != nullptr && !sigs->isEmpty())
        {
            r.numerator = (*sigs)[0][1];
            r.denominator = (*sigs)[0][2];
        }
    }
    // Each entry holds six values in the order of Note's fields: track, channel, pitch, velocity,
    // start and end.
    if (const auto* notes = json["notes"].getArray())
        for (const auto& n : *notes)
            r.notes.push_back ({ n[0], n[1], n[2], n[3], n[4], n[5] });
    std::sort (r.notes.begin(), r.notes.end());
    // Output that is not a JSON object gives no arrays above, so the fields keep their defaults
    // and only this flag tells the failure apart from an empty file.
    r.ok = json.isObject();
    if (!r.ok)
        r.error = "unreadable output: " + output;
    return r;
}

// A folder nobody may create files in: a mode 0555 folder, or for root (whom modes do not stop) a
// folder of the kernel's that refuses new files.
inline juce::File readOnlyFolder()
{
    if (::geteuid() == 0)
        return juce::File ("/sys");
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("read-only");
    folder.createDirectory();
    folder.setReadOnly (true, false);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
    return folder;
}

// A stream that takes `limit` bytes and then fails every write, like a full disk.
class FailingStream final : public juce::OutputStream
{
public:
    explicit FailingStream (size_t limitBytes) : limit (limitBytes) {}
    void flush() override {}
    bool setPosition (juce::int64 p) override
    {
        position = p;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    bool write (const void*, size_t n) override
    {
        // A write that would cross the limit is refused whole and the position stays: with a limit
        // of 20 and position 18, 2 bytes pass and 4 fail. The limit applies to the position, so
        // moving back makes room again.
        if ((size_t) position + n > limit)
            return false;
        position += (juce::int64) n;
        return true;
    }

private:
    size_t limit;
    juce::int64 position = 0;
};

// The size is captured by value, as the opener is used after this call has returned. It ignores
// the file it is given and starts a new stream at position 0 each time.
inline offline::StreamOpener failingAfter (size_t bytes)
{
    return [bytes] (const juce::File&)
    { return std::make_unique<FailingStream> (bytes); };
}
} // namespace midireading
