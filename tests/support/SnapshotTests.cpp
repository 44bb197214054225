// The test helpers themselves: painting without a display, and a real window where there is one.
#include "tests/support/Snapshot.h"
#include "tests/support/XAtoms.h"

#include <gtest/gtest.h>

namespace
{
struct Box : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::red);
        g.fillRect (10, 10, 20, 20);
    }
};
} // namespace

TEST (Snapshot, PaintsIntoAnImageWithoutAWindow)
{
    Box box;
    auto image = testsupport::paintToImage (box, 100, 50);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 100);
    EXPECT_EQ (image.getPixelAt (15, 15), juce::Colours::red);
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (image, juce::Colours::white), 400);
    EXPECT_TRUE (testsupport::savePng (image, "snapshot-box").existsAsFile());
}

TEST (Snapshot, ShowsARealWindowUnderADisplay)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    Box box;
    auto image = testsupport::screenshotInWindow (box, 120, 80, "window-box");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::red);
}

// An X error (here a window no client owns) is reported and counted, and the process goes on: Xlib's
// default handler would end it, and every test after it in the process with it.
TEST (XErrors, ABadWindowIsReportedAndTheTestGoesOn)
{
    const int before = testsupport::xErrorsReported();
    if (!testsupport::provokeBadWindowError())
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    EXPECT_EQ (testsupport::xErrorsReported(), before + 1);
}
