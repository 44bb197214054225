/*
 * Shows real message boxes and checks their icons and button results, then checks the text that
 * explains a failed file write. The box tests open a box, run the message loop, find the box among
 * the desktop's components and read its pixels or press a button. They expect exactly one box, so
 * TearDown closes what a test leaves open; a leftover would upset the next test's count. The
 * failure-text tests open no window and compare plain strings.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Drawing.h"
#include "ui/look/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace messageboxtests
{
using namespace look;

namespace
{
// The message boxes on the desktop now.
juce::Array<juce::AlertWindow*> shownBoxes()
{
    juce::Array<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            boxes.add (box);
    return boxes;
}

// Dismisses the boxes with result 0. The loop runs afterwards because the framework finishes a
// dismissed modal component asynchronously, through a message.
void closeBoxes()
{
    for (auto* box : shownBoxes())
        box->exitModalState (0);
    testsupport::runMessageLoop (50);
}

// The icons' inks are coloured (teal, orange); the box, its outline, its text and its buttons are
// greys, as is what shows through the sign cut out of the icon.
bool isIconInk (juce::Colour c)
{
    // The spread between the strongest and weakest channel tells colour from grey: (200, 200, 200)
    // gives 0 and is not ink, (255, 150, 0) gives 255 and is. Pale blends at an icon's smoothed
    // edge can fall to 50 or below and are then not counted.
    const int high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const int low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    return high - low > 50;
}

struct IconCase
{
    const char* name;
    juce::MessageBoxIconType icon;
    int buttons;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo (const IconCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxIcon : public ::testing::TestWithParam<IconCase>
{
protected:
    void TearDown() override { closeBoxes(); }
};

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and of the saved pictures' file names.
INSTANTIATE_TEST_SUITE_P (Boxes, MessageBoxIcon,
                          ::testing::Values (IconCase { "AnalysisResult", juce::MessageBoxIconType::InfoIcon, 1 },
                                             IconCase { "Question", juce::MessageBoxIconType::QuestionIcon, 2 },
                                             IconCase { "Warning", juce::MessageBoxIconType::WarningIcon, 1 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (MessageBoxIcon, TheIconLiesWhollyInsideTheBox)
{
    const auto& c = GetParam();
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "a message box needs a display";
    // The summary an analysis of a dropped song ends with is an information box like this one.
    const auto summary = testsupport::utf8 ("Готово: «song.mp3»\nТональность: A минор · 96 BPM · 32 такта\n"
                                            "Цепочка: Am – F – C – G (по 2 такта)\nКуплет и припев разложены по секциям A и B.");
    // The information case goes through showMessage, which takes only the text; the other icons
    // need options and go through showMessageBox. Both paths must end in a box with the expected
    // icon type, which is asserted before any pixel is read.
    if (c.icon == juce::MessageBoxIconType::InfoIcon)
    {
        showMessage (summary);
    }
    else
    {
        auto options = juce::MessageBoxOptions().withIconType (c.icon).withTitle ("Quellory").withMessage (summary).withButton ("OK");
        if (c.buttons > 1)
            options = options.withButton ("Cancel");
        showMessageBox (options);
    }
    testsupport::runMessageLoop (100);
    const auto boxes = shownBoxes();
    // An assertion and not an expectation, because the next line dereferences the first box.
    ASSERT_EQ (boxes.size(), 1);
    auto& box = *boxes[0];
    ASSERT_EQ (box.getAlertType(), c.icon);

    // At scale 1 a picture pixel is one unit of the box's own coordinates, so the limits below are
    // in the box's units.
    const auto picture = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    testsupport::savePng (picture, juce::String ("message-box-") + c.name);
    constexpr int margin = 3; // the outline and the pixel inside it
    int ink = 0, atTheEdge = 0;
    juce::Rectangle<int> inkArea;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (isIconInk (picture.getPixelAt (x, y)))
            {
                ++ink;
                // The first ink pixel starts the area as a 1 by 1 rectangle and later ones stretch
                // it, so it ends as the bounds of the ink found.
                inkArea = inkArea.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inkArea.getUnion ({ x, y, 1, 1 });
                // In a picture 400 wide, columns 0 to 2 and 397 to 399 count as the edge; rows
                // work the same way.
                if (x < margin || y < margin || x >= picture.getWidth() - margin || y >= picture.getHeight() - margin)
                    ++atTheEdge;
            }
    // Without this lower limit a box with no icon would pass the two checks below: no ink touches
    // the edge, and an empty area has its right side at 0.
    EXPECT_GT (ink, 400) << "the icon is drawn";
    EXPECT_EQ (atTheEdge, 0) << "an icon cut off by the box reaches its edge; ink lies at " << inkArea.toString();
    // The right side is exclusive, so the last column with ink may be 78 at most.
    EXPECT_LT (inkArea.getRight(), 80) << "the icon keeps to the column left of the text";
}

// The buttons' results, which the program's questions read (1 is the first of two).
struct ButtonCase
{
    const char* name;
    // Plain texts: the cases live until the process ends, past the framework's count of its objects.
    std::vector<const char*> buttons;
    // Index into the buttons from 0, while the results count from 1 and the last button gives 0:
    // with three buttons, presses 0, 1 and 2 give 1, 2 and 0.
    int pressed;
    int result;
};

void PrintTo (const ButtonCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxButtons : public ::testing::TestWithParam<ButtonCase>
{
protected:
    void TearDown() override { closeBoxes(); }
};

INSTANTIATE_TEST_SUITE_P (Boxes, MessageBoxButtons,
                          ::testing::Values (ButtonCase { "OneButton", { "OK" }, 0, 0 },
                                             ButtonCase { "FirstOfTwo", { "Replace", "Cancel" }, 0, 1 },
                                             ButtonCase { "SecondOfTwo", { "Replace", "Cancel" }, 1, 0 },
                                             ButtonCase { "FirstOfThree", { "Yes", "No", "Cancel" }, 0, 1 },
                                             ButtonCase { "SecondOfThree", { "Yes", "No", "Cancel" }, 1, 2 },
                                             ButtonCase { "ThirdOfThree", { "Yes", "No", "Cancel" }, 2, 0 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (MessageBoxButtons, GiveTheFrameworksResults)
{
    const auto& c = GetParam();
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "a message box needs a display";
    auto options = juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::QuestionIcon).withTitle ("Quellory").withMessage ("?");
    for (const auto& b : c.buttons)
        options = options.withButton (b);
    // No case expects -1, so this value means that the callback has not run yet.
    int result = -1;
    showMessageBox (options, [&result] (int r)
                    { result = r; });
    testsupport::runMessageLoop (50);
    const auto boxes = shownBoxes();
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_EQ (boxes[0]->getNumButtons(), (int) c.buttons.size());
    // The button is found by its text, so the texts within one case have to differ.
    boxes[0]->triggerButtonClick (c.buttons[(size_t) c.pressed]);
    // The result arrives through the message loop, not during the click. If it never comes, the
    // wait times out and the comparison below fails with -1.
    testsupport::runMessageLoopUntil ([&result]
                                      { return result != -1; });
    EXPECT_EQ (result, c.result);
    EXPECT_TRUE (shownBoxes().isEmpty()) << "a pressed button closes the box";
}

// What the folder of a file that could not be written shows, as the user reads it.
struct FailureCase
{
    const char* name;
    // A function, so that the path is built and the folder prepared when the test runs, not when
    // the cases are registered.
    std::function<juce::File (const juce::File& home)> file;
    // In bytes. The full-disk case asks for 1 << 60, one exbibyte, to exceed the free space of an
    // ordinary disk; 0 asks for no room.
    juce::int64 roomNeeded;
    const char* reason; // nullptr: none
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

class FileFailureText : public ::testing::TestWithParam<FailureCase>
{
protected:
    // The expected reason goes through i18n::translate, so the stored language is set before each
    // case and does not depend on what an earlier test left.
    void SetUp() override { i18n::uiLanguage.store (i18n::russian); }
    testsupport::LanguageGuard language;
};

INSTANTIATE_TEST_SUITE_P (
    Folders, FileFailureText,
    ::testing::Values (FailureCase { "AMissingFolder", [] (const juce::File& home)
                                     { return home.getChildFile ("gone/song.mid"); },
                                     0, "Такой папки нет." },
                       FailureCase { "AFolderThatMayNotBeWritten", [] (const juce::File& home)
                                     {
                                         const auto folder = home.getChildFile ("locked");
                                         // The folder has to exist before it is made read-only,
                                         // otherwise this would be the missing-folder case again.
                                         folder.createDirectory();
                                         folder.setReadOnly (true);
                                         return folder.getChildFile ("song.mid"); },
                                     0, "В эту папку нельзя записывать." },
                       FailureCase { "ADiskWithoutTheRoomNeeded", [] (const juce::File& home)
                                     { return home.getChildFile ("take.wav"); },
                                     (juce::int64) 1 << 60, "На диске не хватает места." },
                       FailureCase { "AFolderThatShowsNothingWrong", [] (const juce::File& home)
                                     { return home.getChildFile ("song.mid"); },
                                     0, nullptr }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (FileFailureText, TheHeadlineTheFileAndTheReasonTheFolderShows)
{
    const auto& c = GetParam();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto file = c.file (home);
    // Some accounts, such as root, can write to a read-only folder, and then there is no reason to
    // show. The check comes after c.file(), which creates the folder and takes away the write
    // permission.
    if (juce::String (c.name) == "AFolderThatMayNotBeWritten" && file.getParentDirectory().hasWriteAccess())
        GTEST_SKIP() << "this user may write into any folder";

    const auto headline = testsupport::utf8 ("Не получилось.");
    const auto text = fileFailureText (headline, file, c.roomNeeded);
    // The expected text is the headline, the full path and, if the case has one, the translated
    // reason, each on its own line with no line break at the end. Without a reason it stops after
    // the path.
    auto expected = headline + "\n" + file.getFullPathName();
    if (c.reason != nullptr)
        expected << "\n"
                 << i18n::translate (c.reason);
    EXPECT_EQ (text, expected);
}

TEST (FileFailureText, WithoutAFileOnlyTheHeadline)
{
    const auto headline = testsupport::utf8 ("Не получилось.");
    // An empty file adds neither a path line nor a trailing line break.
    EXPECT_EQ (fileFailureText (headline, {}), headline);
}
} // namespace
} // namespace messageboxtests
