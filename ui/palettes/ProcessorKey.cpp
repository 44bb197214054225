/*
 * Reads the chain through a locked copy, and reads the parameters and slot numbers directly, to
 * give the palettes their keys and sounding slot.
 */
#include "ui/palettes/ProcessorKey.h"

#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"

namespace chords
{
theory::Progression copyOfChain (TonvexProcessor& processor)
{
    theory::Progression copy;
    {
        const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
        copy = processor.progression;
    }
    return copy;
}

int soundingSlot (TonvexProcessor& processor) noexcept
{
    return processor.heldChordSounding.load() ? -1 : processor.playingSlot.load();
}

theory::KeyInEffect homeKey (TonvexProcessor& processor) noexcept
{
    return homeKeyOf (processor.param.key->load(), processor.param.mode->load());
}

theory::KeyInEffect paletteKey (TonvexProcessor& processor)
{
    // The lock is released before the key is worked out, so it is held for the copy alone.
    const auto chain = copyOfChain (processor);
    return paletteKey (chain, processor.selectedSlot, processor.param.key->load(), processor.param.mode->load());
}
} // namespace chords
