#pragma once

// Fixed places and page rules of the main panel that its layout, tour and painting share, in
// logical pixels of the 1680-wide panel.
namespace panel
{
// The transport row between the page card and the chain card; it has no card of its own.
inline constexpr int transportY = 436, transportHeight = 32;

// The right-hand column's cards stand this far apart; a folded card keeps only its caption bar.
inline constexpr int cardGap = 10;
inline constexpr int foldedCardHeight = 40;

// Pages that only advanced mode offers.
constexpr bool advancedPage (int page) noexcept { return page >= 1 && page <= 3; }
} // namespace panel
