/*
 * Exercises the update check from the outside in: the parsing of an answer, the choice of address,
 * the HTTP request, the background thread and the notice that offers a version. Requests go to
 * loopback servers, so the tests see both what was returned and which paths were asked. The stored
 * latest version belongs to the whole process and outlives a single test, so a test that expects
 * no change compares with the value it found. Button clicks in the notice arrive through the
 * message loop, which has to run before their effect can be checked.
 */
#include "processor/Preferences.h"
#include "processor/ProcessLife.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/look/LoopbackHttpServer.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/UpdateCheck.h"
#include "ui/look/UpdateOverlay.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace updatechecktests
{
using testsupport::LoopbackHttpServer;

namespace
{
// One row of the table: a raw answer and the version it should yield.
struct AnswerCase
{
    const char* name;
    const char* answer;
    const char* version; // what is accepted, empty = refused
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class VersionAnswers : public ::testing::TestWithParam<AnswerCase>
{
};
} // namespace

TEST_P (VersionAnswers, AcceptOnlyDigitsAndDots)
{
    // A refused answer comes back as an empty string, so one comparison covers both outcomes.
    EXPECT_EQ (updatecheck::versionFromAnswer (juce::String::fromUTF8 (GetParam().answer)), juce::String (GetParam().version));
}

// The pair at the end pins the length limit. Nine single digits, five two-digit numbers and 13
// dots make 9 + 10 + 13 = 32 characters, which pass; one more digit makes 33 and is refused. The
// number 140 is taken as text, but true must be refused by its type, because JUCE turns it into
// "1", which would satisfy the digit rule.
INSTANTIATE_TEST_SUITE_P (
    Answers, VersionAnswers,
    ::testing::Values (AnswerCase { "Plain", R"({"version": "1.4.0"})", "1.4.0" },
                       AnswerCase { "SpacesAroundAreTrimmed", R"({"version": "  1.4.0 "})", "1.4.0" },
                       AnswerCase { "NumberBecomesText", R"({"version": 140})", "140" },
                       AnswerCase { "BetaIsRefused", R"({"version": "1.4.0-beta"})", "" },
                       AnswerCase { "LettersAreRefused", R"({"version": "v2"})", "" },
                       AnswerCase { "MarkupIsRefused", R"({"version": "<b>9</b>"})", "" },
                       AnswerCase { "EmptyIsRefused", R"({"version": ""})", "" },
                       AnswerCase { "MissingIsRefused", R"({"name": "1.4"})", "" },
                       AnswerCase { "BooleanIsRefused", R"({"version": true})", "" },
                       AnswerCase { "NotJson", "version=1.4", "" },
                       AnswerCase { "ArrayIsRefused", R"([1, 4])", "" },
                       AnswerCase { "ThirtyTwoCharactersPass", R"({"version": "1.2.3.4.5.6.7.8.9.10.11.12.13.14"})", "1.2.3.4.5.6.7.8.9.10.11.12.13.14" },
                       AnswerCase { "ThirtyThreeCharactersAreRefused", R"({"version": "1.2.3.4.5.6.7.8.9.10.11.12.13.145"})", "" }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

TEST (UpdateSite, FirstAddressDropsTrailingSlashesAndTheRest)
{
    // Addresses are separated by semicolons. The first is trimmed before its slashes are cut,
    // otherwise the space after the slash would shield it.
    EXPECT_EQ (updatecheck::firstAddress (" https://a.example/ ; https://b.example"), "https://a.example");
    EXPECT_EQ (updatecheck::firstAddress ("https://a.example///"), "https://a.example");
    EXPECT_EQ (updatecheck::firstAddress ("https://only.example"), "https://only.example");
    // The built-in site is asked over https.
    EXPECT_TRUE (updatecheck::siteUrl().startsWith ("https://"));
    // Callers append paths such as "/whatsnew" directly, so a slash left here would be doubled.
    EXPECT_FALSE (updatecheck::siteUrl().endsWithChar ('/'));
}

TEST (UpdateFetch, GoodAnswerFromTheLoopbackServer)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    // The fields are the status, the body, extra header lines and whether the request is left
    // hanging.
    server.answer ("/version.json", { 200, R"({"version": " 1.5.0 ", "notes": "x"})", "", false });
    // The added slash must be dropped before the path is joined on, or the server would record
    // "//version.json".
    EXPECT_EQ (updatecheck::fetchVersion (server.base() + "/"), "1.5.0");
    EXPECT_EQ (server.requests(), std::vector<std::string> { "/version.json" });
}

TEST (UpdateFetch, SecondAddressIsAskedOnlyWhenTheFirstFails)
{
    LoopbackHttpServer first, second;
    ASSERT_TRUE (first.isListening() && second.isListening());
    // The second server has a good answer from the start, so only the request counts tell whether
    // it was asked.
    second.answer ("/version.json", { 200, R"({"version": "2.0"})", "", false });

    // First fails (not JSON): the second is asked.
    first.answer ("/version.json", { 200, "<html>oops</html>", "", false });
    EXPECT_EQ (updatecheck::fetchVersion (first.base() + "/;" + second.base()), "2.0");
    EXPECT_EQ (first.requests().size(), 1u);
    EXPECT_EQ (second.requests().size(), 1u);

    // First answers: the second is left alone.
    first.answer ("/version.json", { 200, R"({"version": "1.9"})", "", false });
    // Counts add up over the whole test: the second server still stands at 1 from the first half,
    // which proves it was not asked again.
    EXPECT_EQ (updatecheck::fetchVersion (first.base() + "/;" + second.base()), "1.9");
    EXPECT_EQ (second.requests().size(), 1u);
}

TEST (UpdateFetch, RedirectIsFollowed)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    // The extra header text brings its own line end. The target is a bare path, so it has to be
    // resolved against the server that sent it.
    server.answer ("/version.json", { 302, "", "Location: /moved/version.json\r\n", false });
    server.answer ("/moved/version.json", { 200, R"({"version": "1.6"})", "", false });
    EXPECT_EQ (updatecheck::fetchVersion (server.base()), "1.6");
    EXPECT_EQ (server.requests(), (std::vector<std::string> { "/version.json", "/moved/version.json" }));
}

// The body is a std::string because one row builds its text at run time, and a plain pointer into
// that temporary would dangle.
struct BadServerCase
{
    const char* name;
    int status;
    std::string body;
};

void PrintTo (const BadServerCase& c, std::ostream* os) { *os << c.name; }

class UpdateFetchRefuses : public ::testing::TestWithParam<BadServerCase>
{
};

TEST_P (UpdateFetchRefuses, AndLeavesNoVersion)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.answer ("/version.json", { GetParam().status, GetParam().body, "", false });
    EXPECT_EQ (updatecheck::fetchVersion (server.base()), "");
    // Exactly one request shows that the server was really asked and that a refused answer is not
    // tried again.
    EXPECT_EQ (server.requests().size(), 1u);
}

// The 404 row carries a perfectly valid version, so only the status can refuse it. The oversized
// row puts its version first, so a reader that searched the cut-off text would still find 1.7.
INSTANTIATE_TEST_SUITE_P (
    Answers, UpdateFetchRefuses,
    ::testing::Values (BadServerCase { "Malformed", 200, "{\"version\": \"1.4" },
                       BadServerCase { "Beta", 200, R"({"version": "1.4.0-beta"})" },
                       BadServerCase { "NotFoundPageWithAVersion", 404, R"({"version": "9.9"})" },
                       // Valid JSON, but longer than the 64 KB the check reads.
                       BadServerCase { "Oversized", 200, R"({"version": "1.7", "pad": ")" + std::string (70000, 'x') + "\"}" }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

TEST (UpdateFetch, NoServerAndOtherSchemesGiveNothing)
{
    // A port that nobody listens on: bind one, then close it.
    int freePort = 0;
    {
        // Port 0 lets the system pick a free port. The socket closes at the end of this block, so
        // the later connection finds no listener.
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        freePort = probe.getBoundPort();
    }
    EXPECT_EQ (updatecheck::fetchVersion ("http://127.0.0.1:" + juce::String (freePort)), "");
    // Three entries, none usable: a file address, a blank one and an ftp one. The list runs out
    // and the result is empty.
    EXPECT_EQ (updatecheck::fetchVersion ("file:///etc; ;ftp://127.0.0.1"), "");
}

TEST (UpdateCheckThread, StoresTheVersionUnderTheLock)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.answer ("/version.json", { 200, R"({"version": "3.1"})", "", false });
    updatecheck::launch (server.base());
    // The thread stores its result at its own pace, so this polls for at most 500 x 10 ms = 5
    // seconds and stops early once a version is there.
    for (int i = 0; i < 500 && updatecheck::readLatestVersion().isEmpty(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (updatecheck::readLatestVersion(), "3.1");
    // Ends the thread while the server is still alive; the server is a local and goes at the end
    // of the test.
    updatecheck::shutdown();
    EXPECT_FALSE (updatecheck::isRunning());
}

// The check must not outlive the code it runs: when the last processor goes, a request that hangs
// is cancelled and the thread joined before the call returns.
TEST (UpdateCheckThread, LastProcessorGoingCancelsAHangingRequest)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.answer ("/version.json", { 200, "", "", true });

    // An earlier test in the same process may have stored a version, so the cancelled check is
    // measured against this value, not against an empty one.
    const auto before = updatecheck::readLatestVersion();
    // Registers the processor whose end triggers the cancelling below. It must be the last one
    // alive for that to happen.
    processlife::processorStarted();
    updatecheck::launch (server.base());
    // Waits until the request has reached the server, so that the cancel meets a thread in the
    // middle of a request and not one that has yet to connect.
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (updatecheck::isRunning());

    processlife::processorEnded();
    EXPECT_FALSE (updatecheck::isRunning());
    EXPECT_EQ (updatecheck::readLatestVersion(), before);
}

TEST (UpdateCheckStart, FakeVersionAnswersWithoutARequestAndOnlyOnce)
{
    // The spaces show that the value from the environment is trimmed like one from the server.
    setenv ("QL_FAKE_UPDATE", "  9.9  ", 1);
    updatecheck::start();
    EXPECT_EQ (updatecheck::readLatestVersion(), "9.9");
    EXPECT_FALSE (updatecheck::isRunning());

    // A second start in the same process is ignored: 7.0 is on offer, yet 9.9 stays.
    setenv ("QL_FAKE_UPDATE", "7.0", 1);
    updatecheck::start();
    EXPECT_EQ (updatecheck::readLatestVersion(), "9.9");
    unsetenv ("QL_FAKE_UPDATE");
}

namespace
{
// The guards are declared before the overlay, so they are built first and destroyed after it.
// Addresses are collected in a list where the program would open a browser.
class UpdateOverlayTest : public ::testing::Test
{
protected:
    UpdateOverlayTest()
    {
        overlay.setSize (1680, 860);
        overlay.openInBrowser = [this] (const juce::URL& url)
        { opened.add (url.toString (true)); };
    }

    // Reads through the reloaded preferences and not the overlay's state, so a tick that was never
    // stored does not count.
    static juce::String storedSkip() { return prefs::reload().getValue ("updateSkipped"); }

    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    look::UpdateOverlay overlay;
    juce::StringArray opened;
};
} // namespace

TEST_F (UpdateOverlayTest, OfferShowsTheNoticeWithTheToggleOff)
{
    // Switched on beforehand so that the offer has to reset it; a toggle that was off by default
    // would prove nothing.
    overlay.skipToggleComponent().setToggleState (true, juce::dontSendNotification);
    overlay.offerVersion ("1.4");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.offeredVersion, "1.4");
    EXPECT_FALSE (overlay.skipToggleComponent().getToggleState());
    EXPECT_TRUE (updatecheck::updateNoticeShown.load());
    // The panel's corner is at (590, 299) for this overlay size, which puts the button at x 616, y
    // 503.
    EXPECT_EQ (overlay.downloadButtonComponent().getBounds(), juce::Rectangle<int> (590 + 26, 299 + 204, 190, 36));
}

TEST_F (UpdateOverlayTest, ClosingWithSkipStoresTheVersionAndWithoutLeavesNothing)
{
    overlay.offerVersion ("1.4");
    // triggerClick only posts the click, so the overlay is still open until the message loop has
    // run.
    overlay.closeButtonComponent().triggerClick();
    testsupport::runMessageLoop (50);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (storedSkip(), "");

    overlay.offerVersion ("1.4");
    overlay.skipToggleComponent().setToggleState (true, juce::dontSendNotification);
    // The point (10, 10) lies outside the panel, and a press there closes the notice as the close
    // button does. The handler is called directly, so no message loop is needed.
    overlay.mouseDown (testsupport::mouseAt (overlay, 10, 10));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (storedSkip(), "1.4");
}

TEST_F (UpdateOverlayTest, DownloadOpensTheSiteAndWhatsNewKeepsTheNoticeOpen)
{
    overlay.offerVersion ("1.4");
    overlay.whatsNewButtonComponent().triggerClick();
    testsupport::runMessageLoop (50);
    EXPECT_TRUE (overlay.isVisible());
    // The download button closes the notice too, so it must also store the skip if the toggle is
    // on.
    overlay.skipToggleComponent().setToggleState (true, juce::dontSendNotification);
    overlay.downloadButtonComponent().triggerClick();
    testsupport::runMessageLoop (50);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (opened, juce::StringArray (updatecheck::siteUrl() + "/whatsnew", updatecheck::siteUrl() + "/#download"));
    EXPECT_EQ (storedSkip(), "1.4");
}

TEST_F (UpdateOverlayTest, PaintsItsPanelInSeveralSkins)
{
    for (int skin : { 0, 1, 8 })
    {
        SCOPED_TRACE (skin);
        // The palette is shared state and has to be set before the overlay is built.
        look::skinPalette (skin);
        i18n::languageOverride = skin == 1 ? i18n::english : i18n::russian;
        // Built in the skin and language it is shown in, under the program's look-and-feel, as the
        // main panel builds it.
        look::TNLookAndFeel lookAndFeel;
        look::UpdateOverlay notice;
        notice.setLookAndFeel (&lookAndFeel);
        notice.offeredVersion = "1.4.0";
        const auto image = testsupport::paintToImage (notice, 1680, 860);
        // A component does not own its look-and-feel, so it is detached before both go out of
        // scope.
        notice.setLookAndFeel (nullptr);
        testsupport::savePng (image, "update-overlay-" + juce::String (testsupport::skinTestName (skin)));
        // Alpha 0x8c is 140 of 255, about 55 percent black. The pixel at (5, 5) shows this dimming
        // alone; the one inside the panel shows the panel colour laid over it.
        const auto dim = juce::Colours::black.withAlpha ((juce::uint8) 0x8c);
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (5, 5), dim));
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (590 + 460, 299 + 150), dim.overlaidWith (look::SkinColours.panel), 4));
        // The logo's yellow square sits at the panel's top left.
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (590 + 30, 299 + 50), juce::Colour (0xfff5c542), 4));
    }
}
} // namespace updatechecktests
