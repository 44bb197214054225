#include "processor/TonvexProcessor.h"

// Stands in for the melody composer's entry point until the playback branch brings it; that branch's
// definition replaces this file. The state restores call it where the composed melody must follow.
void TonvexProcessor::regenerateMelody()
{
}
