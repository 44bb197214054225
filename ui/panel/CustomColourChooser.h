#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace panel
{
// A colour change waits this long for the next one before the whole window is skinned again, so a
// drag through the colour space rebuilds the window once, after it stops.
constexpr int colourApplyDelayMs = 450;

// The selector for one of the six custom colours (role 0..5): every change is stored at once with
// look::setCustomSkinColour; onApplied runs 450 ms after the last change, or when the selector is
// destroyed with a change not yet applied. 300 × 320, no alpha, starting at `start` (made opaque).
std::unique_ptr<juce::ColourSelector> makeCustomColourChooser (int role, juce::Colour start, std::function<void()> onApplied);
} // namespace panel
