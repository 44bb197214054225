// The page card's row: its tabs and the result pages' buttons share it without one lying over another.

#include "tests/i18n/LanguageGuard.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/FittingText.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/PageRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace pagerowtests
{
using namespace panel;
using testsupport::EditorFixture;

namespace
{
// One row of the table: the tabs in order, the width they have to share (a negative one is
// allowed) and the width each tab should get, in the same order.
struct WidthCase
{
    const char* name;
    std::vector<PageTab> tabs;
    int room;
    std::vector<int> expected;
};

// GoogleTest finds this by the argument's namespace and prints a failing case by its name instead
// of the bytes of the struct.
void PrintTo (const WidthCase& c, std::ostream* os) { *os << c.name; }

class PageTabWidths : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P (PageTabWidths, GiveWaySlotsFirstThenTexts)
{
    // The second check bounds the sum apart from the exact widths. Widths are rounded down, so a
    // pixel or two may stay unused: in SlotsGiveWayFirst 86 + 94 + 53 is 233 of 234. A negative
    // room counts as 0.
    const auto& c = GetParam();
    const auto widths = pageTabWidths (c.tabs, c.room);
    EXPECT_EQ (widths, c.expected);
    EXPECT_LE (std::accumulate (widths.begin(), widths.end(), 0), std::max (0, c.room)) << "the row holds them";
}

// Three tabs whose slots (100, 80, 60) are wider than two of their texts (texts + 14: 64, 94, 44).
const std::vector<PageTab> threeTabs { { 100, 50.0f }, { 80, 80.0f }, { 60, 30.0f } };

// 254, 202 and 151 are the exact borders between the stages, and the cases between them check the
// mixing. At 234 the first tab gives 36 * 20 / 52 = 13.8 and keeps 86; at 176 it gets 48 + 16 * 25
// / 51 = 55; at 100 it gets 48 * 100 / 151 = 31.
INSTANTIATE_TEST_SUITE_P (
    Rows, PageTabWidths,
    ::testing::Values (
        // Slots or texts, whichever is wider: 100 + 94 + 60.
        WidthCase { "RoomForEverySlot", threeTabs, 300, { 100, 94, 60 } },
        WidthCase { "JustRoomForEverySlot", threeTabs, 254, { 100, 94, 60 } },
        // 20 short of the slots: the slack beyond the texts (36, 0, 16 of 52) gives way in proportion.
        WidthCase { "SlotsGiveWayFirst", threeTabs, 234, { 86, 94, 53 } },
        WidthCase { "TextsAtFullSizeJustFit", threeTabs, 202, { 64, 94, 44 } },
        // Texts at three quarters plus 10: 48, 70, 33 (151); half way from there to full size.
        WidthCase { "TextsShrinkTogether", threeTabs, 176, { 55, 81, 38 } },
        WidthCase { "TextsAtThreeQuarters", threeTabs, 151, { 48, 70, 33 } },
        // Shorter still: the three-quarter widths narrowed in proportion.
        WidthCase { "TooShortEvenForSmallTexts", threeTabs, 100, { 31, 46, 21 } },
        WidthCase { "NoRoom", threeTabs, -5, { 0, 0, 0 } },
        WidthCase { "NoTabs", {}, 50, {} }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// The tabs of the row, in every skin and language, on both result pages: none runs under the
// buttons of the page shown or under another tab, and every tab's text fits it.
class PageRowInEverySkin : public ::testing::TestWithParam<int>
{
protected:
    // Members of the fixture, so their constructors run before the test body, which saves other
    // skins and another language, and their destructors run after it.
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

TEST_P (PageRowInEverySkin, TabsKeepClearOfTheResultPagesButtons)
{
    const int language = GetParam();
    // Problems are gathered over both builds and all skins before anything fails, so one run lists
    // them together. The set sorts them and drops repeated lines.
    std::set<std::string> problems;
    for (int skin = 0; skin < look::skinCount; ++skin)
        for (auto build : { testsupport::ProcessorFixture::Build::application, testsupport::ProcessorFixture::Build::plugin })
        {
            // Stored before the editor is built, so that the new panel starts with this skin,
            // language and mode. Each combination gets its own editor.
            look::saveSkinIndex (skin);
            prefs::setAndSave ("language", language);
            prefs::setAndSave ("advanced", true);
            prefs::setAndSave ("guideSeen", true);
            EditorFixture f (build);
            auto& panel = *f.editor->getPanel();
            const auto where = testsupport::skinTestName (skin) + " " + testsupport::buildName (build);
            for (int page : { 4, 5 })
            {
                panel.setPage (page);
                // Created before the painting whose texts it records, and anew for each page, so
                // texts of page 4 can't satisfy a search on page 5.
                look::TextWatch watch;
                const auto image = testsupport::paintToImage (panel, logicalWidth, panel.panelHeight);
                // A picture to look at, saved for one page of the application in two languages; no
                // expectation depends on it.
                if (build == testsupport::ProcessorFixture::Build::application && page == 5 && (language == i18n::russian || language == i18n::spanish))
                    testsupport::savePng (image.getClippedImage ({ 14, 86, 1140, 46 }), "page-row-" + std::string (i18n::languageCode (language)) + "-" + testsupport::skinTestName (skin));

                // Hidden components keep their bounds, so just the visible ones are collected;
                // otherwise a button of another page could be reported as an overlap.
                std::vector<juce::Component*> tabs, others;
                for (auto& tab : panel.pageButtons)
                    if (tab.isVisible())
                        tabs.push_back (&tab);
                for (juce::Component* c : { (juce::Component*) &panel.viewModeButton, (juce::Component*) &panel.scoreModeButton,
                                            (juce::Component*) &panel.saveScoreButton })
                    if (c->isVisible())
                        others.push_back (c);
                // With no visible button the overlap loop would compare nothing and pass.
                ASSERT_FALSE (others.empty()) << "page " << page;
                for (size_t i = 0; i < tabs.size(); ++i)
                {
                    // Bounds are relative to the parent, so these comparisons need the tabs and
                    // the buttons to share one. Rectangles that merely touch don't intersect: a
                    // tab ending at x 100 may stand beside a button starting there.
                    const auto tab = tabs[i]->getBounds();
                    const auto text = dynamic_cast<juce::Button*> (tabs[i])->getButtonText();
                    const auto name = where + " page " + std::to_string (page) + " \"" + text.toStdString() + "\" " + tab.toString().toStdString();
                    for (auto* other : others)
                        if (tab.intersects (other->getBounds()))
                            problems.insert (name + " runs under " + other->getBounds().toString().toStdString());
                    // Starts after the current tab, so each pair is compared once and no tab with
                    // itself.
                    for (size_t j = i + 1; j < tabs.size(); ++j)
                        if (tab.intersects (tabs[j]->getBounds()))
                            problems.insert (name + " runs under another tab");
                    if (tab.getRight() > panel.pageArea.getRight())
                        problems.insert (name + " leaves the card");
                }
                // A tab's text is drawn in its own box: the tab less the look-and-feel's inset.
                for (auto* tab : tabs)
                {
                    const auto text = look::TNLookAndFeel::buttonText (*dynamic_cast<juce::Button*> (tab));
                    // The recorded boxes are in the tab's own coordinates and therefore all start
                    // at x 4. Width and text tell the tabs apart: a tab 86 wide needs a box 78
                    // wide with its text.
                    const auto drawn = std::find_if (watch.texts.begin(), watch.texts.end(), [tab, &text] (const look::DrawnText& t)
                                                     { return t.box.getX() == 4 && t.box.getWidth() == tab->getWidth() - 8 && t.text == text; });
                    const auto name = where + " page " + std::to_string (page) + " \"" + text.toStdString() + "\"";
                    // Not found is handled first, because the end iterator must not be
                    // dereferenced for the fit.
                    if (drawn == watch.texts.end())
                        problems.insert (name + " is not drawn in its tab");
                    else if (!drawn->fits)
                        problems.insert (name + " does not fit its tab " + tab->getBounds().toString().toStdString());
                }
            }
        }
    std::string report;
    for (const auto& line : problems)
        report += "\n  " + line;
    EXPECT_TRUE (problems.empty()) << i18n::languageCode (language) << ":" << report;
}

// The language code becomes the test's name, so it has to be unique among these values.
INSTANTIATE_TEST_SUITE_P (Languages, PageRowInEverySkin,
                          ::testing::Values (i18n::russian, i18n::english, i18n::spanish, i18n::german, i18n::french, i18n::italian,
                                             i18n::japanese, i18n::chinese),
                          [] (const auto& row)
                          { return std::string (i18n::languageCode (row.param)); });
} // namespace
} // namespace pagerowtests
