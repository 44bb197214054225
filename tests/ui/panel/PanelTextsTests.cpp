// Every text of the panel in every language: nothing mis-decoded, nothing cut short.

#include "tests/i18n/LanguageGuard.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/editors/EditorTestSupport.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "ui/chain/ChainMenus.h"
#include "ui/look/Drawing.h"
#include "ui/look/FittingText.h"
#include "ui/look/Skin.h"
#include "ui/panel/FileMenu.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace paneltextstests
{
using namespace panel;
using testsupport::EditorFixture;

namespace
{
// UTF-8 read as Latin-1 leaves its traces: a lead byte (Ã, Ð, æ …) followed by a continuation
// byte (U+0080 to U+00BF), control characters of the C1 range, or the replacement character.
bool looksMisdecoded (const juce::String& text)
{
    // Zero is outside the lead byte range, so the first character can never complete a pair.
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A single character is enough here. The Japanese sample below, bytes E6 97 A5, is caught
        // at 97, which read as Latin-1 is a C1 control character.
        if (c == 0xfffd || (c >= 0x80 && c <= 0x9f))
            return true;
        // C2 to F4 are the bytes that can start a multi-byte UTF-8 sequence. The ñ of the Spanish
        // sample is C3 B1: read as Latin-1 it becomes two characters, the first in the lead range
        // and the second in the continuation range. Decoded properly it is the single character
        // F1, followed by a plain "o".
        if (previous >= 0xc2 && previous <= 0xf4 && c >= 0x80 && c <= 0xbf)
            return true;
        previous = c;
    }
    return false;
}

TEST (PanelTexts, TheMisdecodingCheckTellsLatinOneFromUtf8)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool misdecoded;
    };
    // The same bytes are used twice, once decoded as UTF-8 and once taken byte by byte, so the two
    // Spanish cases differ only in the decoding.
    const char* const spanish = "Espa\xc3\xb1ol";
    // The German sample holds genuine high characters that must pass: ö is F6, above the lead
    // range, and ä and ° are kept apart by plain characters. Its literal is split because a hex
    // escape takes in every hex digit after it, and the "e" would be read as part of \x9f.
    for (const auto& c : { Case { "utf8Spanish", juce::String::fromUTF8 (spanish), false },
                           Case { "latin1Spanish", juce::String (juce::CharPointer_ASCII (spanish)), true },
                           Case { "latin1Russian", juce::String (juce::CharPointer_ASCII ("\xd0\xa0\xd1\x83")), true },
                           Case { "latin1Japanese", juce::String (juce::CharPointer_ASCII ("\xe6\x97\xa5")), true },
                           Case { "germanAndDegree", juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f"
                                                                             "e \xc3\xa4 C\xc2\xb0"),
                                  false },
                           Case { "replacementCharacter", juce::String::fromUTF8 ("a\xef\xbf\xbd"), true } })
        EXPECT_EQ (looksMisdecoded (c.text), c.misdecoded) << c.name;
}

// The texts a component shows in its own widgets: labels, buttons, combo box items, editors and
// tooltips, through every child.
void collectWidgetTexts (juce::Component& component, juce::StringArray& texts)
{
    // Separate tests rather than an else chain, because one component can match several: a JUCE
    // button has a caption and is a tooltip client as well.
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        texts.add (button->getButtonText());
    // Takes every item of the list, not just the selected one, so texts that show only in the
    // opened list are checked too.
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
        for (int i = 0; i < combo->getNumItems(); ++i)
            texts.add (combo->getItemText (i));
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        texts.add (editor->getText());
    if (auto* tip = dynamic_cast<juce::TooltipClient*> (&component))
        texts.add (tip->getTooltip());
    // Visibility is not asked, so texts of hidden pages and overlays are collected as well.
    for (auto* child : component.getChildren())
        collectWidgetTexts (*child, texts);
}

void collectMenuTexts (const juce::PopupMenu& menu, juce::StringArray& texts)
{
    // Walks one level at a time and calls itself for sub-menus. Entries without a caption add an
    // empty string, which the decoding check passes.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        if (it.getItem().subMenu != nullptr)
            collectMenuTexts (*it.getItem().subMenu, texts);
    }
}

// Same walk for the program's own menu model. An entry without children ends the recursion, since
// its loop has nothing to visit.
void collectMenuTexts (const chords::MenuModel& model, juce::StringArray& texts)
{
    for (const auto& entry : model)
    {
        texts.add (entry.text);
        collectMenuTexts (entry.children, texts);
    }
}

TEST (PanelTexts, TheLanguageMenuNamesEveryLanguageInItsOwnScript)
{
    const auto menu = MainPanel::languageMenu (i18n::german);
    std::map<int, juce::String> names;
    int ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // The menu's item ids are the language number plus one, because JUCE keeps id 0 for a menu
        // closed without a choice. Language 0 therefore has id 1.
        names[it.getItem().itemID - 1] = it.getItem().text;
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID - 1;
    }
    EXPECT_EQ (ticked, i18n::german);
    EXPECT_EQ (names[i18n::spanish], juce::String::fromUTF8 ("Espa\xc3\xb1ol"));
    EXPECT_EQ (names[i18n::russian], juce::String::fromUTF8 ("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"));
    EXPECT_EQ (names[i18n::french], juce::String::fromUTF8 ("Fran\xc3\xa7"
                                                            "ais"));
    EXPECT_EQ (names[i18n::japanese], juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));
    EXPECT_EQ (names[i18n::chinese], juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"));
    // Two items with the same id would share one key and leave the count short. A language missing
    // above fails its own comparison too, because the map's [] then gives an empty name.
    EXPECT_EQ ((int) names.size(), i18n::languageCount);
}

//==============================================================================
std::string languageName (int language) { return i18n::languageCode (language); }

// The parameter is the pair (language, skin), in that order; the Combine at the end of the file
// and the test name depend on it.
class PanelInEveryLanguage : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    // As members of the test fixture the guards exist before the test body runs and outlive it, so
    // every editor made in the body is gone before they end.
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

// A chain with a key change, so that the chain's cards show their badge and the planner has a
// source chord.
void fillChain (testsupport::ProcessorFixture& f)
{
    // Counted from 0, slot 2 carries the key change and slot 1 is selected. The tests below pass 1
    // to the planner and 2 to the slot menu, so reordering the slots changes what those two show.
    f.chain ({ testsupport::degreeSlot (0), testsupport::degreeSlot (5), testsupport::withKeyChange (testsupport::degreeSlot (3), 7, 1),
               testsupport::degreeSlot (4) })
        .key (9, 1)
        .selection (1);
}

// One state of the panel: which page or overlay is on show.
struct Scene
{
    // Goes into messages and picture names, and lookedAt compares it with fixed strings: renaming
    // a scene here without changing it there silently drops its pictures.
    std::string name;
    std::function<void (MainPanel&)> show;
};

std::vector<Scene> scenes()
{
    // Gives 21 scenes: five pages, seven overlays and editors, and nine tour steps. They run in
    // this order on one panel, and hideOverlays does not put the page back, so a scene that sets
    // no page itself starts from the one left by the scene before it.
    std::vector<Scene> list;
    for (int page : { 0, 1, 2, 3, 6 })
        list.push_back ({ "page" + std::to_string (page), [page] (MainPanel& p)
                          { p.setPage (page); } });
    list.push_back ({ "skinPicker", [] (MainPanel& p)
                      { p.openSkinPicker(); } });
    list.push_back ({ "help", [] (MainPanel& p)
                      {
                          p.helpOverlay.setVisible (true);
                          p.helpOverlay.toFront (false);
                      } });
    list.push_back ({ "about", [] (MainPanel& p)
                      {
                          p.aboutOverlay.setVisible (true);
                          p.aboutOverlay.toFront (false);
                      } });
    list.push_back ({ "update", [] (MainPanel& p)
                      { p.updateOverlay.offerVersion ("9.9.9"); } });
    list.push_back ({ "styleEditor", [] (MainPanel& p)
                      { p.editStyle (false); } });
    list.push_back ({ "rhythmEditor", [] (MainPanel& p)
                      { p.editRhythm (false); } });
    list.push_back ({ "planner", [] (MainPanel& p)
                      { p.modulateView.open (1, -1, -1); } });
    // The step is captured by value because the function runs long after this loop has ended; a
    // reference would dangle.
    for (int step = 0; step < 9; ++step)
        list.push_back ({ "tour" + std::to_string (step), [step] (MainPanel& p)
                          {
                              // The tour is started first and the wanted step set afterwards, then
                              // laid out. This reaches any step directly, without going through
                              // the ones before it.
                              p.startTour();
                              p.guide.currentStep = step;
                              p.guide.layoutStep();
                          } });
    return list;
}

void hideOverlays (MainPanel& p)
{
    // Has to name every overlay that a scene can show. One left out would stay over all later
    // scenes and add its texts to theirs. The casts give the members one common type, which the
    // braced list needs.
    for (juce::Component* overlay : { (juce::Component*) &p.skinPicker, (juce::Component*) &p.helpOverlay, (juce::Component*) &p.aboutOverlay,
                                      (juce::Component*) &p.updateOverlay, (juce::Component*) &p.styleEditor, (juce::Component*) &p.rhythmEditor,
                                      (juce::Component*) &p.modulateView, (juce::Component*) &p.guide })
        overlay->setVisible (false);
}

// The pictures kept for the eye: three languages of different widths and scripts, the views whose
// texts were cut before.
bool lookedAt (int language, const std::string& scene)
{
    // With the three skins of the suite this keeps 3 languages × 5 scenes × 3 skins = 45 pictures.
    // The other combinations are still painted and checked, only not saved.
    const bool keptLanguage = language == i18n::english || language == i18n::german || language == i18n::japanese;
    return keptLanguage && (scene == "page0" || scene == "page6" || scene == "skinPicker" || scene == "planner" || scene == "rhythmEditor");
}

// The skins whose fonts and capitals make texts widest: the plain dark one, the handwritten
// notebook and one that sets every button in capitals.
constexpr int darkSkin = 0, notebookSkin = 1, capitalsSkin = 8;

TEST_P (PanelInEveryLanguage, EveryTextFitsItsBoxAndNoneIsMisdecoded)
{
    const auto [language, skin] = GetParam();
    // Problems are gathered rather than failed one by one, so a single run reports them all. The
    // set sorts them and drops repeats, such as the same widget text met twice in one scene.
    std::set<std::string> problems;
    {
        // All four settings are saved before the editor is made in this block, so that it is built
        // with them.
        look::saveSkinIndex (skin);
        prefs::setAndSave ("language", language);
        prefs::setAndSave ("advanced", true);
        prefs::setAndSave ("guideSeen", true);
        EditorFixture f;
        fillChain (f.fixture);
        auto& panel = *f.editor->getPanel();
        const auto where = testsupport::skinTestName (skin) + " ";

        for (const auto& scene : scenes())
        {
            // Clearing comes first, so that the scene's own overlay is the only one left on show.
            hideOverlays (panel);
            scene.show (panel);
            // Collects the fitted texts drawn while it exists. A fresh one for each scene, made
            // after the scene is set up and before it is painted, keeps one scene's texts out of
            // another's report.
            look::TextWatch watch;
            const auto image = testsupport::paintToImage (panel, logicalWidth, panel.panelHeight);
            if (lookedAt (language, scene.name))
                testsupport::savePng (image, "texts-" + languageName (language) + "-" + testsupport::skinTestName (skin) + "-" + scene.name);
            for (const auto& drawn : watch.texts)
            {
                if (!drawn.fits)
                    problems.insert (where + scene.name + ": \"" + drawn.text.toStdString() + "\" does not fit " + drawn.box.toString().toStdString());
                if (looksMisdecoded (drawn.text))
                    problems.insert (where + scene.name + ": mis-decoded \"" + drawn.text.toStdString() + "\"");
            }
            // Texts that widgets hold are checked for decoding only, as there is no drawn box here
            // to compare them with. Hidden widgets count too, so a bad one may be reported under a
            // scene that does not show it.
            juce::StringArray widgets;
            collectWidgetTexts (panel, widgets);
            for (const auto& text : widgets)
                if (looksMisdecoded (text))
                    problems.insert (where + scene.name + ": mis-decoded widget text \"" + text.toStdString() + "\"");
        }

        // Menus are not part of the panel's picture, so their texts are taken from the menus
        // themselves. The overload is chosen by type: a JUCE menu for the languages, the program's
        // own model for the slot and the group.
        juce::StringArray menus;
        collectMenuTexts (MainPanel::languageMenu (language), menus);
        collectMenuTexts (chords::slotMenu (panel.progressionView.slotMenuContext (2)), menus);
        collectMenuTexts (chords::groupMenu (chords::GroupMenuContext { { 0, 1 }, panel.progressionView.metre() }), menus);
        for (const auto& text : menus)
            if (looksMisdecoded (text))
                problems.insert (where + "menus: mis-decoded \"" + text.toStdString() + "\"");
    }
    // The editor has been destroyed with the block above; the report needs only the collected
    // strings.
    std::string report;
    for (const auto& line : problems)
        report += "\n  " + line;
    EXPECT_TRUE (problems.empty()) << languageName (language) << ":" << report;
}

// Every card's heading keeps to the room its caption row leaves it: in the skins that set headings
// in spaced capitals and in the long languages it gets smaller rather than run under the undo and
// redo buttons, the instrument button or the switches that follow it.
class CardHeadings : public ::testing::TestWithParam<int>
{
protected:
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

TEST_P (CardHeadings, EndBeforeTheControlsOfTheirCaptionRow)
{
    using Build = testsupport::ProcessorFixture::Build;
    const int language = GetParam();
    // One skin of each heading style: plain, handwritten, spaced capitals, capitals with an
    // underline, a caption bar, italics.
    constexpr int graphite = 0, notebook = 1, crimson = 3, oldSchool = 8, universal = 9, metalic = 10;
    std::set<std::string> problems;
    // Two builds and six skins make twelve editors for each language, each built anew after the
    // settings are saved.
    for (auto build : { Build::application, Build::plugin })
        for (int skin : { graphite, notebook, crimson, oldSchool, universal, metalic })
        {
            look::saveSkinIndex (skin);
            prefs::setAndSave ("language", language);
            prefs::setAndSave ("advanced", true);
            prefs::setAndSave ("folded", 0);
            prefs::setAndSave ("guideSeen", true);
            EditorFixture f (build);
            auto& panel = *f.editor->getPanel();
            hideOverlays (panel);
            // Skins with a header style other than 0 draw headings in capitals, so the expected
            // text must be raised in the same way or it would not be found among the drawn ones.
            const bool capitals = look::currentSkin.headerStyle != 0;
            const auto where = testsupport::buildName (build) + std::string (" ") + testsupport::skinTestName (skin) + " ";

            look::TextWatch watch;
            const auto image = testsupport::paintToImage (panel, logicalWidth, panel.panelHeight);
            if (build == Build::application && (language == i18n::russian || language == i18n::english || language == i18n::german || language == i18n::japanese))
                testsupport::savePng (image.getClippedImage ({ 0, 470, 420, 60 }), "chain-heading-" + languageName (language) + "-" + testsupport::skinTestName (skin));

            struct Heading
            {
                const char* caption;
                juce::Rectangle<int> card;
            };
            // Captions are the Russian source texts, which translate turns into the current
            // language. The areas are read from this editor's panel, since the builds arrange
            // their cards differently.
            std::vector<Heading> headings { { "Цепочка", panel.chainArea }, { "Авто-мелодия", panel.melodyArea }, { "Игра с клавиатуры", panel.keyboardArea } };
            // The application has separate sound and drum cards, so five headings are checked. The
            // plug-in has one card with another caption in the sound area, so four are.
            if (panel.standalone)
            {
                headings.push_back ({ "Звук", panel.soundArea });
                headings.push_back ({ "Ударные", panel.drumsArea });
            }
            else
                headings.push_back ({ "Исполнение", panel.soundArea });

            for (const auto& heading : headings)
            {
                auto text = i18n::translate (heading.caption);
                if (capitals)
                    text = look::toUpperText (text);
                // The text alone is not enough, as the same words may be drawn elsewhere on the
                // panel. A heading is also recognised by its box starting exactly 10 px below the
                // top of its card, so moving headings means changing this number.
                const look::DrawnText* drawn = nullptr;
                for (const auto& t : watch.texts)
                    if (t.text == text && t.box.getY() == heading.card.getY() + 10)
                        drawn = &t;
                const auto name = where + "\"" + text.toStdString() + "\"";
                // A heading that was not found is a problem in itself, and the checks below need
                // its box, so the loop goes on with the next one.
                if (drawn == nullptr)
                {
                    problems.insert (name + " is not drawn as a fitted heading");
                    continue;
                }
                if (!drawn->fits)
                    problems.insert (name + " does not fit " + drawn->box.toString().toStdString());
                // The controls of the caption row: those centred beside the heading (the captions
                // of the next row may touch its box from below).
                const auto inRow = [&drawn] (juce::Rectangle<int> b)
                { return b.getCentreY() >= drawn->box.getY() && b.getCentreY() < drawn->box.getBottom(); };
                // Children as large as the whole panel are skipped, since they would intersect
                // every heading. For the rest both tests matter: with a heading box from y 20 to
                // 40, a button from 24 to 44 has its centre at 34 and counts, while a caption from
                // 38 to 54 overlaps the box but has its centre at 46 and does not.
                for (auto* child : panel.getChildren())
                    if (child->isVisible() && child->getBounds() != panel.getLocalBounds() && inRow (child->getBounds()) && drawn->box.intersects (child->getBounds()))
                        problems.insert (name + " in " + drawn->box.toString().toStdString() + " runs under " + child->getName().toStdString() + " " + child->getBounds().toString().toStdString());
            }
        }
    std::string report;
    for (const auto& line : problems)
        report += "\n  " + line;
    EXPECT_TRUE (problems.empty()) << languageName (language) << ":" << report;
}

INSTANTIATE_TEST_SUITE_P (Languages, CardHeadings,
                          ::testing::Values (i18n::russian, i18n::english, i18n::spanish, i18n::german, i18n::french, i18n::italian,
                                             i18n::japanese, i18n::chinese),
                          [] (const auto& row)
                          { return languageName (row.param); });

// A window the user made smaller and of another shape shows the panel at a smaller scale: the
// texts keep to their boxes there as they do at the default scale (the boxes are logical, the
// glyphs are not), and the pictures show the page row and the planner at that scale.
class ResizedPanel : public ::testing::TestWithParam<int>
{
protected:
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

TEST_P (ResizedPanel, TextsFitAtTheScaleOfAWindowOfAnotherShape)
{
    const int language = GetParam();
    std::set<std::string> problems;
    for (int skin : { darkSkin, notebookSkin, capitalsSkin })
    {
        look::saveSkinIndex (skin);
        prefs::setAndSave ("language", language);
        prefs::setAndSave ("guideSeen", true);
        EditorFixture f;
        fillChain (f.fixture);
        // Wide limits and a ratio of 0, which to JUCE means no fixed shape, free the editor for a
        // size that does not have the panel's proportions.
        f.editor->setResizeLimits (1, 1, 10000, 10000);
        f.editor->getConstrainer()->setFixedAspectRatio (0.0);
        constexpr int width = 1092, height = 760; // narrower than the panel's shape: the width sets the scale
        f.editor->setSize (width, height);
        auto& panel = *f.editor->getPanel();
        // The horizontal scale of the panel's transform. For a logical width of 1680 it should be
        // 1092 / 1680 = 0.65. If it is not, the test stops, because the texts would be measured at
        // some other scale.
        const float shown = panel.getTransform().mat00;
        ASSERT_NEAR (shown, (float) width / (float) logicalWidth, 1e-5f);
        for (const auto& scene : { Scene { "page0", [] (MainPanel& p)
                                           { p.setPage (0); } },
                                   Scene { "planner", [] (MainPanel& p)
                                           { p.modulateView.open (1, -1, -1); } } })
        {
            hideOverlays (panel);
            scene.show (panel);
            look::TextWatch watch;
            // The snapshot is taken of the editor, not of the panel as in the tests above, so that
            // the panel is painted through its scaling transform.
            const auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
            testsupport::savePng (image, "texts-resized-" + languageName (language) + "-" + testsupport::skinTestName (skin) + "-" + scene.name);
            // With no texts recorded the loop below would find no problem and the test would pass
            // without having checked anything.
            EXPECT_FALSE (watch.texts.empty()) << scene.name;
            for (const auto& drawn : watch.texts)
                if (!drawn.fits)
                    problems.insert (testsupport::skinTestName (skin) + " " + scene.name + ": \"" + drawn.text.toStdString() + "\" does not fit " + drawn.box.toString().toStdString());
        }
    }
    std::string report;
    for (const auto& line : problems)
        report += "\n  " + line;
    EXPECT_TRUE (problems.empty()) << languageName (language) << ":" << report;
}

// What the texts say of the program holds on Linux, in every language: the instrument button offers
// the plug-in formats hosted here, and the application's tour names the application, where the
// plug-in's names the plug-in.
class LinuxTexts : public ::testing::TestWithParam<int>
{
protected:
    testsupport::LanguageGuard languageGuard;
};

TEST_P (LinuxTexts, TheInstrumentTooltipOffersLv2AndVst3Instruments)
{
    prefs::setAndSave ("language", GetParam());
    EditorFixture f (testsupport::ProcessorFixture::Build::application);
    const auto tip = f.editor->getPanel()->instrumentButton.getTooltip();
    EXPECT_TRUE (tip.contains ("LV2") && tip.contains ("VST3")) << tip;
    // The comparison is case-sensitive and looks inside words: a lower-case "au" in a translation
    // is fine, but a word in capitals containing "AU" would fail.
    EXPECT_FALSE (tip.contains ("AU")) << tip;
}

TEST_P (LinuxTexts, TheApplicationsTourNamesTheApplicationAndThePluginsThePlugin)
{
    prefs::setAndSave ("language", GetParam());
    prefs::setAndSave ("guideSeen", true);
    for (auto build : { testsupport::ProcessorFixture::Build::application, testsupport::ProcessorFixture::Build::plugin })
    {
        const bool application = build == testsupport::ProcessorFixture::Build::application;
        EditorFixture f (build);
        auto& panel = *f.editor->getPanel();
        // The steps that say who plays, finds the chords and composes the melody.
        for (int step : { 0, 4, 5 })
        {
            SCOPED_TRACE (std::string (testsupport::buildName (build)) + " step " + std::to_string (step));
            panel.startTour();
            panel.guide.currentStep = step;
            panel.guide.layoutStep();
            // Only the side effect of painting is wanted here: the watch records the texts and the
            // picture is dropped.
            look::TextWatch watch;
            testsupport::paintToImage (panel, logicalWidth, panel.panelHeight);
            // Steps hold the source text, so it is translated before the search. The match is on
            // the whole text, which means the step must be drawn in one piece.
            const auto shown = i18n::translate (panel.guide.steps[(size_t) step].text);
            const auto drawn = std::find_if (watch.texts.begin(), watch.texts.end(), [&shown] (const look::DrawnText& t)
                                             { return t.text == shown; });
            // Shows that the text examined next is really on the screen and not just stored in the
            // list of steps.
            ASSERT_NE (drawn, watch.texts.end()) << "the step's text is painted";
            // Compares two truth values, so it checks both ways: the name must be there in the
            // application and must be absent in the plug-in.
            EXPECT_EQ (shown.contains ("Quellory"), application) << shown;
        }
    }
}

// The texts that tell how to get at something outside the program name what a Linux user has: the
// update notice the install command, the instrument button instruments built for Linux, the MIDI
// output's help one line for each Linux host, the side-chain message the plug-in as hosts list it.
struct GuidingText
{
    const char* name;
    testsupport::ProcessorFixture::Build build;
    // Marks the rows that open a real message box and so cannot run without a display.
    bool inMessageBox;
    // Brings the panel to the point where the text appears and returns that text; an empty result
    // fails the test.
    std::function<juce::String (MainPanel&)> shown;
    std::vector<const char*> named; // written the same way in every language
};

// GoogleTest finds this through the parameter's namespace and prints the short name instead of the
// bytes of the struct.
void PrintTo (const GuidingText& c, std::ostream* os) { *os << c.name; }

// The text of the message box an action opens, which the framework tells only as its accessible
// description; empty when none opens.
juce::String messageShownBy (const std::function<void()>& action)
{
    // A box left open earlier could otherwise be taken for the one this action opens.
    editortest::closeAllAlerts();
    action();
    auto* alert = editortest::waitForAlert();
    // The text is copied out before the boxes are closed, because the alert may not be used after
    // that.
    const auto text = alert != nullptr ? alert->getDescription() : juce::String();
    editortest::closeAllAlerts();
    return text;
}

std::vector<GuidingText> guidingTexts()
{
    using Build = testsupport::ProcessorFixture::Build;
    const auto midiHelp = [] (MainPanel& panel)
    { return messageShownBy ([&panel]
                             { handleFileMenu (panel, midiHelpItem); }); };
    // A host's line starts with its name.
    const std::vector<const char*> linuxHosts { "\nArdour", "\nREAPER", "\nBitwig Studio", "\nCarla" };
    return {
        { "UpdateNotice", Build::application, false, [] (MainPanel& panel)
          {
              // Whatever else is open is put away first, so its texts cannot supply the words
              // looked for in the notice.
              hideOverlays (panel);
              panel.updateOverlay.offerVersion ("9.9.9");
              look::TextWatch watch;
              testsupport::paintToImage (panel, logicalWidth, panel.panelHeight);
              juce::String painted;
              // Gathers all the texts the panel paints, not only the notice's. The line break
              // after each keeps a match from forming across two neighbouring texts.
              for (const auto& drawn : watch.texts)
                  painted << drawn.text << "\n";
              return painted;
          },
          { "make install" } },
        { "InstrumentTooltip", Build::application, false, [] (MainPanel& panel)
          { return panel.instrumentButton.getTooltip(); },
          { "Surge XT", "Vital", "ZynAddSubFX", "Pianoteq", "LV2", "VST3" } },
        { "MidiHelpInTheApplication", Build::application, true, midiHelp, linuxHosts },
        { "MidiHelpInThePlugin", Build::plugin, true, midiHelp, linuxHosts },
        { "SideChainMessage", Build::plugin, true, [] (MainPanel& panel)
          { return messageShownBy ([&panel]
                                   { panel.startSideChainCapture(); }); },
          { "Quellory MIDI" } },
    };
}

class LinuxGuidance : public ::testing::TestWithParam<std::tuple<GuidingText, int>>
{
protected:
    testsupport::LanguageGuard languageGuard;
};

TEST_P (LinuxGuidance, NamesWhatALinuxUserHas)
{
    const auto& [text, language] = GetParam();
    // Decided row by row: the notice and the tooltip are read without a window and still run on a
    // machine with no display, 2 × 8 = 16 of the 40 cases.
    if (text.inMessageBox && !testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display for the message box";
    prefs::setAndSave ("language", language);
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f (text.build);
    const auto shown = text.shown (*f.editor->getPanel());
    ASSERT_TRUE (shown.isNotEmpty());
    // A host's name begins with a line break, so it is found only at the start of a line after the
    // first; a mention in the middle of a sentence does not count. The message trims the break off
    // again.
    for (const char* name : text.named)
        EXPECT_TRUE (shown.contains (juce::CharPointer_UTF8 (name))) << "does not name \"" << juce::String (name).trim() << "\":\n"
                                                                     << shown;
}

// Five texts in eight languages give 40 tests, named by the text and the language code, which
// tells the rows of one text apart.
INSTANTIATE_TEST_SUITE_P (TextsAndLanguages, LinuxGuidance,
                          ::testing::Combine (::testing::ValuesIn (guidingTexts()),
                                              ::testing::Values (i18n::russian, i18n::english, i18n::spanish, i18n::german, i18n::french,
                                                                 i18n::italian, i18n::japanese, i18n::chinese)),
                          [] (const auto& row)
                          { return std::string (std::get<0> (row.param).name) + "_" + languageName (std::get<1> (row.param)); });

INSTANTIATE_TEST_SUITE_P (Languages, LinuxTexts,
                          ::testing::Values (i18n::russian, i18n::english, i18n::spanish, i18n::german, i18n::french, i18n::italian,
                                             i18n::japanese, i18n::chinese),
                          [] (const auto& row)
                          { return languageName (row.param); });

// Three languages are enough to cover different widths and scripts. Each test goes through three
// skins and two scenes itself, so the suite saves 3 × 3 × 2 = 18 pictures.
INSTANTIATE_TEST_SUITE_P (Languages, ResizedPanel, ::testing::Values (i18n::english, i18n::german, i18n::japanese),
                          [] (const auto& row)
                          { return languageName (row.param); });

// Here the skin is a parameter and not a loop, so the eight languages and three skins make 24
// separate tests and a failure names its skin.
INSTANTIATE_TEST_SUITE_P (Languages, PanelInEveryLanguage,
                          ::testing::Combine (::testing::Values (i18n::russian, i18n::english, i18n::spanish, i18n::german, i18n::french,
                                                                 i18n::italian, i18n::japanese, i18n::chinese),
                                              ::testing::Values (darkSkin, notebookSkin, capitalsSkin)),
                          [] (const auto& row)
                          { return languageName (std::get<0> (row.param)) + "_" + testsupport::skinTestName (std::get<1> (row.param)); });
} // namespace
} // namespace paneltextstests
