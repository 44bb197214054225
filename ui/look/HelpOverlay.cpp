/*
 * Shows a list of help topics, painted by hand, beside a read-only text editor and a close button,
 * which are child components. The constructor fills two parallel string lists, titles and texts,
 * and from then on a topic is simply an index into both. A click goes through topicAt to
 * showTopic, which rewrites the editor and repaints so that the highlight follows. Painting and
 * hit testing both take their rows from rowBounds, so what is drawn and what can be clicked agree.
 * The layout is in fixed pixel margins repeated across several methods, so a changed margin has to
 * be changed in each of them.
 */
#include "ui/look/HelpOverlay.h"

#include "i18n/Translate.h"
#include "ui/look/Fonts.h"
#include "ui/look/HelpTexts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

namespace look
{
namespace
{
// Lies 28 pixels inside the panel's left edge at 90. The same 118 is kept free on the right, which
// is why 236 (2 × 118) is taken off the width in resized and paint.
constexpr int listX = 118;
// The 184 in rowHeight is this 114 plus the 70 pixels kept free at the bottom, so the two change
// together.
constexpr int listTop = 114;
// The list covers x from 118 to 387. The separator at 397 and the text view, which starts at 408
// when there is room, depend on this width.
constexpr int listWidth = 270;
} // namespace

// Fills the lists first, then sets up the children, then shows the first topic. The strings are
// chosen once here, so a later change of language does not reach an overlay that already exists.
HelpOverlay::HelpOverlay()
{
    // Russian is taken straight from the table. The other languages, English included, go through
    // the lookup with the English string as key.
    const bool russian = i18n::currentLanguage() == i18n::russian;
    for (const auto& topic : helpTopics)
    {
        // CharPointer_UTF8 is needed because a juce::String built from a plain char pointer
        // expects ASCII, and the Cyrillic would come out garbled. Title and text are added in the
        // same pass, which keeps the two lists equal in length and order.
        titles.add (russian ? juce::String (juce::CharPointer_UTF8 (topic.russianTitle)) : i18n::translateFromEnglish (topic.englishTitle));
        texts.add (russian ? juce::String (juce::CharPointer_UTF8 (topic.russianText)) : i18n::translateFromEnglish (topic.englishText));
    }

    // Multi-line with word wrap. Without multi-line mode the editor would turn the line breaks of
    // the inserted text into spaces.
    textView.setMultiLine (true, true);
    // Read-only stops typing by the user, while showTopic can still insert text from code.
    textView.setReadOnly (true);
    textView.setCaretVisible (false);
    textView.setScrollbarsShown (true);
    // Background and both outlines are transparent, so the panel painted by the overlay shows
    // through and no frame appears, with or without keyboard focus.
    textView.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (textView);

    closeButton.setButtonText (i18n::translate ("Закрыть"));
    // Capturing this is sound because the button is a member and its callback cannot outlive the
    // overlay. Closing only hides the component and does not delete it.
    closeButton.onClick = [this]
    { setVisible (false); };
    addAndMakeVisible (closeButton);

    // Has to come after the loop, since showTopic clamps against the number of titles and reads
    // both lists.
    showTopic (0);
}

// Rebuilds the whole editor content for one topic: the title in bold accent colour, then the body
// in the normal text colour. Both the constructor and a click on a row end up here.
void HelpOverlay::showTopic (int index)
{
    // With 18 topics an index of 25 becomes 17 and −3 becomes 0. The list must not be empty, as
    // the upper limit would then be −1, below the lower one.
    currentTopic = juce::jlimit (0, titles.size() - 1, index);

    // clear() also empties the undo history (a read-only editor has no undo manager to ask).
    textView.clear();
    // Font and text colour apply to what is inserted after they are set, so they come before each
    // insertion. This is how one editor holds a title and a body in different styles, and also why
    // text already inserted keeps its old colours until a topic is shown again.
    textView.setFont (skinFont (18, true));
    textView.setColour (juce::TextEditor::textColourId, SkinColours.accent);
    textView.insertTextAtCaret (titles[currentTopic] + "\n");
    // By the size rule given in Fonts.h, 14.5 is drawn at 14.5 + 1 + 0.2 × 2.5 = 16, while the
    // title's 18 is not enlarged.
    textView.setFont (skinFont (14.5f, false));
    textView.setColour (juce::TextEditor::textColourId, SkinColours.text);
    // The table separates paragraphs with a single line break; doubling it gives the blank line
    // between them.
    textView.insertTextAtCaret (texts[currentTopic].replace ("\n", "\n\n"));
    // Inserting leaves the caret at the end, so a long topic would open scrolled down. Moving the
    // caret to the top brings the beginning into view; false means that nothing gets selected on
    // the way.
    textView.moveCaretToTop (false);
    // The editor redraws itself, but the highlighted row is painted by the overlay and has to move
    // to the new topic.
    repaint();
}

// The visible panel, with 90 pixels left free at the sides and 50 above and below. An overlay of
// 1200 × 700 gives a panel of 1020 × 600 at (90, 50); in a very small one the size stops at 0
// instead of going negative.
juce::Rectangle<int> HelpOverlay::panelBounds() const noexcept
{
    return { 90, 50, juce::jmax (0, getWidth() - 180), juce::jmax (0, getHeight() - 100) };
}

// Divides the height between the list top and the bottom margin evenly among the topics, at most
// 30 pixels each. With 18 topics a height of 700 gives (700 − 184) / 18 = 28, and the limit of 30
// is reached from 724 on. The division rounds down, so the rows never run past the bottom margin,
// though a few pixels may stay empty below the last one.
int HelpOverlay::rowHeight() const noexcept
{
    // Below 185 there is not one pixel left for the list, and an empty list would mean a division
    // by zero. A result of 0 makes every row empty, so topicAt finds none.
    if (getHeight() < 185 || titles.isEmpty())
        return 0;
    return juce::jmin (30, (getHeight() - 184) / titles.size());
}

// Rows follow each other without gaps. At a row height of 28, row 3 starts at 114 + 3 × 28 = 198.
// The index is not checked, so callers pass one that belongs to a topic.
juce::Rectangle<int> HelpOverlay::rowBounds (int index) const noexcept
{
    const int o = rowHeight();
    return { listX, listTop + o * index, listWidth, o };
}

int HelpOverlay::topicAt (juce::Point<int> p) const noexcept
{
    // Both limits are inclusive, hence the − 1: 387 is the last column that belongs to a row.
    if (p.x < listX || p.x > listX + listWidth - 1)
        return -1;
    for (int i = 0; i < titles.size(); ++i)
    {
        const auto row = rowBounds (i);
        // The bottom edge is excluded, so a point on the border of two rows belongs to the lower
        // one only, and a row of height 0 matches nothing.
        if (p.y >= row.getY() && p.y < row.getBottom())
            return i;
    }
    return -1;
}

// Places the close button in the panel's top right corner and the text view below it, both ending
// 118 pixels from the right edge. The text view ends 70 pixels above the bottom, level with the
// space the list may use.
void HelpOverlay::resized()
{
    // 236 is the sum of the two side margins; raising the width to it keeps each w − 236 below
    // from going negative.
    const int w = juce::jmax (getWidth(), 236);
    const int h = getHeight();
    const int buttonWidth = juce::jmin (juce::jmax (0, w - 236), 110);
    // The button gives up height first when space is short: at a height of 160 it gets 20 pixels
    // instead of 34, and at 140 or less none.
    const int buttonHeight = juce::jmin (juce::jmax (0, h - 140), 34);
    closeButton.setBounds (w - 118 - buttonWidth, 70, buttonWidth, buttonHeight);

    // 290 is the list's 270 plus a gap of 20, so the text normally starts at x = 408. In a narrow
    // overlay the list takes all there is and the text view's width falls to 0.
    const int listPart = juce::jmin (w - 236, 290);
    // The gap shrinks only after the button has its full height. At a height of 180 it is 180 −
    // 140 − 34 = 6, and from 184 on it is the full 10.
    const int gap = juce::jmax (0, juce::jmin (h - 140 - buttonHeight, 10));
    textView.setBounds (listX + listPart, 70 + buttonHeight + gap, juce::jmax (0, w - 236 - listPart),
                        juce::jmax (0, h - 140 - buttonHeight - gap));
}

// Paints only the background, heading, topic list and separator. The editor and the button are
// children, which JUCE draws on top afterwards.
void HelpOverlay::paint (juce::Graphics& g)
{
    const auto& c = SkinColours;
    // The dimming layer: 0x99 is 153 of 255, so the window beneath stays visible at 40%. The cast
    // to uint8 picks the overload that counts alpha from 0 to 255 rather than the one taking a
    // float from 0 to 1.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.setColour (c.panel);
    g.fillRoundedRectangle (panelBounds().toFloat(), 14);

    g.setColour (c.text);
    g.setFont (skinFont (22, true));
    drawFittingText (g, i18n::translate ("Как пользоваться Quellory"), juce::Rectangle<int> (listX, 70, juce::jmax (0, getWidth() - 236), 30), juce::Justification::centredLeft);

    const int o = rowHeight();
    for (int i = 0; i < titles.size(); ++i)
    {
        const auto row = rowBounds (i);
        const bool current = i == currentTopic;
        // The chosen row never counts as hovered, so its stronger highlight stays when the mouse
        // is over it.
        const bool hovered = i == hoveredTopic && !current;
        if (current || hovered)
        {
            // About 26% accent colour for the chosen row and 12% for the hovered one.
            g.setColour (c.accent.withAlpha ((juce::uint8) (current ? 0x42 : 0x1f)));
            g.fillRoundedRectangle (row.toFloat(), 6);
        }
        g.setColour (current || hovered ? c.text : c.text.withAlpha ((juce::uint8) 0xc7));
        g.setFont (skinFont (13.5f, current));
        // The text box runs from 128 to 378, 10 pixels inside the row on either side. It uses
        // literal numbers, so it does not follow a change of listX or listWidth.
        drawFittingText (g, titles[i], juce::Rectangle<int> (128, row.getY(), 250, o), juce::Justification::centredLeft, 1, 0.75f);
    }

    g.setColour (c.border);
    // The line starts level with the first row and ends with the text view: at a height of 700 it
    // is 600 − 84 = 516 pixels long, from 114 to 630.
    g.fillRect (397, listTop, 1, juce::jmax (0, getHeight() - 100) - 84);
}

void HelpOverlay::mouseMove (const juce::MouseEvent& e)
{
    const int topic = topicAt (e.getPosition());
    // Mouse moves arrive in quick succession; returning while the row is the same avoids
    // repainting the whole overlay for each of them.
    if (topic == hoveredTopic)
        return;
    hoveredTopic = topic;
    setMouseCursor (topic >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void HelpOverlay::mouseExit (const juce::MouseEvent&)
{
    // JUCE also calls this when the mouse moves from the overlay onto the editor or the button, so
    // the hover highlight goes out there as well.
    hoveredTopic = -1;
    repaint();
}

// A press on a row shows that topic, one elsewhere inside the panel does nothing, and one on the
// dimmed border closes the overlay. Presses on the editor or the button go to those children and
// do not arrive here.
void HelpOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Rows are tested before the panel bounds. In an overlay narrower than 478 pixels the rows
    // reach past the panel's right edge, and a press there still picks a topic instead of closing.
    if (const int topic = topicAt (p); topic >= 0)
    {
        showTopic (topic);
        return;
    }
    // The same area as panelBounds, written with inclusive limits: at a width of 1200 the panel
    // covers x from 90 to 1109, which is getWidth() − 91.
    const bool insidePanel = p.x >= 90 && p.x <= getWidth() - 91 && p.y >= 50 && p.y <= getHeight() - 51;
    if (!insidePanel)
        setVisible (false);
}
} // namespace look
