/*
 * Checks how version numbers are compared and when the notice of a newer version may appear. Each
 * notice test sets the fake update and the stored preferences first, because building the editor
 * fixture can already run the timer tick that offers the notice. It then opens or closes layers,
 * pumps messages so that further ticks run, and looks at which layer is visible. The tests share a
 * process-wide flag saying that the notice was shown; clearing it lets a later tick offer the
 * notice again.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/UpdateCheck.h"
#include "ui/panel/PanelLists.h"
#include "ui/panel/UpdateNotice.h"

#include <functional>
#include <ostream>
#include <utility>

namespace updatenoticetests
{
using namespace panel;
using testsupport::EditorFixture;

namespace
{
struct VersionCase
{
    const char* name;
    const char* latest;
    bool newer;
};

// Lets GoogleTest print a case by its name instead of dumping the object's bytes.
std::ostream& operator<< (std::ostream& os, const VersionCase& c) { return os << c.name; }

class NewerVersion : public ::testing::TestWithParam<VersionCase>
{
};

// Parts compare as numbers, so 1.3.10 is newer than 1.3.2 although it sorts lower as text, and a
// missing or empty part counts as 0. The huge parts guard against overflow: 4294967298 is 2 to the
// power of 32 plus 2, which would wrap to 2 and look equal, and 2147483648 would turn negative as
// a signed 32-bit number. Letters after the digits don't make 1.3.2b newer.
INSTANTIATE_TEST_SUITE_P (AgainstTheInstalled132, NewerVersion,
                          ::testing::Values (VersionCase { "Same", "1.3.2", false }, VersionCase { "TwoDigitPatch", "1.3.10", true },
                                             VersionCase { "NextMinor", "1.4", true }, VersionCase { "MissingPartIsZero", "1.3", false },
                                             VersionCase { "FourthPart", "1.3.2.1", true }, VersionCase { "NextMajor", "2", true },
                                             VersionCase { "Older", "1.2.9", false }, VersionCase { "EmptyPartIsZero", "1..3", false },
                                             VersionCase { "Nothing", "", false },
                                             VersionCase { "PartBeyondUnsigned32Bits", "1.3.4294967298", true },
                                             VersionCase { "PartBeyondSigned32Bits", "1.3.2147483648", true },
                                             VersionCase { "LongRunOfDigits", "1.3.99999999999999999999999", true },
                                             VersionCase { "LeadingZerosDropped", "1.3.0002", false },
                                             VersionCase { "LeadingZerosOfANewerPart", "1.3.010", true },
                                             VersionCase { "LongButOlderMajor", "0.99999999999999999999", false },
                                             VersionCase { "TrailingLetters", "1.3.2b", false }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (NewerVersion, ComparesPartByPartAsNumbers)
{
    EXPECT_EQ (isNewerThan (GetParam().latest, "1.3.2"), GetParam().newer);
}

// The notice of a newer version: shown once per process, never over another layer, never for a
// version the user skipped.
TEST (UpdateNotice, ANewerVersionIsOfferedOnceInTheProcess)
{
    // The last argument overwrites a value left by an earlier test in the same process.
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    // With the tour marked as seen, it isn't due and can't hold the notice back.
    prefs::setAndSave ("guideSeen", true);
    EditorFixture first;
    auto& overlay = first.editor->getPanel()->updateOverlay;
    EXPECT_TRUE (overlay.isVisible()) << "the first timer tick offers it";
    EXPECT_EQ (overlay.offeredVersion, "2.0.0");
    EXPECT_EQ (overlay.getBounds(), first.editor->getPanel()->getLocalBounds());

    // A second editor in the same process has the same newer version to offer; pumping gives its
    // timer the chance, so staying hidden is a real result.
    EditorFixture second;
    testsupport::pumpMessages (100);
    EXPECT_FALSE (second.editor->getPanel()->updateOverlay.isVisible());
}

TEST (UpdateNotice, ASkippedVersionIsNotOffered)
{
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    prefs::setAndSave ("guideSeen", true);
    prefs::setAndSave ("updateSkipped", "2.0.0");
    EditorFixture f;
    testsupport::pumpMessages (100);
    EXPECT_FALSE (f.editor->getPanel()->updateOverlay.isVisible());
    // A skipped version leaves the flag clear, so it doesn't use up the one notice of the process.
    EXPECT_FALSE (updatecheck::updateNoticeShown.load());
}

TEST (UpdateNotice, TheNoticeWaitsForTheTourToClose)
{
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    // The tour isn't marked as seen here, so it is due in this editor.
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // The first tick ran before the tour was shown; take the notice away to see it wait.
    panel.updateOverlay.setVisible (false);
    // Hiding the overlay isn't enough: with the flag still set, no later tick would offer the
    // notice, and the wait could not be told from a notice already spent.
    updatecheck::updateNoticeShown.store (false);
    testsupport::pumpMessages (100);
    ASSERT_TRUE (panel.guide.isVisible());
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "not over the tour";

    panel.guide.setVisible (false);
    testsupport::pumpMessages (100);
    EXPECT_TRUE (panel.updateOverlay.isVisible());
}

// The first start with a newer version out: the tour opens alone, the notice once it has closed.
TEST (UpdateNotice, AtTheFirstStartTheTourOpensAloneAndTheNoticeAfterIt)
{
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    testsupport::pumpMessages (150);
    ASSERT_TRUE (panel.guide.isVisible());
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "not under the tour's card";
    EXPECT_FALSE (updatecheck::updateNoticeShown.load()) << "still to come in this process";

    // triggerClick only posts the click, so nothing changes until the message loop runs below.
    panel.guide.skipButtonComponent().triggerClick();
    testsupport::pumpMessages (150);
    EXPECT_FALSE (panel.guide.isVisible());
    EXPECT_TRUE (panel.updateOverlay.isVisible());
    EXPECT_EQ (panel.updateOverlay.offeredVersion, "2.0.0");
}

// Every layer that covers the panel holds the notice back until it closes: the editors and the
// planner hold the user's work, the skin picker his choice.
struct OverlayCase
{
    const char* name;
    // Both act on the panel handed to them, so a case can be built before any editor exists. These
    // are std::function objects so that skinPickerCase can take its opener as an argument.
    std::function<void (MainPanel&)> open, close;
    // Returns the layer by reference, so its visibility is read from the live panel and not from a
    // copy.
    juce::Component& (*layer) (MainPanel&);
};

std::ostream& operator<< (std::ostream& os, const OverlayCase& c) { return os << c.name; }

class UpdateNoticeOverAnOverlay : public ::testing::TestWithParam<OverlayCase>
{
};

// The click is delivered through the message loop, so it is pumped for 30 ms before returning.
// Timers may run in that time too, which matters to a test that must open a layer before the tour.
void clickButton (juce::Button& button)
{
    button.triggerClick();
    testsupport::pumpMessages (30);
}

// The layers both suites open, and how each closes.
const OverlayCase styleEditorCase {
    "StyleEditor", [] (MainPanel& p)
    { p.styleBox.setSelectedId (listid::create, juce::sendNotificationSync); },
    [] (MainPanel& p)
    { clickButton (p.styleEditor.doneButton); },
    [] (MainPanel& p) -> juce::Component&
    { return p.styleEditor; }
};
// Calls the progression view's callback directly with index 0, with no mouse event needed to open
// the planner.
const OverlayCase plannerCase {
    "ModulationPlanner", [] (MainPanel& p)
    { p.progressionView.onModulate (0); },
    [] (MainPanel& p)
    { clickButton (p.modulateView.closeButton); },
    [] (MainPanel& p) -> juce::Component&
    { return p.modulateView; }
};
// The skin picker, opened by `open`.
OverlayCase skinPickerCase (std::function<void (MainPanel&)> open)
{
    // Only the way of opening varies between the suites. The picker is closed by a mouse press at
    // the centre of its close area, as there is no button here to click.
    return { "SkinPicker", std::move (open), [] (MainPanel& p)
             {
                 const auto close = p.skinPicker.closeBounds().getCentre().toFloat();
                 p.skinPicker.mouseDown (testsupport::pressAt (p.skinPicker, juce::ModifierKeys::leftButtonModifier, close)); },
             [] (MainPanel& p) -> juce::Component&
             { return p.skinPicker; } };
}

// Opening the skin picker through its button is fine in this suite: the tour is marked as seen, so
// the messages pumped by the click can't bring it up.
INSTANTIATE_TEST_SUITE_P (
    Overlays, UpdateNoticeOverAnOverlay,
    ::testing::Values (
        styleEditorCase,
        OverlayCase {
            "RhythmEditor", [] (MainPanel& p)
            { p.melRhythmBox.setSelectedId (listid::create, juce::sendNotificationSync); },
            [] (MainPanel& p)
            { clickButton (p.rhythmEditor.doneButton); },
            [] (MainPanel& p) -> juce::Component&
            { return p.rhythmEditor; } },
        plannerCase,
        skinPickerCase ([] (MainPanel& p)
                        { clickButton (p.skinButton); })),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (UpdateNoticeOverAnOverlay, WaitsUntilTheOverlayCloses)
{
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // The first tick offered the notice before anything was open; take it back to see it wait.
    panel.updateOverlay.setVisible (false);
    // The flag is cleared along with the overlay, so from here on the open layer is what keeps the
    // notice away.
    updatecheck::updateNoticeShown.store (false);
    GetParam().open (panel);
    // Without this check, a layer that failed to open would make the wait below meaningless.
    ASSERT_TRUE (GetParam().layer (panel).isVisible());
    testsupport::pumpMessages (150);
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "not over the open layer";

    GetParam().close (panel);
    ASSERT_FALSE (GetParam().layer (panel).isVisible());
    testsupport::pumpMessages (150);
    EXPECT_TRUE (panel.updateOverlay.isVisible());
}
// A layer opened before the first-run tour's turn keeps the tour waiting, and the tour keeps the
// notice waiting: one layer at a time, the tour before the notice. The layers open here without a
// turn of the message loop, which would give the tour its turn first.
class DueTourBehindAnOverlay : public ::testing::TestWithParam<OverlayCase>
{
};

// The picker is opened by a direct call and not through clickButton, whose 30 ms of messages could
// let the tour open first.
INSTANTIATE_TEST_SUITE_P (
    Overlays, DueTourBehindAnOverlay,
    ::testing::Values (styleEditorCase, plannerCase, skinPickerCase ([] (MainPanel& p)
                                                                     { p.openSkinPicker(); })),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (DueTourBehindAnOverlay, TheTourWaitsForItAndTheNoticeForTheTour)
{
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    // The tour is left unseen on purpose, so both it and the notice are due while the layer is
    // open.
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    GetParam().open (panel);
    ASSERT_TRUE (GetParam().layer (panel).isVisible());
    testsupport::pumpMessages (150);
    EXPECT_FALSE (panel.guide.isVisible()) << "not over the open layer";
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "not over the open layer";

    GetParam().close (panel);
    ASSERT_FALSE (GetParam().layer (panel).isVisible());
    // Closing the layer frees the place for one of the two waiting layers; the tour takes it and
    // becomes the next reason for the notice to wait.
    testsupport::pumpMessages (150);
    EXPECT_TRUE (panel.guide.isVisible()) << "the tour comes next";
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "not under the tour's card";

    // Ends the tour the way a user would; the pumped messages deliver the click and then leave
    // time for the tick that offers the notice.
    panel.guide.skipButtonComponent().triggerClick();
    testsupport::pumpMessages (150);
    EXPECT_TRUE (panel.updateOverlay.isVisible());
}
} // namespace
} // namespace updatenoticetests
