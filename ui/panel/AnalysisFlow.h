#pragma once

// The panel's side of finding chords in a file: the worker thread an analysis runs on, the texts the
// panel shows before and after it, the drop log and what a dropped text names.

#include "analysis/ChordAnalysis.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace panel
{
// One analysis at a time on a thread the panel owns. A host may unload the plug-in as soon as its
// editor and processor are gone, so no analysis may outlive the panel that started it: destroying the
// worker raises the cancel flag, which the analysis reads between its steps, and waits for the thread.
class AnalysisWorker
{
public:
    AnalysisWorker() = default;
    ~AnalysisWorker();

    // What a job hands back to run on the message thread when it has finished (nothing to post: empty).
    using Completion = std::function<void()>;
    using Job = std::function<Completion (const std::atomic<bool>& cancel)>;

    // Runs `job` on a new thread with the cancel flag, then posts its completion to the message thread
    // unless the job was cancelled. False (and nothing runs) while a job runs.
    bool start (Job job);
    bool isRunning() const noexcept { return running.load(); }
    // Raises the cancel flag and waits for the running job, if any.
    void cancelAndWait();

private:
    std::thread thread;
    std::atomic<bool> cancel { false }, running { false };

    JUCE_DECLARE_NON_COPYABLE (AnalysisWorker)
};

// The message after a failed analysis of a file: unreadable, or read without chords.
juce::String analysisFailureText (const juce::String& error);

// A tonic's name in a mode, spelled with flats where its major parent is a flat key (C minor: "C",
// E flat major: "Eb", F sharp minor: "F#").
juce::String tonicName (int key, int mode);

// One chain of a result for the summary: its chord symbols in the result's key, two spaces apart,
// then its length in whole bars.
juce::String partSummaryLine (const audiochords::Result& result, const theory::Progression& chain);

// The summary message after placing a result: the title, key, tempo, the header and its lines, the warning.
juce::String audioSummaryText (const audiochords::Result& result, const juce::String& title, const char* header,
                               const juce::String& lines);

// The tempo the application takes from a result: rounded (halves to even) into 40..240.
int placedTempo (double tempo) noexcept;

// The existing file a dropped text names: its first line, trimmed, as a "file://" URL, a path from the
// home folder ("~") or an absolute path. An empty File when the text names no existing file (a folder is none).
juce::File fileFromDroppedText (const juce::String& text);

// The drop log ("drops.log" in the logs folder): one line per drop, restarted when it has grown above
// 200,000 bytes. Control characters in what the line quotes are escaped, so a name cannot forge a line.
inline constexpr juce::int64 dropLogLimitBytes = 200000;
juce::File dropLogFile();
juce::String dropLogLine (const juce::Time& when, const juce::String& program, const juce::StringArray& types,
                          const juce::StringArray& files);
void writeDropLog (const juce::StringArray& types, const juce::StringArray& files);
} // namespace panel
