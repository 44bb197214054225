/*
 * Builds, draws and shows alert boxes, and words the message for a file that could not be written.
 * Each box comes from createAlertWindow on one shared look object, which also paints it later
 * through drawAlertBox, as the look is set on the box itself. makeMessageBox hands back an owned
 * box not yet on screen; showMessageBox makes it modal and gives up ownership. The file failure
 * text is put together from the headline, the path and what the folder shows at that moment.
 */
#include "ui/look/MessageBox.h"

#include "i18n/Translate.h"
#include "ui/look/Drawing.h"

namespace look
{
namespace
{
constexpr float cornerSize = 4.0f;
constexpr int textColumn = 80; // the framework's text starts this far right in a box with an icon
constexpr int textTop = 30;
constexpr int iconSide = 50;
constexpr int iconLeft = 15, iconTop = 22;
constexpr int sizeOffset = 50; // the framework's own look makes its boxes this much larger
constexpr juce::Point<int> buttonOffset { 25, 40 }; // and moves the buttons by this into the room
constexpr juce::int64 leastRoom = 1 << 20;

MessageBoxLook& messageBoxLook()
{
    // The boxes refer to this look without owning it, so it has to outlive them; hence a static
    // and not a local of the call that makes a box.
    static MessageBoxLook look;
    return look;
}

juce::KeyPress firstLetterKey (const juce::String& text)
{
    // "Save" gives the bare key s. An empty caption gives key code 0, which is not a valid key
    // press.
    return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (text[0]), 0, 0);
}

// What the file system shows about the folder a file was to be written into, or nothing it shows.
juce::String folderReason (const juce::File& file, juce::int64 roomNeeded)
{
    const auto folder = file.getParentDirectory();
    // Checked before write access, because for a path that does not exist the framework's
    // hasWriteAccess answers for the parent folder.
    if (!folder.isDirectory())
        return i18n::translate ("Такой папки нет.");
    if (!folder.hasWriteAccess())
        return i18n::translate ("В эту папку нельзя записывать.");
    // The larger figure counts: a need of 300000 bytes still asks for 1048576, while a need of
    // 5000000 asks for 5000000.
    if (folder.getBytesFreeOnVolume() < juce::jmax (roomNeeded, leastRoom))
        return i18n::translate ("На диске не хватает места.");
    return {};
}
} // namespace

juce::AlertWindow* MessageBoxLook::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                                      const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    auto* box = new juce::AlertWindow (title, message, iconType, associatedComponent);
    // Set before any button is added, since adding one lays out the box with the fonts and sizes
    // of its current look.
    box->setLookAndFeel (this);

    // The framework's buttons, keys and result numbers.
    if (numButtons == 1)
    {
        // Escape and Return both press a lone button, so the result is 0 either way.
        box->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        const auto key1 = firstLetterKey (button1);
        auto key2 = firstLetterKey (button2);
        // With "Save" and "Skip" both letters are s: the first button keeps it and the second gets
        // no letter. In a box of two the second still answers to Escape.
        if (key1 == key2)
            key2 = juce::KeyPress();
        if (numButtons == 2)
        {
            box->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), key1);
            box->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), key2);
        }
        else if (numButtons == 3)
        {
            box->addButton (button1, 1, key1);
            box->addButton (button2, 2, key2);
            box->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    // Must follow the last addButton, as each of those lays out the box again and would undo it. A
    // box of 300 by 150 becomes 350 by 200 about the same centre; moving a button 25 right, half
    // the added width, keeps the row centred, and 40 down leaves 10 of the added height below it.
    box->setBounds (box->getBounds().withSizeKeepingCentre (box->getWidth() + sizeOffset, box->getHeight() + sizeOffset));
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + buttonOffset);
    return box;
}

juce::Typeface::Ptr MessageBoxLook::getTypefaceForFont (const juce::Font& font)
{
    return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (font);
}

juce::Rectangle<int> MessageBoxLook::iconArea (juce::Rectangle<int> box) noexcept
{
    // Keeps the 22-pixel margin above and below: a box 80 high gets an icon of 80 - 44 = 36, one
    // of 94 or more gets the full 50, and one under 44 gets 0, not a negative side.
    const int side = juce::jmax (0, juce::jmin (iconSide, box.getHeight() - 2 * iconTop));
    return { box.getX() + iconLeft, box.getY() + iconTop, side, side };
}

void MessageBoxLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2-pixel stroke is centred on the box's edge, so half of it falls outside. The fill below
    // starts one pixel in and covers nothing of the inner half, which stays as a one-pixel
    // outline.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int textLeft = bounds.getX();
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The framework's icons (a triangle with "!", a circle with "i" or "?", the sign cut out of
        // the shape), smaller and inside the box.
        const auto area = iconArea (bounds).toFloat();
        juce::Path icon;
        char sign = '!';
        juce::Colour colour (0x66ff2a00);
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners (3.0f);
        }
        else
        {
            // Any type other than warning and information, a question included, gets the "?".
            sign = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            icon.addEllipse (area);
        }
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) sign),
                              area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
        // Adds the sign's outline to the shape already in the path; with the even-odd rule set
        // next, the area inside both counts as outside, and the sign shows as a hole.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        // Text beside an icon starts at 1 + 80 = 81, clear of the icon, whose right edge is at
        // most 1 + 15 + 50 = 66.
        textLeft += textColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> text (textLeft, textTop, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, text.toFloat());
}

std::unique_ptr<juce::AlertWindow> makeMessageBox (const juce::MessageBoxOptions& options)
{
    return std::unique_ptr<juce::AlertWindow> (messageBoxLook().createAlertWindow (options.getTitle(), options.getMessage(), options.getButtonText (0),
                                                                                   options.getButtonText (1), options.getButtonText (2), options.getIconType(),
                                                                                   options.getNumButtons(), options.getAssociatedComponent()));
}

void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onClosed)
{
    auto box = makeMessageBox (options);
    // The last argument has the framework delete the box once it is dismissed, so the pointer is
    // released only after this call. An empty onClosed is passed as no callback at all, since
    // calling an empty function would throw.
    box->enterModalState (true, onClosed ? juce::ModalCallbackFunction::create (std::move (onClosed)) : nullptr, true);
    box.release(); // deleted when it closes
}

juce::String fileFailureText (const juce::String& headline, const juce::File& file, juce::int64 roomNeeded)
{
    juce::StringArray lines { headline };
    if (file != juce::File())
    {
        lines.add (file.getFullPathName());
        lines.add (folderReason (file, roomNeeded));
    }
    // A folder that shows no reason gives an empty line, which goes here, leaving headline and
    // path. With a default File only the headline remains.
    lines.removeEmptyStrings();
    return lines.joinIntoString ("\n");
}

void showFileFailure (const juce::String& headline, const juce::File& file, juce::int64 roomNeeded)
{
    showMessage (fileFailureText (headline, file, roomNeeded));
}
} // namespace look
