/*
 * Finds the display a window is on, works out the largest scale that fits there, holds a requested
 * scale to it and turns scales into pixel sizes. The calculations depend on their arguments and
 * constants alone; only saveEditorScale reads and writes the preferences. The size limits repeat
 * the scale range as integer fractions, so the two must change together.
 */
#include "ui/panel/EditorScale.h"

#include "processor/Preferences.h"

#include <cmath>

namespace panel
{
namespace
{
constexpr int fitSideMargin = 40; // the window keeps 20 px free on each side
constexpr int fitVerticalMargin = 110; // title bar and a little air above and below
constexpr int standaloneExtraHeight = 20;
constexpr float scaleTolerance = 0.001f;
} // namespace

int displayShowing (const std::vector<DisplayArea>& displays, juce::Rectangle<int> area)
{
    int best = -1;
    juce::int64 bestArea = 0;
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const auto common = displays[i].totalArea.getIntersection (area);
        const auto size = (juce::int64) common.getWidth() * common.getHeight();
        if (size > 0 && size >= bestArea)
        {
            best = (int) i;
            bestArea = size;
        }
    }
    return best;
}

float fitScaleForUserArea (juce::Rectangle<int> userArea, bool standalone, int logicalHeight)
{
    // A plug-in of height 860 on a 1920 × 1080 user area gets 1880 / 1680 = 1.119 by width and 970
    // / 860 = 1.128 by height, so the width decides.
    const float byWidth = (float) (userArea.getWidth() - fitSideMargin) / (float) logicalWidth;
    const float byHeight = (float) (userArea.getHeight() + (standalone ? standaloneExtraHeight : 0) - fitVerticalMargin) / (float) juce::jmax (1, logicalHeight);
    const float s = juce::jmin (byWidth, byHeight);
    // An area smaller than the margins gives a negative scale, which ends here as 0.5.
    if (!(s >= minimumScale))
        return minimumScale;
    return juce::jmin (s, maximumScale);
}

float chosenScale (float requested, float fit)
{
    if (requested <= 0.0f)
        return fit;
    return juce::jlimit (minimumScale, maximumScale, juce::jmin (requested, juce::jmax (minimumScale, fit)));
}

bool scaleChanged (float stored, float next) noexcept
{
    return std::abs (stored - next) >= scaleTolerance;
}

void saveEditorScale (bool standalone, float scale)
{
    if (scaleChanged (prefs::loadEditorScale (standalone), scale))
        prefs::setAndSave (standalone ? "appScale" : "pluginScale", (double) scale);
}

SizeLimits sizeLimitsFor (int logicalHeight) noexcept
{
    // 1/2 and 13/10 are minimumScale and maximumScale in integer form.
    return { logicalWidth / 2, logicalHeight / 2, logicalWidth * 13 / 10, logicalHeight * 13 / 10 };
}

juce::Point<int> scaledSize (float scale, int logicalHeight) noexcept
{
    return { juce::roundToInt ((float) logicalWidth * scale), juce::roundToInt ((float) logicalHeight * scale) };
}
} // namespace panel
