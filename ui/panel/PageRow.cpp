/*
 * Splits a row's width among its tabs by working out ever tighter width lists and blending the two
 * neighbours between which the room falls. The order of the tabs is kept. Shares are rounded down
 * to whole pixels, so a few pixels of the room may stay unused.
 */
#include "ui/panel/PageRow.h"

#include "ui/look/FittingText.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace panel
{
namespace
{
int sumOf (const std::vector<int>& widths) { return std::accumulate (widths.begin(), widths.end(), 0); }

// Each width between a narrower and a wider one, the same share of the way from one to the other.
std::vector<int> between (const std::vector<int>& narrow, const std::vector<int>& wide, int room)
{
    const int narrowSum = sumOf (narrow), wideSum = sumOf (wide);
    // Equal sums give a share of 0 instead of a division by zero. With sums 100 and 200 and a room
    // of 150 the share is 0.5, so a tab of 40 to 60 gets 50.
    const double share = wideSum > narrowSum ? (double) (room - narrowSum) / (double) (wideSum - narrowSum) : 0.0;
    std::vector<int> widths (narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i)
        widths[i] = narrow[i] + (int) std::floor ((double) (wide[i] - narrow[i]) * share);
    return widths;
}
} // namespace

std::vector<int> pageTabWidths (const std::vector<PageTab>& tabs, int room)
{
    std::vector<int> natural, textWide, textSmall;
    for (const auto& tab : tabs)
    {
        const int text = (int) std::ceil (tab.text) + tabTextMargin;
        textWide.push_back (text);
        natural.push_back (std::max (tab.slot, text));
        textSmall.push_back (std::min (text, (int) std::ceil (tab.text * look::textFloorRatio) + tabTightMargin));
    }
    // A negative room counts as 0, so no width comes out negative.
    room = std::max (0, room);
    if (sumOf (natural) <= room)
        return natural;
    if (sumOf (textWide) <= room)
        return between (textWide, natural, room);
    if (sumOf (textSmall) <= room)
        return between (textSmall, textWide, room);

    const double share = (double) room / (double) std::max (1, sumOf (textSmall));
    std::vector<int> widths;
    for (const int width : textSmall)
        widths.push_back ((int) std::floor ((double) width * share));
    return widths;
}
} // namespace panel
