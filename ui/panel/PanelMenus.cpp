/*
 * Builds the panel's menus and button captions as plain values from the state passed in, leaving
 * it to the caller to show them. Item ids carry the choice: an instrument is its index plus one, a
 * window size is its percentage, and a section action is a base id, plus a section or key number
 * where one is needed. The last two functions check whether slot lengths and the tempo stay within
 * their limits when multiplied by a factor.
 */
#include "ui/panel/PanelMenus.h"

#include "i18n/Translate.h"
#include "ui/palettes/ChordLabels.h"

#include <array>
#include <cmath>

namespace panel
{
namespace
{
using Entry = chords::MenuEntry;

Entry menuItem (int id, const juce::String& text, bool enabled = true, bool ticked = false)
{
    return { Entry::Kind::item, id, text, enabled, ticked, {} };
}

Entry menuHeader (const juce::String& text)
{
    return { Entry::Kind::header, 0, text, true, false, {} };
}

Entry menuSeparator()
{
    return { Entry::Kind::separator, 0, {}, true, false, {} };
}

juce::String withMenuArrow (const juce::String& text)
{
    // The arrow is not ASCII, and a juce::String made from a plain char pointer expects ASCII,
    // hence fromUTF8.
    return text + juce::String::fromUTF8 ("  ▾");
}

constexpr const char* instrumentCaptions[] = { "Фортепиано", "Гитара", "Укулеле", "Бас-гитара" };
constexpr const char* scoreCaptions[] = { "Фортепиано", "Табы", "Фингерстайл" };

// A tolerance for lengths and tempi that scaling by halves and doubles reaches exactly.
constexpr double limitTolerance = 1.0e-9;
} // namespace

MenuModel helpMenu()
{
    return { menuItem (helpTourItem, i18n::translate ("Быстрый тур по плагину")), menuItem (helpOverlayItem, i18n::translate ("Справка")) };
}

MenuModel viewModeMenu (int resultInstr)
{
    static const char* const texts[] = { "Фортепиано: ноты падают на клавиши", "Гитара: аппликатуры аккордов",
                                         "Укулеле: аппликатуры аккордов", "Бас-гитара: партия баса табами и на грифе" };
    MenuModel menu;
    // Index 2 gets id 3 and is ticked when resultInstr is 2. A value outside 0 to 3 ticks nothing
    // here, while viewModeCaption clamps it.
    for (int k = 0; k < 4; ++k)
        menu.push_back (menuItem (k + 1, i18n::translate (texts[k]), true, resultInstr == k));
    return menu;
}

juce::String viewModeCaption (int resultInstr)
{
    return withMenuArrow (i18n::translate (instrumentCaptions[juce::jlimit (0, 3, resultInstr)]));
}

juce::String scoreModeCaption (int scoreLayout)
{
    return withMenuArrow (i18n::translate (scoreCaptions[juce::jlimit (0, 2, scoreLayout)]));
}

juce::String languageButtonText (int language)
{
    // An index outside the known languages shows the English code.
    const bool known = language >= 0 && language < i18n::languageCount;
    return withMenuArrow (i18n::languageCode (known ? language : i18n::english));
}

MenuModel windowSizeMenu (float uiScale, float fit)
{
    // Rounded halves to even, so 0.85 lies 5 away from both neighbours and ticks neither.
    const int percent = (int) std::nearbyint ((double) uiScale * 100.0);
    // The small addition absorbs float error: 0.7f times 100 falls just under 70 and would floor
    // to 69, disabling the 70% item. The lower bound of 0.5 keeps 50% enabled however small the
    // fit is.
    const int largest = (int) std::floor ((double) juce::jmax (0.5f, fit) * 100.0 + 1.0e-3);
    // A window fitted to its screen between two sizes (112 % on a wide screen) is at neither of them:
    // the fit is ticked, so that the menu says what the header does.
    const bool fitted = uiScale > 0.0f && percent == (int) std::nearbyint ((double) fit * 100.0) && !isListedWindowSize (percent);
    MenuModel menu { menuHeader (i18n::translate ("Размер окна")), menuItem (1, i18n::translate ("По размеру экрана"), true, fitted) };
    // A size is ticked when it lies within 4 of the current percentage, so 93 ticks 90%. A ticked
    // fit suppresses this, or 112 would tick 110% as well.
    for (int id = 50; id <= 130; id += 10)
        menu.push_back (menuItem (id, juce::String (id) + "%", id <= largest, !fitted && std::abs (id - percent) < 5));
    return menu;
}

bool isListedWindowSize (int percent) noexcept
{
    return percent >= 50 && percent <= 130 && percent % 10 == 0;
}

std::optional<float> windowSizeChoice (int id)
{
    // Zero is a real choice here, fitting to the screen; an empty optional means the id is no
    // window size.
    if (id == 1)
        return 0.0f;
    if (id >= 50 && id <= 130)
        return (float) id / 100.0f;
    return std::nullopt;
}

juce::String windowSizeCaption (float scale)
{
    return juce::String (juce::roundToInt (scale * 100.0f)) + "%";
}

// The caller picks long or short names through keyName; sectionKeyName and sectionButtonKeyName
// both match its signature.
std::array<juce::String, 3> sectionCaptions (const SectionMenuState& state, juce::String (*keyName) (int, int))
{
    std::array<juce::String, 3> captions;
    int shown = 0;
    // A section without content keeps an empty caption, so positions still match section numbers.
    for (int k = 0; k < 3; ++k)
        if (state.hasContent (k))
        {
            captions[(size_t) k] = keyName (state.key[(size_t) k], state.mode[(size_t) k]);
            ++shown;
        }
    // One key alone says nothing the key box does not: keys show once two sections differ in content.
    if (shown < 2)
        captions = {};
    return captions;
}

juce::String sectionLetter (int section)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 2, section)));
}

juce::String sectionKeyName (int tonic, int mode)
{
    return chords::keyDisplayName (theory::pitchClass (tonic), juce::jlimit (0, theory::numModes - 1, mode));
}

juce::String sectionButtonKeyName (int tonic, int mode)
{
    // The key names' marks, each at most three letters and with no space before it, so that the
    // widest key ("G#phr") still shows whole on the button, in a smaller font.
    static constexpr std::array<const char*, theory::numModes> shortMarks { "", "m", "dor", "phr", "lyd", "mix", "loc", "hm", "mel" };
    // The clamped mode serves both the tonic's name and the mark, so shortMarks must follow the
    // order of the mode numbers.
    const int limited = juce::jlimit (0, theory::numModes - 1, mode);
    return juce::String (chords::tonicName (theory::pitchClass (tonic), limited)) + shortMarks[(size_t) limited];
}

// Builds the menu of one section, whose number must be 0 to 2 because it indexes the state arrays
// directly. An empty section returns early with copying into it and perhaps clearing; one with
// content also gets swapping, key changes and, unless it is open, linking.
MenuModel sectionMenu (const SectionMenuState& s)
{
    const int k = s.section;
    const auto letter = sectionLetter (k);
    const bool content = s.hasContent (k);
    const bool isOpen = k == s.open;
    const auto kk = (size_t) k;

    juce::String title = i18n::translate ("Секция") + " " + letter + juce::String::fromUTF8 ("  —  ");
    if (content)
    {
        const int mode = juce::jlimit (0, theory::numModes - 1, s.mode[kk]);
        title << sectionKeyName (s.key[kk], mode) << " (" << i18n::translate (theory::modeTable[(size_t) mode].name) << ")";
    }
    else
    {
        title << i18n::translate ("пустая");
    }

    MenuModel menu { menuHeader (title) };
    if (!isOpen)
        menu.push_back (menuItem (sectionOpenItem, i18n::translate ("Открыть")));
    menu.push_back (menuSeparator());

    // Collects the other sections that can serve as a source, in the order A to C. Each number is
    // later added to a base id, which is how a choice tells the source.
    auto sources = [&s, k]
    {
        std::vector<int> list;
        for (int j = 0; j < 3; ++j)
            if (j != k && s.isSource (j))
                list.push_back (j);
        return list;
    }();
    // Clearing is not offered for the open section. It depends on filled and not on hasContent, so
    // a section titled as empty can still be cleared.
    const bool canClear = !isOpen && s.filled[kk];

    if (!content)
    {
        for (int j : sources)
            menu.push_back (menuItem (sectionCopyAllItem + j, i18n::translate ("Скопировать сюда всё из") + " " + sectionLetter (j)));
        if (canClear)
            menu.insert (menu.end(), { menuSeparator(), menuItem (sectionClearItem, i18n::translate ("Очистить секцию")) });
        return menu;
    }

    for (int j : sources)
    {
        menu.push_back (menuItem (sectionCopyAllItem + j, i18n::translate ("Скопировать сюда всё из") + " " + sectionLetter (j)));
        menu.push_back (menuItem (sectionCopyChordsItem + j, i18n::translate ("Скопировать сюда только аккорды из") + " " + sectionLetter (j) + "  (" + i18n::translate ("в тональности этой секции") + ")"));
    }
    for (int j : sources)
        menu.push_back (menuItem (sectionSwapItem + j, i18n::translate ("Поменять местами с") + " " + sectionLetter (j)));
    menu.push_back (menuSeparator());

    Entry keys { Entry::Kind::submenu, 0, i18n::translate ("Тональность секции (аккорды переезжают с ней)"), true, false, {} };
    // The twelve ids run from sectionKeyItem to sectionKeyItem + 11. The stored key is reduced to
    // a pitch class so that it can be compared with t.
    for (int t = 0; t < 12; ++t)
        keys.children.push_back (menuItem (sectionKeyItem + t, sectionKeyName (t, s.mode[kk]), true, t == theory::pitchClass (s.key[kk])));
    menu.push_back (std::move (keys));

    if (!isOpen)
    {
        // Clamped because it indexes the arrays below, whereas isOpen compares the raw value.
        const auto openIndex = (size_t) juce::jlimit (0, 2, s.open);
        // Linking needs a key change to make: the same key and mode leave nothing to modulate.
        const bool differs = !s.readable[openIndex] || s.key[openIndex] != s.key[kk] || s.mode[openIndex] != s.mode[kk];
        // An open section that is not readable counts as different, which leaves this item
        // enabled.
        menu.push_back (menuItem (sectionLinkItem,
                                  i18n::translate ("Связка в эту секцию: в конец") + " " + sectionLetter (s.open) + " " + juce::String::fromUTF8 ("→ ") + sectionKeyName (s.key[kk], s.mode[kk]) + juce::String::fromUTF8 ("…"),
                                  differs));
        if (canClear)
            menu.insert (menu.end(), { menuSeparator(), menuItem (sectionClearItem, i18n::translate ("Очистить секцию")) });
    }
    return menu;
}

// Answers for the whole progression: the first slot that would leave the range refuses it, and an
// empty progression passes. The slots themselves are not changed.
bool lengthsScalable (const theory::Progression& chain, double factor) noexcept
{
    for (int i = 0; i < chain.count; ++i)
    {
        const double bars = chain.slots[(size_t) i].bars * factor;
        // Widening both limits by the tolerance lets a length that should land exactly on a limit
        // pass despite rounding.
        if (bars < shortestSlotBars - limitTolerance || bars > longestSlotBars + limitTolerance)
            return false;
    }
    return true;
}

// A tempo past a limit gives no value instead of being clamped, since a clamped one would no
// longer be the requested multiple.
std::optional<double> scaledTempo (double tempo, double factor) noexcept
{
    const double scaled = tempo * factor;
    if (scaled < slowestTempo - limitTolerance || scaled > fastestTempo + limitTolerance)
        return std::nullopt;
    return scaled;
}
} // namespace panel
