#pragma once

#include <vector>

// How the page card's tabs share their row with the result pages' buttons at its right end.
namespace panel
{
// One visible tab: the width its place in the row asks for, and the width of its text at full size.
struct PageTab
{
    int slot = 0;
    float text = 0.0f;
};

// The room a tab leaves beside its text: the look-and-feel's inset on both sides and a little air.
inline constexpr int tabTextMargin = 14;
// The least room beside a text that the look-and-feel draws smaller: its inset and a pixel of air.
inline constexpr int tabTightMargin = 10;

// The tabs' widths in a row that leaves them `room` pixels (the gaps between them not counted).
// Where it is wide enough each tab takes its slot, or its text's width where that is wider; where it
// is not, the slots give way first, down to the texts; then the texts get smaller together, down to
// three quarters of their size, and only a row too short even for that narrows them further. The
// widths never add up to more than the room.
std::vector<int> pageTabWidths (const std::vector<PageTab>& tabs, int room);
} // namespace panel
