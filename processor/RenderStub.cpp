#include "processor/TonvexProcessor.h"

// Placeholder until the instruments render the part buffers: the application stays silent.
// To be replaced by the rendering of the parts (synthesisers, drums, reverb, clip and meter).
void TonvexProcessor::renderParts (juce::AudioBuffer<float>&)
{
}
