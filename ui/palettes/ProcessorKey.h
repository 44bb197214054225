#pragma once

// The home key and the key a palette shows, read from the processor: the chain is copied under its
// lock and the key in effect is taken at the selected slot (the last slot when none is selected).

#include "core/Theory.h"

class TonvexProcessor;

namespace chords
{
/** The home key: the `key` and `mode` parameters read by homeKeyOf. */
theory::KeyInEffect homeKey (TonvexProcessor& processor) noexcept;

/** Message thread: copies the chain whole under `progressionLock`, then reads `selectedSlot` and
    the `key` and `mode` parameters. */
theory::KeyInEffect paletteKey (TonvexProcessor& processor);

/** The chain, copied whole under the processor's lock. */
theory::Progression copyOfChain (TonvexProcessor& processor);

/** The slot of the chain whose chord sounds now: `playingSlot`, or -1 when nothing plays or while
    an undo or redo leaves another chord sounding up to the bar line. */
int soundingSlot (TonvexProcessor& processor) noexcept;
} // namespace chords
