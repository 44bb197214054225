// The chords (and the bass when it takes the chords' sound) through the hosted instrument.
// Audio thread: the slot is only tried, never waited for.

#include "processor/TonvexProcessor.h"

void TonvexProcessor::renderHostedInstrument (int mode, int numSamples)
{
    if (!hostSlot.isLoaded())
    {
        hostedLastBlock = false;
        return;
    }

    const bool bassToo = bassUsesChordSound;
    hostedMidi.clear();
    hostedMidi.addEvents (chordsMidi, 0, numSamples, 0);
    if (bassToo)
        hostedMidi.addEvents (bassMidi, 0, numSamples, 0);

    const bool hosted = hostSlot.render (hostedMidi, chordBus, numSamples, mode == 2);
    if (hosted)
    {
        // What the built-in voices played while the instrument was busy gets no note-off from
        // here on: let it ring out now.
        if (!hostedLastBlock)
        {
            chordSynth.allNotesOff (0, true);
            if (bassToo)
                bassAsChordsSynth.allNotesOff (0, true);
        }
        chordsMidi.clear();
        if (bassToo)
            bassMidi.clear();
    }
    hostedLastBlock = hosted;
}
