#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// How the editor maps its fixed logical layout onto a window: the scale range, the size limits and
// the scale at which the window fits a display. Pure functions, so they can be checked with any
// display areas a test invents.
namespace panel
{
constexpr int logicalWidth = 1680;
constexpr int standaloneLogicalHeight = 892; // the application's window leaves room below the panel
constexpr int defaultPanelHeight = 860;
constexpr float minimumScale = 0.5f;
constexpr float maximumScale = 1.3f;
constexpr int fallbackTitleBarHeight = 28; // used when the window system reports no frame (no window manager)

// One display as the desktop reports it: its whole area and the part left by panels and docks.
struct DisplayArea
{
    juce::Rectangle<int> totalArea;
    juce::Rectangle<int> userArea;
};

// The display that shows most of an area (the later one wins ties); -1 when none intersects it.
int displayShowing (const std::vector<DisplayArea>& displays, juce::Rectangle<int> area);

// The largest scale at which a panel of the logical height fits a display's user area, clamped to
// 0.5..1.3. The application's window may overlap the user area's bottom margin by 20 more pixels.
float fitScaleForUserArea (juce::Rectangle<int> userArea, bool standalone, int logicalHeight);

// The scale the editor takes for one it was asked for: 0 or less means the fit; anything else is held
// to the fit (0.5 stays allowed) and to 0.5..1.3.
float chosenScale (float requested, float fit);

// Whether two remembered scales differ enough to write the preferences again.
bool scaleChanged (float stored, float next) noexcept;

// Remembers the scale of the deliverable: "appScale" (application) or "pluginScale".
void saveEditorScale (bool standalone, float scale);

// The editor's size limits for a logical height: 840 × H/2 to 2184 × H·13/10 (integer division).
struct SizeLimits
{
    int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
};
SizeLimits sizeLimitsFor (int logicalHeight) noexcept;

// The editor's size at a scale, each side rounded to the nearest pixel.
juce::Point<int> scaledSize (float scale, int logicalHeight) noexcept;
} // namespace panel
