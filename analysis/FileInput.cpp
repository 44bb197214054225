/*
 * Turns a path into analysed chords. analyseFile passes the result of readForAnalysis to
 * analyseInput: an audio file goes through openAudioFile and decodeAudio, a MIDI file through
 * readMidiNotes and renderNotes, so both reach analyseSamples as mono samples with a rate.
 * Failures travel as short codes in the error field, which has to be looked at before the samples
 * are used. The functions share no state; the optional cancel flag is polled between blocks and
 * stages.
 */
#include "analysis/FileInput.h"

#include "analysis/FfmpegReader.h"

#include <algorithm>
#include <cmath>

namespace audiochords
{
namespace
{
// A null flag means the caller cannot cancel.
bool cancelled (const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// Builds a fresh FileInput, so a failure part way through a decode hands back no partial samples
// or notes.
FileInput failed (const char* code)
{
    FileInput in;
    in.error = code;
    return in;
}

// The framework's formats in their order (WAV, AIFF, FLAC, Ogg Vorbis, MP3), each tried on a stream
// when it claims the extension; the first reader wins.
std::unique_ptr<juce::AudioFormatReader> readerFromFormats (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// Skips the tag and leading bytes that stopped the normal readers, then offers the rest to every
// registered format, whatever extension it claims.
std::unique_ptr<juce::AudioFormatReader> readerFromMp3Data (const juce::File& file)
{
    auto probe = file.createInputStream();
    if (probe == nullptr)
        return nullptr;
    const auto start = mp3FrameStart (*probe);
    if (start < 0)
        return nullptr;
    probe.reset();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        // Each attempt needs its own stream: the region takes ownership of it, and a format that
        // refuses the region deletes it, as the true argument below asks. On success the reader
        // owns the region.
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;
        const auto length = stream->getTotalLength() - start;
        // The file is read from the frame sync on, through the file: it is never loaded whole.
        auto* region = new juce::SubregionStream (stream.release(), start, length, true);
        if (auto* reader = formats.getKnownFormat (i)->createReaderFor (region, true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}
} // namespace

juce::File findAnalysableFile (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        // A juce::File must be built from an absolute path, so relative ones are passed over
        // first.
        if (!juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (file.hasFileExtension (audioExtensions) || file.hasFileExtension (midiExtensions))
            return file;
    }
    return {};
}

bool isMidiFile (const juce::File& file) { return file.hasFileExtension (midiExtensions); }

// 44100 Hz gives 4 and lands on 11025 Hz; 48000 Hz gives 4.35, so 4, and lands on 12000 Hz; 8000
// Hz gives 0.73, so 1, and stays as it is.
int decimationFactor (double fileRate) noexcept
{
    return std::max (1, (int) std::nearbyint (fileRate / analysisRate));
}

juce::int64 mp3FrameStart (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    juce::int64 from = 0;
    unsigned char head[10] {};
    stream.setPosition (0);
    // Eleven bytes are the ten of the tag header and at least one after it.
    if (total >= 11 && stream.read (head, 10) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
    {
        // The tag size is stored as seven bits per byte, high byte first: 0, 0, 2, 1 means 2 * 128
        // + 1 = 257, so the search starts at byte 267.
        const juce::int64 size = ((juce::int64) (head[6] & 0x7f) << 21) | ((juce::int64) (head[7] & 0x7f) << 14) | ((juce::int64) (head[8] & 0x7f) << 7) | (juce::int64) (head[9] & 0x7f);
        from = 10 + size;
        // A tag that claims more than the file holds is damage, not an MP3 to search.
        if (from >= total)
            return -1;
    }
    if (!stream.setPosition (from))
        return -1;
    constexpr int pieceBytes = 65536;
    // The extra byte is room for the one carried over from the previous piece, so a sync split
    // across two pieces is still found.
    juce::HeapBlock<unsigned char> piece (pieceBytes + 1);
    juce::int64 at = from;
    int carried = 0; // a 0xFF at the end of the last piece
    while (!stream.isExhausted())
    {
        const int got = stream.read (piece.get() + carried, pieceBytes);
        if (got <= 0)
            break;
        const int n = carried + got;
        // Here `at` is the stream position of the first byte just read, so a carried byte lies one
        // before it. If byte 65535 is the 0xFF and byte 65536 completes the pair, the second piece
        // matches at i = 0 and gives 65536 - 1 + 0 = 65535.
        for (int i = 0; i + 1 < n; ++i)
            if (piece[i] == 0xff && piece[i + 1] >= 0xe0)
                return at - carried + i;
        carried = piece[n - 1] == 0xff ? 1 : 0;
        if (carried)
            piece[0] = 0xff;
        at += got;
    }
    return -1;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;
    if (auto reader = readerFromFormats (file))
        return reader;
    // A file FFmpeg cannot open falls through to the checks below instead of ending the search.
    if (ffmpegHandles (file))
        if (auto reader = openWithFfmpeg (file))
            return reader;
    if (file.hasFileExtension ("mp3"))
        return readerFromMp3Data (file);
    return nullptr;
}

FileInput decodeAudio (juce::AudioFormatReader& reader, const std::atomic<bool>* cancel)
{
    const double rate = reader.sampleRate;
    // Written as a negated range so that a NaN rate is refused too.
    if (!(rate >= lowestFileRate && rate <= highestFileRate) || reader.numChannels < 1)
        return failed ("format");
    const auto length = std::max ((juce::int64) 0, reader.lengthInSamples);
    // The cap is applied in floating point before the conversion; at 44100 Hz it is 10584000
    // frames, and the shortest accepted file has 13230.
    const auto count = (juce::int64) std::floor (std::min (longestSeconds * rate, (double) length));
    if (count < (juce::int64) std::floor (shortestSeconds * rate))
        return failed ("short");

    FileInput in;
    const int factor = decimationFactor (rate);
    const int channels = (int) std::min (reader.numChannels, 2u);
    juce::AudioBuffer<float> buffer (channels, readBlockFrames);
    in.samples.reserve ((size_t) (count / factor));
    // The running sum and its count live outside the block loop, because a group of `factor`
    // frames may straddle two blocks. A last group that stays incomplete is dropped.
    float sum = 0.0f;
    int summed = 0;
    for (juce::int64 start = 0; start < count; start += readBlockFrames)
    {
        if (cancelled (cancel))
            return failed ("cancelled");
        const int n = (int) std::min ((juce::int64) readBlockFrames, count - start);
        // Anything the read leaves unwritten is then silence, not the previous block's audio.
        buffer.clear();
        reader.read (&buffer, 0, n, start, true, channels > 1);
        const float* left = buffer.getReadPointer (0);
        // With one channel this is the left pointer again, so the index stays valid.
        const float* right = buffer.getReadPointer (channels - 1);
        for (int i = 0; i < n; ++i)
        {
            sum += channels > 1 ? 0.5f * (left[i] + right[i]) : left[i];
            if (++summed == factor)
            {
                in.samples.push_back (sum / (float) factor);
                sum = 0.0f;
                summed = 0;
            }
        }
    }
    // The true rate after averaging, which need not be analysisRate: 48000 Hz gives 12000.
    in.rate = rate / factor;
    return in;
}

FileInput readMidiNotes (juce::InputStream& stream)
{
    if (stream.getTotalLength() > largestMidiFileBytes)
        return failed ("format");
    juce::MidiFile midi;
    if (!midi.readFrom (stream, true))
        return failed ("format");

    FileInput in;
    in.midi = true;
    // The tempo in force from the first tick, read while timestamps are still ticks.
    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    // Only tempo events at tick 0 count, and the last valid one wins.
    for (const auto* event : tempos)
    {
        const auto& m = event->message;
        if (m.getTimeStamp() > 0.0 || !m.isTempoMetaEvent())
            continue;
        const auto* data = m.getMetaEventData();
        if (m.getMetaEventLength() < 3)
            continue;
        // Three bytes, high first, hold the microseconds per quarter note: 07 A1 20 is 500000,
        // which makes 120 beats per minute.
        const int microseconds = (data[0] << 16) | (data[1] << 8) | data[2];
        if (microseconds > 0)
            in.fileTempo = juce::jlimit (lowestMidiTempo, highestMidiTempo, 60.0 / (microseconds / 1.0e6));
    }

    // From here on timestamps are seconds, so this has to come after the tick-0 test above and
    // before the notes are read.
    midi.convertTimestampTicksToSeconds();
    double noteSeconds = 0.0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        // The noteOffObject pointers used below refer to events in this copy, so it has to live as
        // long as the loop.
        juce::MidiMessageSequence track (*midi.getTrack (t));
        track.updateMatchedPairs();
        for (const auto* event : track)
        {
            const auto& m = event->message;
            // Channel 10 is percussion by General MIDI convention, and its note numbers are not
            // pitches.
            if (!m.isNoteOn() || m.getChannel() == 10)
                continue;
            NoteSpan note;
            note.start = m.getTimeStamp();
            // A note without an end gets half a second, and every note lasts at least 0.05 s: one
            // that starts and ends at 2.0 runs to 2.05.
            note.end = event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() : note.start + 0.5;
            note.end = std::max (note.end, note.start + 0.05);
            note.pitch = m.getNoteNumber();
            note.velocity = (float) m.getVelocity() / 127.0f;
            if (!std::isfinite (note.start) || !std::isfinite (note.end))
                continue;
            // Only time within the first 240 s adds up: a note from 230 to 250 s counts 10, one
            // that starts later counts 0 but still uses up a place in the note limit.
            noteSeconds += std::min (note.end, longestSeconds) - std::min (note.start, longestSeconds);
            if (in.notes.size() >= mostMidiNotes || noteSeconds > mostNoteSeconds)
                return failed ("format");
            in.notes.push_back (note);
        }
    }
    if (in.notes.empty())
    {
        in.error = "empty";
        return in;
    }
    // Notes are gathered track by track, so the latest end can belong to any of them.
    double latest = 0.0;
    for (const auto& note : in.notes)
        latest = std::max (latest, note.end);
    in.duration = std::min (longestSeconds, latest);
    if (in.duration < shortestSeconds)
        in.error = "short";
    return in;
}

// Adds every note into one buffer, so overlapping notes sum.
std::vector<float> renderNotes (const std::vector<NoteSpan>& notes, double duration)
{
    const auto total = (size_t) std::floor (analysisRate * duration) + 1;
    std::vector<float> out (total, 0.0f);
    for (const auto& note : notes)
    {
        if (!(note.start < duration))
            continue;
        // Equal temperament with note 69 at 440 Hz; note 60 comes to about 261.6 Hz.
        const double f = 440.0 * std::pow (2.0, (note.pitch - 69) / 12.0);
        const double w = juce::MathConstants<double>::twoPi * f / analysisRate;
        const auto s0 = (juce::int64) std::floor (note.start * analysisRate);
        // The end is clamped to the buffer and a negative start is skipped below, which keeps each
        // index in the inner loop within range.
        const auto s1 = std::min ((juce::int64) std::floor (note.end * analysisRate), (juce::int64) total);
        if (s1 <= s0 || s0 < 0)
            continue;
        // Velocity scales the level only from 0.032 to 0.08, so soft notes remain well
        // represented.
        const auto level = (float) ((0.6 * note.velocity + 0.4) * 0.08);
        // The second partial is added only while it stays below 4000 Hz, under half the analysis
        // rate.
        const bool partial = f < 2000.0;
        for (auto i = s0; i < s1; ++i)
        {
            const auto k = (double) (i - s0);
            // A linear envelope avoids clicks: 40 samples up, 80 down, whichever is lower. Sample
            // 20 of a long note has gain 0.5, its last sample 1/80.
            const double e = std::min ({ k / 40.0, 1.0, (double) (s1 - i) / 80.0 });
            const double tone = partial ? std::sin (w * k) + 0.3 * std::sin (2.0 * w * k) : std::sin (w * k);
            out[(size_t) i] += (float) tone * (float) e * level;
        }
    }
    return out;
}

FileInput readForAnalysis (const juce::File& file, const std::atomic<bool>* cancel)
{
    FileInput in;
    if (isMidiFile (file))
    {
        juce::FileInputStream stream (file);
        if (!stream.openedOk())
            return failed ("format");
        in = readMidiNotes (stream);
        if (in.error.isEmpty())
        {
            if (cancelled (cancel))
                return failed ("cancelled");
            in.samples = renderNotes (in.notes, in.duration);
            in.rate = analysisRate;
            // Without a tempo at tick 0 fileTempo is 0, and neither exactness nor a grid from zero
            // is claimed.
            in.hints.tempo = in.fileTempo;
            in.hints.tempoExact = in.fileTempo > 0.0;
            in.hints.gridFromZero = in.fileTempo > 0.0;
        }
    }
    else
    {
        auto reader = openAudioFile (file);
        if (reader == nullptr)
            return failed ("format");
        in = decodeAudio (*reader, cancel);
    }
    // Set last, because the assignments above replace the whole FileInput, hints included.
    in.hints.name = file.getFileNameWithoutExtension();
    return in;
}

Result analyseInput (FileInput in, const std::atomic<bool>* cancel)
{
    Result result;
    // An error from reading takes precedence over a cancellation.
    if (in.error.isNotEmpty() || cancelled (cancel))
    {
        result.error = in.error.isNotEmpty() ? in.error : juce::String ("cancelled");
        return result;
    }
    // Only the samples are moved out; the notes, duration and tempo of `in` are still needed
    // below.
    result = analyseSamples (std::move (in.samples), in.rate, in.hints, cancel);
    if (in.midi)
    {
        // The file's own tempo replaces whatever the analysis found.
        if (in.fileTempo > 0.0)
            result.tempo = in.fileTempo;
        // Checked again before the refinement, so a cancelled run is not reported as a success.
        if (cancelled (cancel))
        {
            result.ok = false;
            result.error = "cancelled";
            return result;
        }
        if (result.ok && !in.notes.empty())
            refineWithNotes (result, in.notes, in.duration);
    }
    return result;
}

Result analyseFile (const juce::File& file, const std::atomic<bool>* cancel)
{
    return analyseInput (readForAnalysis (file, cancel), cancel);
}
} // namespace audiochords
