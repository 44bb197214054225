/*
 * Runs one analysis job at a time on its own thread and hands the completion to the message loop,
 * words the outcome for the user, and resolves dropped text to an existing file. Two atomics carry
 * the worker's hand-over: `running` bars a second start, and `cancel` asks the job to stop and
 * holds back its completion. The drop log passes the names it quotes through `escaped`, so one
 * call adds one line.
 */
#include "ui/panel/AnalysisFlow.h"

#include "core/Theory.h"
#include "i18n/Translate.h"
#include "processor/Folders.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace panel
{
namespace
{
constexpr const char* sharpNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr const char* flatNames[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

// The remainder of a negative number is negative in C++, hence the second step: -1 gives -1, then
// 11, then 11.
int wrap12 (int x) noexcept { return ((x % 12) + 12) % 12; }

// What a log line quotes, with control characters written as escapes.
juce::String escaped (const juce::String& text)
{
    juce::String out;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // The backslash is doubled so that an escape stays distinct from the same characters in a
        // name: a line feed becomes \x0a, while a typed \x0a becomes \\x0a.
        if (c == '\\')
            out << "\\\\";
        else if (c < 0x20 || c == 0x7f)
            out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            out << juce::String::charToString (c);
    }
    return out;
}
} // namespace

//==============================================================================
AnalysisWorker::~AnalysisWorker() { cancelAndWait(); }

bool AnalysisWorker::start (Job job)
{
    if (running.load())
        return false;
    // The last job has posted its result and is ending: collect its thread first.
    if (thread.joinable())
        thread.join();
    // Lowered only after the old thread is joined; a flag left raised by cancelAndWait would hold
    // back the new job's completion. Both flags are set before the thread exists, so the job can't
    // overwrite them out of order.
    cancel = false;
    running = true;
    thread = std::thread ([this, job = std::move (job)]
                          {
                              auto completion = job (cancel);
                              // A new job may start from here on: it joins this thread first.
                              running = false;
                              // Without a message loop the call is refused and the completion freed here.
                              if (completion != nullptr && !cancel.load())
                                  juce::MessageManager::callAsync (std::move (completion)); });
    return true;
}

void AnalysisWorker::cancelAndWait()
{
    // Raised before the join, or the wait would last as long as the whole job. A completion
    // already posted is not withdrawn, so it has to check for itself that what it refers to still
    // exists.
    cancel = true;
    if (thread.joinable())
        thread.join();
}

//==============================================================================
juce::String analysisFailureText (const juce::String& error)
{
    if (error == "format")
        return i18n::translate ("Не получилось прочитать этот файл. Подойдут WAV, AIFF, MP3, M4A, FLAC, OGG и MIDI.");
    return i18n::translate ("Не нашёл в этом файле аккордов: похоже, там тишина, ударные или один голос.");
}

juce::String tonicName (int key, int mode)
{
    const auto& m = theory::modeTable[(size_t) juce::jlimit (0, theory::numModes - 1, mode)];
    const int parent = wrap12 (key - m.parentOffset);
    // These are the flat major keys Db, Eb, F, Ab and Bb. 6 is not among them, so a parent on that
    // note is spelled with sharps, as F#.
    const bool flat = parent == 1 || parent == 3 || parent == 5 || parent == 8 || parent == 10;
    return (flat ? flatNames : sharpNames)[wrap12 (key)];
}

juce::String partSummaryLine (const audiochords::Result& result, const theory::Progression& chain)
{
    juce::StringArray symbols;
    double bars = 0.0;
    // The count is held to the array's size before it is used as a loop bound.
    const int count = juce::jlimit (0, theory::maxSlots, (int) chain.count);
    for (int i = 0; i < count; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        theory::Chord chord;
        if (slot.chromatic)
        {
            const auto& quality = theory::chordQualityTable[(size_t) juce::jlimit (0, theory::numChordQualities - 1, (int) slot.quality)];
            // Roots are stored relative to the tonic: rootSemi 7 in key 9 gives 16, wrapped to 4,
            // which is E.
            chord.root = wrap12 (slot.rootSemi + result.key);
            chord.count = quality.count;
            chord.intervals = quality.intervals;
            chord.quality = juce::jlimit (0, theory::numChordQualities - 1, (int) slot.quality);
        }
        else
            chord = theory::diatonicChord (result.key, result.mode, slot.degree, slot.type);
        // A negative bassSemi means no separate bass, and a bass equal to the root is left out of
        // the chord.
        if (slot.bassSemi >= 0 && wrap12 (slot.bassSemi + result.key) != chord.root)
            chord.bass = wrap12 (slot.bassSemi + result.key);
        symbols.add (theory::chordSymbol (chord, result.key, result.mode));
        bars += slot.bars;
    }
    return symbols.joinIntoString ("  ") + "  (" + juce::String ((int) std::nearbyint (bars)) + " " + i18n::translate ("тактов") + ")";
}

juce::String audioSummaryText (const audiochords::Result& result, const juce::String& title, const char* header,
                               const juce::String& lines)
{
    // Mode 0 is worded as major and any other as minor. The tempo is rounded but not limited, so
    // 300 is shown as 300 where placedTempo gives 240.
    return title + "\n\n" + i18n::translate ("Тональность:") + " " + tonicName (result.key, result.mode) + " " + i18n::translate (result.mode == 0 ? "мажор" : "минор") + ",  " + i18n::translate ("темп:") + " " + juce::String ((juce::int64) std::nearbyint (result.tempo)) + "\n" + i18n::translate (header) + lines + "\n\n" + i18n::translate ("Аккорды определены автоматически и могут ошибаться — поправь цепочку, если надо.");
}

int placedTempo (double tempo) noexcept
{
    return juce::jlimit (40, 240, (int) std::nearbyint (tempo));
}

juce::File fileFromDroppedText (const juce::String& text)
{
    auto t = text.trim();
    // Searched after trimming, so leading blank lines do not count as the first line.
    const int lineEnd = t.indexOfAnyOf ("\r\n");
    if (lineEnd >= 0)
        t = t.substring (0, lineEnd);
    t = t.trim();
    if (t.startsWithIgnoreCase ("file://"))
    {
        // The prefix is rebuilt in lower case because the test above ignores case.
        const juce::URL url ("file://" + t.substring (7));
        if (!url.isLocalFile())
            return {};
        t = url.getLocalFile().getFullPathName();
    }
    juce::File file;
    // A lone "~" names the home folder itself, which the existsAsFile test below then turns down.
    if (t.startsWith ("~/") || t == "~")
        file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (t.substring (t == "~" ? 1 : 2));
    else if (t.startsWith ("/"))
        file = juce::File (t);
    else
        return {};
    return file.existsAsFile() ? file : juce::File();
}

juce::File dropLogFile() { return folders::logs().getChildFile ("drops.log"); }

juce::String dropLogLine (const juce::Time& when, const juce::String& program, const juce::StringArray& types,
                          const juce::StringArray& files)
{
    juce::String line = when.toISO8601 (true) + " " + escaped (program) + " types:";
    for (const auto& type : types)
        line << " " << escaped (type);
    juce::StringArray quoted;
    for (const auto& file : files)
        quoted.add (escaped (file));
    return line + " | files: " + quoted.joinIntoString ("; ") + "\r\n";
}

void writeDropLog (const juce::StringArray& types, const juce::StringArray& files)
{
    const auto log = dropLogFile();
    if (!log.getParentDirectory().createDirectory())
        return;
    // The size is tested before appending, so the log can pass the limit by its last line.
    if (log.existsAsFile() && log.getSize() > dropLogLimitBytes)
        log.deleteFile();
    const auto program = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
    // Written as UTF-8 without a byte order mark; the null argument keeps the line's own "\r\n"
    // unconverted.
    log.appendText (dropLogLine (juce::Time::getCurrentTime(), program, types, files), false, false, nullptr);
}
} // namespace panel
