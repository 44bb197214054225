#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/UpdateCheck.h"
#include "ui/panel/UpdateNotice.h"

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

std::ostream& operator<< (std::ostream& os, const VersionCase& c) { return os << c.name; }

class NewerVersion : public ::testing::TestWithParam<VersionCase>
{
};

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
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    prefs::setAndSave ("guideSeen", true);
    EditorFixture first;
    auto& overlay = first.editor->getPanel()->updateOverlay;
    EXPECT_TRUE (overlay.isVisible()) << "the first timer tick offers it";
    EXPECT_EQ (overlay.offeredVersion, "2.0.0");
    EXPECT_EQ (overlay.getBounds(), first.editor->getPanel()->getLocalBounds());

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
    EXPECT_FALSE (updatecheck::updateNoticeShown.load());
}

TEST (UpdateNotice, TheNoticeWaitsForTheTourToClose)
{
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // The first tick ran before the tour was shown; take the notice away to see it wait.
    panel.updateOverlay.setVisible (false);
    updatecheck::updateNoticeShown.store (false);
    testsupport::pumpMessages (100);
    ASSERT_TRUE (panel.guide.isVisible());
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "not over the tour";

    panel.guide.setVisible (false);
    testsupport::pumpMessages (100);
    EXPECT_TRUE (panel.updateOverlay.isVisible());
}
} // namespace
} // namespace updatenoticetests
