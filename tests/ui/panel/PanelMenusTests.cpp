/*
 * Calls the panel's menu builders, caption functions and length and tempo helpers directly,
 * without opening a window, and compares what they return with fixed expectations. For the section
 * menu, sections() builds the input state, sectionMenu() turns it into entries and menuPicture()
 * flattens these into lines of text; keySubmenu() and joined() assemble the expected lines in the
 * same form. Tests that compare Russian wording run in the RussianMenus fixture, while the others
 * look at ids, ticks, key names and numbers. Since menus are compared line by line, a changed id,
 * separator or order fails as surely as a changed word.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/CaseName.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "ui/panel/PanelMenus.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace panelmenustests
{
using namespace panel;
using chords::MenuEntry;
using testsupport::menuPicture;
using testsupport::utf8;
using testsupport::utf8Lines;

namespace
{
using RussianMenus = testsupport::InRussian;

// Sections A, B, C: which is open, which hold a stored state, and their keys.
SectionMenuState sections (int whose, int open, std::array<bool, 3> filled, std::array<int, 3> keys = { 0, 0, 0 },
                           std::array<int, 3> modes = { 0, 0, 0 })
{
    SectionMenuState s;
    // The section the menu is about, which need not be the open one: sections (1, 0, ...) asks for
    // the menu of B while A is open.
    s.section = whose;
    s.open = open;
    s.filled = filled;
    // A section counts as readable if it is open or holds a stored state. With open = 0 and filled
    // = { false, true, false } this gives { true, true, false }. A test that needs a stored but
    // unreadable section has to clear the flag afterwards.
    for (int k = 0; k < 3; ++k)
        s.readable[(size_t) k] = k == open || filled[(size_t) k];
    s.key = keys;
    s.mode = modes;
    return s;
}

// Builds the expected lines of the key submenu: the header after "> ", then one indented line per
// name, with the id 100 plus its position. The names must therefore start at C and rise by
// semitones. With tickedKey 9 the tenth name becomes "  109 Am [x]"; a tickedKey outside the list
// ticks nothing.
std::vector<juce::String> keySubmenu (const char* header, int tickedKey, std::initializer_list<const char*> names)
{
    std::vector<juce::String> out { utf8 ("> ") + utf8 (header) };
    int t = 0;
    for (const char* name : names)
    {
        out.push_back ("  " + juce::String (100 + t) + " " + name + (t == tickedKey ? " [x]" : ""));
        ++t;
    }
    return out;
}

// Appends the parts in the order given, so that the submenu lines can stand between two runs of
// ordinary lines in one expected list.
std::vector<juce::String> joined (std::initializer_list<std::vector<juce::String>> parts)
{
    std::vector<juce::String> out;
    for (const auto& part : parts)
        out.insert (out.end(), part.begin(), part.end());
    return out;
}

// Left as a plain literal because keySubmenu() converts its header with utf8() itself.
const char* const keyMenuTitle = "Тональность секции (аккорды переезжают с ней)";
} // namespace

//==============================================================================
TEST_F (RussianMenus, SectionMenuOfAnEmptySectionOffersOnlyToOpenItAndCopyIntoIt)
{
    // B holds nothing, so it gets neither a key submenu nor the rows for chords only, swap, link
    // and clear. A can still be copied from because the open section counts as a source even when
    // its filled flag is false; the id 10 is 10 plus source index 0.
    EXPECT_EQ (menuPicture (sectionMenu (sections (1, 0, { false, false, false }))),
               utf8Lines ({ "# Секция B  —  пустая", "1 Открыть", "--", "10 Скопировать сюда всё из A" }));
}

TEST_F (RussianMenus, SectionMenuOfTheOnlyOpenSectionOffersItsKeysAndNothingToCopy)
{
    // Key 9 with mode 1 is Am, hence the tick on the tenth name. The open section has no row to
    // open it, and with no other section to copy from the group between the separators is empty,
    // which leaves two separators in a row.
    EXPECT_EQ (menuPicture (sectionMenu (sections (0, 0, { false, false, false }, { 9, 0, 0 }, { 1, 0, 0 }))),
               joined ({ utf8Lines ({ "# Секция A  —  Am (Минор (эолийский))", "--", "--" }),
                         keySubmenu (keyMenuTitle, 9, { "Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "Bbm", "Bm" }) }));
}

TEST_F (RussianMenus, SectionMenuOfAStoredSectionCopiesSwapsLinksAndClears)
{
    // A plays in C major; B holds D dorian, C is empty.
    EXPECT_EQ (menuPicture (sectionMenu (sections (1, 0, { false, true, false }, { 0, 2, 0 }, { 0, 2, 0 }))),
               joined ({ utf8Lines ({ "# Секция B  —  D dor (Дорийский)", "1 Открыть", "--", "10 Скопировать сюда всё из A",
                                      "20 Скопировать сюда только аккорды из A  (в тональности этой секции)", "30 Поменять местами с A", "--" }),
                         keySubmenu (keyMenuTitle, 2, { "C dor", "C# dor", "D dor", "Eb dor", "E dor", "F dor", "F# dor", "G dor", "G# dor", "A dor", "Bb dor", "B dor" }),
                         utf8Lines ({ "50 Связка в эту секцию: в конец A → D dor…", "--", "60 Очистить секцию" }) }));
}

TEST_F (RussianMenus, SectionMenuOfTheOpenSectionListsTheStoredOnesAsSources)
{
    // B plays; A and C hold states. The open section is never cleared nor linked into.
    const auto menu = menuPicture (sectionMenu (sections (1, 1, { true, false, true }, { 0, 5, 7 })));
    // Only the first eight lines are compared, so this expectation says nothing about what comes
    // after the swap rows.
    EXPECT_EQ (std::vector<juce::String> (menu.begin(), menu.begin() + 8),
               utf8Lines ({ "# Секция B  —  F (Мажор (ионийский))", "--", "10 Скопировать сюда всё из A",
                            "20 Скопировать сюда только аккорды из A  (в тональности этой секции)", "12 Скопировать сюда всё из C",
                            "22 Скопировать сюда только аккорды из C  (в тональности этой секции)", "30 Поменять местами с A",
                            "32 Поменять местами с C" }));
    // Built again as entries, not as text, so that items can be looked up by id. A null result
    // means that the row is absent, which is more than being greyed.
    const auto openMenu = sectionMenu (sections (1, 1, { true, false, true }));
    EXPECT_EQ (chords::findMenuItem (openMenu, sectionLinkItem), nullptr);
    EXPECT_EQ (chords::findMenuItem (openMenu, sectionClearItem), nullptr);
}

TEST_F (RussianMenus, SectionLinkIsGreyWhenTheSectionSharesTheOpenKey)
{
    struct Case
    {
        const char* name;
        int openKey, openMode, key, mode;
        bool enabled;
    };
    // Both tonic and mode have to match before the link is greyed. Tonic 4 in mode 1 against tonic
    // 4 in mode 0 is E minor against E major, so the link stays enabled.
    for (const auto& c : { Case { "same key and mode", 4, 1, 4, 1, false }, Case { "other tonic", 4, 1, 5, 1, true },
                           Case { "other mode", 4, 1, 4, 0, true } })
    {
        // A is open and C is the target, so the case's values go into slots 0 and 2; B is empty
        // and its zeros play no part.
        const auto menu = sectionMenu (sections (2, 0, { false, false, true }, { c.openKey, 0, c.key }, { c.openMode, 0, c.mode }));
        const auto* link = chords::findMenuItem (menu, sectionLinkItem);
        // Stops the test when the row is missing, because the next line reads through the pointer.
        ASSERT_NE (link, nullptr) << c.name;
        EXPECT_EQ (link->enabled, c.enabled) << c.name;
    }
}

TEST_F (RussianMenus, AStoredSectionThatCannotBeReadOffersOpenCopyAndClearOnly)
{
    auto state = sections (2, 0, { false, false, true });
    // sections() has set this flag because C is filled; clearing it leaves a section that is
    // stored but unreadable. The title then says it is empty and the rows that need its key
    // disappear, yet the clear row stays, so a damaged state can still be removed.
    state.readable[2] = false;
    EXPECT_EQ (menuPicture (sectionMenu (state)),
               utf8Lines ({ "# Секция C  —  пустая", "1 Открыть", "--", "10 Скопировать сюда всё из A", "--", "60 Очистить секцию" }));
}

//==============================================================================
namespace
{
// One row of a key name table. The tonic counts semitones up from C = 0, and the name becomes part
// of the test's name, so it must be unique within its suite and made of letters, digits or
// underscores.
struct KeyNameCase
{
    const char* name;
    int tonic, mode;
    const char* expected;
};

class SectionKeyNames : public ::testing::TestWithParam<KeyNameCase>
{
};

// Shares the row type with SectionKeyNames but is a suite of its own, because each TEST_P runs for
// every row instantiated for its class and the two functions expect different text.
class SectionButtonKeyNames : public ::testing::TestWithParam<KeyNameCase>
{
};
} // namespace

TEST_P (SectionKeyNames, SpellTheTonicForItsParentMajorKey)
{
    EXPECT_EQ (sectionKeyName (GetParam().tonic, GetParam().mode), utf8 (GetParam().expected));
}

// Tonic 3 shows why the mode matters: in major it is Eb, while in minor its parent major is F# (3
// + 3 = 6), so it is spelled D#m. A tonic of 13 wraps to 13 - 12 = 1, which is Db, and mode 42 is
// read as the last mode, "mel".
INSTANTIATE_TEST_SUITE_P (Keys, SectionKeyNames,
                          ::testing::Values (KeyNameCase { "AMinor", 9, 1, "Am" }, KeyNameCase { "DFlatMajor", 1, 0, "Db" },
                                             KeyNameCase { "EFlatMajor", 3, 0, "Eb" }, KeyNameCase { "DSharpMinor", 3, 1, "D#m" },
                                             KeyNameCase { "FSharpMajor", 6, 0, "F#" }, KeyNameCase { "DDorian", 2, 2, "D dor" },
                                             KeyNameCase { "DamagedModeCountsAsTheLast", 9, 42, "A mel" },
                                             KeyNameCase { "TonicOutsideTheOctave", 13, 0, "Db" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// What a section button shows: the same tonic, and the mode's mark shortened and without a space.
INSTANTIATE_TEST_SUITE_P (ButtonKeys, SectionButtonKeyNames,
                          ::testing::Values (KeyNameCase { "AMinor", 9, 1, "Am" }, KeyNameCase { "DFlatMajor", 1, 0, "Db" },
                                             KeyNameCase { "DSharpMinor", 3, 1, "D#m" }, KeyNameCase { "DDorian", 2, 2, "Ddor" },
                                             KeyNameCase { "EPhrygian", 4, 3, "Ephr" }, KeyNameCase { "FLydian", 5, 4, "Flyd" },
                                             KeyNameCase { "FSharpMixolydian", 6, 5, "F#mix" }, KeyNameCase { "BLocrian", 11, 6, "Bloc" },
                                             KeyNameCase { "AHarmonicMinor", 9, 7, "Ahm" }, KeyNameCase { "EMelodicMinor", 4, 8, "Emel" },
                                             KeyNameCase { "DamagedModeCountsAsTheLast", 9, 42, "Amel" },
                                             KeyNameCase { "TonicOutsideTheOctave", 14, 2, "Ddor" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// Plain minor looks the same in both forms, "Am", since its mark has no space to lose; "D dor"
// becomes "Ddor". The out-of-range rows check that this form wraps the tonic (14 becomes 2) and
// limits the mode as well.
TEST_P (SectionButtonKeyNames, ShortenTheModeAndSpellTheTonicAsTheKeyNameDoes)
{
    const auto& c = GetParam();
    EXPECT_EQ (sectionButtonKeyName (c.tonic, c.mode), utf8 (c.expected));
}

//==============================================================================
TEST_F (RussianMenus, ViewModeMenuTicksTheGuideInstrument)
{
    // The argument counts from zero and the ids from one, so instrument 2 ticks the row with id 3.
    EXPECT_EQ (menuPicture (viewModeMenu (2)),
               utf8Lines ({ "1 Фортепиано: ноты падают на клавиши", "2 Гитара: аппликатуры аккордов", "3 Укулеле: аппликатуры аккордов [x]",
                            "4 Бас-гитара: партия баса табами и на грифе" }));
}

TEST_F (RussianMenus, ModeCaptionsClampToTheirListsAndEndInAnArrow)
{
    struct Case
    {
        int value;
        const char* guide;
        const char* score;
    };
    // The two lists differ in length, so each caption has its own upper limit: 3 is still a guide
    // of its own, the bass, while the score caption already stays at its last entry. -1 gives the
    // first entry of both.
    for (const auto& c : { Case { -1, "Фортепиано  ▾", "Фортепиано  ▾" }, Case { 1, "Гитара  ▾", "Табы  ▾" },
                           Case { 2, "Укулеле  ▾", "Фингерстайл  ▾" }, Case { 3, "Бас-гитара  ▾", "Фингерстайл  ▾" },
                           Case { 9, "Бас-гитара  ▾", "Фингерстайл  ▾" } })
    {
        EXPECT_EQ (viewModeCaption (c.value), utf8 (c.guide)) << c.value;
        EXPECT_EQ (scoreModeCaption (c.value), utf8 (c.score)) << c.value;
    }
}

TEST_F (RussianMenus, HelpMenuOffersTheTourThenTheHelp)
{
    EXPECT_EQ (menuPicture (helpMenu()), utf8Lines ({ "1 Быстрый тур по плагину", "2 Справка" }));
}

TEST (PanelMenus, LanguageButtonShowsTheCodeAndAnArrow)
{
    EXPECT_EQ (languageButtonText (i18n::english), utf8 ("EN  ▾"));
    EXPECT_EQ (languageButtonText (i18n::russian), utf8 ("RU  ▾"));
    EXPECT_EQ (languageButtonText (i18n::chinese), utf8 ("ZH  ▾"));
    // A value other than the three named languages must still give a label, and that label is EN.
    EXPECT_EQ (languageButtonText (8), utf8 ("EN  ▾"));
}

//==============================================================================
namespace
{
// The scale is a factor, 1.0 for 100 %, whereas the expected tick is a menu id, which for a size
// is the percentage itself.
struct WindowSizeCase
{
    const char* name;
    float scale;
    int ticked; // 0: none
};

class WindowSizeMenu : public ::testing::TestWithParam<WindowSizeCase>
{
};
} // namespace

TEST_P (WindowSizeMenu, TicksTheOneSizeWithinFivePercent)
{
    const auto menu = windowSizeMenu (GetParam().scale);
    // The fixed positions read below depend on this count, so a wrong one ends the test here. The
    // sizes start at index 2 with 50 % and rise by ten, which puts 80 % at index 5.
    ASSERT_EQ (menu.size(), 11u) << "header, fit and nine sizes";
    EXPECT_EQ (menu[0].kind, MenuEntry::Kind::header);
    EXPECT_EQ (menu[1].id, 1);
    // The id alone would hide a second tick, because the last one found overwrites the others; the
    // count catches that.
    int ticked = 0, count = 0;
    for (const auto& e : menu)
        if (e.ticked)
        {
            ticked = e.id;
            ++count;
        }
    EXPECT_LE (count, 1);
    EXPECT_EQ (ticked, GetParam().ticked);
    EXPECT_EQ (menu[5].text, "80%");
}

INSTANTIATE_TEST_SUITE_P (Scales, WindowSizeMenu,
                          ::testing::Values (WindowSizeCase { "EightyThree", 0.83f, 80 }, WindowSizeCase { "EightyFiveIsBetween", 0.85f, 0 },
                                             WindowSizeCase { "Whole", 1.0f, 100 }, WindowSizeCase { "FitScale", 0.0f, 0 },
                                             WindowSizeCase { "Largest", 1.3f, 130 }, WindowSizeCase { "BelowTheList", 0.4f, 0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// A window fitted to its screen at a scale between two sizes (112 % on a 1920-pixel screen, as at the
// first start) ticks the fit, not the size next to it, so that the menu says what the header says.
namespace
{
struct FittedSizeCase
{
    const char* name;
    float scale, fit;
    int ticked; // 0: none
};

class WindowSizeMenuAtTheFit : public ::testing::TestWithParam<FittedSizeCase>
{
};
} // namespace

TEST_P (WindowSizeMenuAtTheFit, TicksWhatTheHeaderNames)
{
    const auto& c = GetParam();
    // Gathers every ticked id, so that a missing tick, a wrong one and a second one all fail the
    // same comparison.
    std::vector<int> ticked;
    for (const auto& e : windowSizeMenu (c.scale, c.fit))
        if (e.ticked)
            ticked.push_back (e.id);
    EXPECT_EQ (ticked, c.ticked != 0 ? std::vector<int> { c.ticked } : std::vector<int> {});
}

// 1.119048 is within five points of 110 but equals the fit, so id 1 is ticked. If the fit falls on
// a listed size, as 1.1 does, the size wins. A scale of 1.12 with a fit of 1.3 is not at the fit,
// so the nearby 110 is ticked. A scale of 0.0 ticks nothing even when a fit is known.
INSTANTIATE_TEST_SUITE_P (Scales, WindowSizeMenuAtTheFit,
                          ::testing::Values (FittedSizeCase { "FittedBetweenSizes", 1.119048f, 1.119048f, 1 },
                                             FittedSizeCase { "FittedOnASmallScreen", 0.64f, 0.64f, 1 },
                                             FittedSizeCase { "FittedOnASize", 1.1f, 1.1f, 110 },
                                             FittedSizeCase { "FittedAtTheLargest", 1.3f, 1.3f, 130 },
                                             FittedSizeCase { "MadeByHandBelowTheFit", 1.12f, 1.3f, 110 },
                                             FittedSizeCase { "NoScaleYet", 0.0f, 1.119048f, 0 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// A size the screen cannot take is greyed: choosing it would give the fit, not the size.
TEST (PanelMenus, WindowSizesAboveTheFitAreGreyed)
{
    struct Case
    {
        const char* name;
        float fit;
        int largest; // the largest size offered
    };
    // The quotient 1512 / 1680 is 0.9 up to float rounding, and that rounding must not grey the 90
    // % row. With a fit of 0.4 every size is too large, yet 50 stays enabled as the smallest; the
    // fit itself, id 1, can be chosen in every case.
    for (const auto& c : { Case { "FullHdWide", 1.119048f, 110 }, Case { "Large", 1.3f, 130 }, Case { "ExactlyNinety", 1512.0f / 1680.0f, 90 },
                           Case { "Tiny", 0.4f, 50 }, Case { "Half", 0.5f, 50 } })
        for (const auto& e : windowSizeMenu (1.0f, c.fit))
            if (e.kind == MenuEntry::Kind::item)
                EXPECT_EQ (e.enabled, e.id == 1 || e.id <= c.largest) << c.name << " " << e.id;
}

TEST (PanelMenus, WindowSizeChoicesGiveTheirScale)
{
    // The choice of the fit is a real value, 0.0, and so differs from the empty result for id 0,
    // which is what a JUCE menu returns when it is dismissed. Callers must test for a value, not
    // for zero.
    EXPECT_EQ (windowSizeChoice (1), 0.0f);
    EXPECT_FLOAT_EQ (*windowSizeChoice (130), 1.3f);
    EXPECT_FLOAT_EQ (*windowSizeChoice (50), 0.5f);
    EXPECT_FALSE (windowSizeChoice (0).has_value());
}

//==============================================================================
namespace
{
struct ScaleCase
{
    const char* name;
    std::vector<double> bars;
    double factor;
    bool scalable;
};

class LengthScaling : public ::testing::TestWithParam<ScaleCase>
{
};
} // namespace

TEST_P (LengthScaling, KeepsEverySlotBetweenAnEighthAndEightBars)
{
    theory::Progression chain;
    // The count before the increment is the index of the next free slot, so slots and count stay
    // in step. Only the length is set, since nothing else varies between the cases.
    for (double b : GetParam().bars)
        chain.slots[(size_t) chain.count++].bars = b;
    EXPECT_EQ (lengthsScalable (chain, GetParam().factor), GetParam().scalable);
}

// Both limits are allowed: 4 × 2 = 8 and 0.25 × 0.5 = 0.125 pass. One slot outside them refuses
// the whole chain, as 4.5 × 2 = 9 or 0.125 × 0.5 = 0.0625 does, whatever the other slots hold.
INSTANTIATE_TEST_SUITE_P (Chains, LengthScaling,
                          ::testing::Values (ScaleCase { "FourAndAHalfBarsCannotDouble", { 1.0, 4.5 }, 2.0, false },
                                             ScaleCase { "FourBarsDoubleToEight", { 4.0, 1.0 }, 2.0, true },
                                             ScaleCase { "QuarterHalvesToAnEighth", { 0.25 }, 0.5, true },
                                             ScaleCase { "EighthCannotHalve", { 0.125, 2.0 }, 0.5, false },
                                             ScaleCase { "EmptyChainAlwaysScales", {}, 2.0, true }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (PanelMenus, ScaledTempoStaysBetweenFortyAndTwoHundredForty)
{
    // A tempo that would leave the range gives no value instead of being clamped: 130 × 2 = 260
    // and 79 × 0.5 = 39.5 are refused, while exactly 240 and 40 are accepted.
    EXPECT_EQ (scaledTempo (120.0, 2.0), 240.0);
    EXPECT_FALSE (scaledTempo (130.0, 2.0).has_value());
    EXPECT_EQ (scaledTempo (80.0, 0.5), 40.0);
    EXPECT_FALSE (scaledTempo (79.0, 0.5).has_value());
}

//==============================================================================
namespace
{
struct SectionCaptionCase
{
    const char* name;
    SectionMenuState state;
    std::array<const char*, 3> captions;
};

// Works on its own copy and returns it, so a table row can wrap a sections() call and override the
// readable flag derived there.
SectionMenuState unreadable (SectionMenuState s, int section)
{
    s.readable[(size_t) section] = false;
    return s;
}

// Captions appear once two sections are readable, and an unreadable one does not count towards the
// two. With A open and B unreadable all three stay blank; when C is stored as well, A and C are
// named and B alone is blank. In the first row B has a key but is not filled, so the key is
// ignored.
const SectionCaptionCase sectionCaptionCases[] = {
    { "OnlyTheOpenSectionHoldsContent", sections (0, 0, { false, false, false }, { 0, 9, 0 }, { 0, 1, 0 }), { "", "", "" } },
    { "AInCAndBInAMinor", sections (0, 0, { false, true, false }, { 0, 9, 0 }, { 0, 1, 0 }), { "C", "Am", "" } },
    { "AllThreeWithModesAndFlats", sections (1, 1, { true, false, true }, { 3, 2, 1 }, { 1, 2, 0 }), { "D#m", "D dor", "Db" } },
    { "AnUnreadableSectionHasNoKey", unreadable (sections (0, 0, { false, true, false }, { 0, 9, 0 }, { 0, 1, 0 }), 1), { "", "", "" } },
    { "AStoredSectionBesideAnUnreadableOne", unreadable (sections (0, 0, { false, true, true }, { 5, 9, 7 }, { 0, 1, 5 }), 1), { "F", "", "G mix" } },
    { "SharpMinorFlatMajorAndMelodic", sections (1, 1, { true, false, true }, { 6, 3, 4 }, { 1, 0, 8 }), { "F#m", "Eb", "E mel" } },
    { "ADamagedModeCountsAsTheLast", sections (0, 0, { false, true, false }, { 0, 9, 0 }, { 0, 42, 0 }), { "C", "A mel", "" } },
};

class SectionCaptions : public ::testing::TestWithParam<SectionCaptionCase>
{
};
} // namespace

TEST_P (SectionCaptions, ShowEachKeyOnceTwoSectionsHoldContent)
{
    const auto captions = sectionCaptions (GetParam().state);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ (captions[k], utf8 (GetParam().captions[k])) << sectionLetter ((int) k);
}

INSTANTIATE_TEST_SUITE_P (Sections, SectionCaptions, ::testing::ValuesIn (sectionCaptionCases),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (PanelMenus, WindowSizeCaptionIsTheWholePercentage)
{
    EXPECT_EQ (windowSizeCaption (0.8f), "80%");
    EXPECT_EQ (windowSizeCaption (1.3f), "130%");
    // 0.834 and 0.836 lie on either side of 83.5 %, so the pair shows that the percentage is
    // rounded to the nearest whole number, not cut off.
    EXPECT_EQ (windowSizeCaption (0.834f), "83%");
    EXPECT_EQ (windowSizeCaption (0.836f), "84%");
}
} // namespace panelmenustests
