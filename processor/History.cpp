// The undo history: whole-state snapshots, recorded once a change has held still, stepped through by
// the interface's undo and redo commands. Message thread; each step holds `stateLock`, so a host that
// saves or restores on its own thread meanwhile never sees `snapshotting` set by a step, nor a state
// half applied.

#include "processor/TonvexProcessor.h"

namespace
{
// Older entries are dropped beyond this many.
constexpr size_t maxHistoryEntries = 100;

// Puts the flag back however the scope ends, so nested users (a section switch inside an undo step)
// leave it as they found it.
struct ScopedFlag
{
    bool& flag;
    bool saved;
    explicit ScopedFlag (bool& f) : flag (f), saved (f) { flag = true; }
    ~ScopedFlag() { flag = saved; }
};

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && a == b;
}
} // namespace

juce::MemoryBlock TonvexProcessor::takeSnapshot()
{
    const juce::ScopedLock sl (stateLock);
    juce::MemoryBlock full;
    {
        const ScopedFlag flag (snapshotting);
        getStateInformation (full);
    }
    return historySnapshot (full.getData(), (int) full.getSize());
}

void TonvexProcessor::applySnapshot (const juce::MemoryBlock& snapshot)
{
    const juce::ScopedLock sl (stateLock);
    {
        const ScopedFlag flag (snapshotting);
        setStateInformation (snapshot.getData(), (int) snapshot.getSize());
    }
    regenerateMelody();
}

void TonvexProcessor::holdPlayingChain()
{
    const juce::SpinLock::ScopedLockType sl (progressionLock);
    // A hold that still waits for its bar line keeps the chain that plays.
    if (chainHold.requested == chainHold.released)
        chainHold.chain = progression;
    ++chainHold.requested;
}

void TonvexProcessor::undoTick()
{
    const juce::ScopedLock sl (stateLock);
    auto now = takeSnapshot();

    if (undoIndex < 0 || undoHistory.empty())
    {
        undoHistory.clear();
        undoHistory.push_back (std::move (now));
        undoIndex = 0;
        return;
    }

    undoIndex = juce::jlimit (0, (int) undoHistory.size() - 1, undoIndex);
    if (sameBytes (now, undoHistory[(size_t) undoIndex]))
    {
        undoCandidate.reset();
        return;
    }
    if (!sameBytes (now, undoCandidate))
    {
        undoCandidate = std::move (now);
        return;
    }

    // The change held for two samples: it becomes the newest entry and the redo tail goes.
    undoHistory.resize ((size_t) undoIndex + 1);
    undoHistory.push_back (std::move (now));
    if (undoHistory.size() > maxHistoryEntries)
        undoHistory.erase (undoHistory.begin());
    undoIndex = (int) undoHistory.size() - 1;
    undoCandidate.reset();
}

bool TonvexProcessor::stepHistory (bool redo)
{
    const juce::ScopedLock sl (stateLock);
    undoTick();
    const int target = undoIndex + (redo ? 1 : -1);
    if (undoIndex < 0 || !juce::isPositiveAndBelow (target, (int) undoHistory.size()))
        return false;

    undoIndex = target;
    auto& entry = undoHistory[(size_t) target];
    if (entry.getSize() > 0)
    {
        // A step restores the chain, not the transport: playback goes on at its bar and beat.
        if (transportPlaying.load())
            holdPlayingChain();
        applySnapshot (entry);
    }
    // The entry becomes what the reader really restored, so it is not taken for a new change.
    entry = takeSnapshot();
    undoCandidate.reset();
    return true;
}
