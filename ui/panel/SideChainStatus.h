#pragma once

// What the side-chain capture's overlay says and what its button does, from the capture's state as
// the audio thread publishes it. Plain functions over a copy of that state, so tests read them
// without a processor that captures.

#include <juce_gui_basics/juce_gui_basics.h>

namespace panel
{
struct SideChainStatus
{
    enum State
    {
        idle = 0,
        waiting = 1, // for the next bar line
        recording = 2,
        complete = 3
    };
    int state = idle;
    int bar = 0; // whole bars recorded so far
    int bars = 8; // bars to record
    float level = 0.0f; // the decaying input peak
};

// The overlay's text: the request to start the host, or the bar being heard (never past the last),
// with a second line while recording hears nothing.
juce::String sideChainText (const SideChainStatus& status);

// What a click on the overlay's button does, read once: a recording is asked to stop, a wait is
// cancelled, anything else stays.
enum class SideChainClick
{
    nothing,
    stopRecording,
    cancelWaiting
};
SideChainClick sideChainClick (int state) noexcept;

// Paints the overlay into its bounds: a rounded panel with an accent outline and the text.
void paintSideChain (juce::Graphics& g, juce::Rectangle<int> bounds, const SideChainStatus& status);
} // namespace panel
