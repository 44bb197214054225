/*
 * Turns mouse gestures on a step grid into hit lengths and passes the result on for playback. The
 * grid component holds the working copy of the style and reports its edits through onChange, which
 * the editor binds to commitChanges. Name, length and clear actions end in the same call, so the
 * buttons and the processor are brought up to date in one place. Files are written or removed only
 * on saving and deleting, through the helpers shared with the rhythm editor. In the other
 * direction, the timer reads the loop position from the processor and moves the cursor over the
 * grid.
 */
#include "ui/editors/StyleEditor.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/editors/UserFiles.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <cmath>

namespace chords
{
using i18n::translate;

namespace
{
constexpr int gridRowCount = userstyle::numGridRows;
// Used only for drawing: from this row on the hits change colour, and the row itself gets a bold
// label and a line above it.
constexpr int firstBassRow = 6;

} // namespace

//==============================================================================
StyleGrid::StyleGrid() { setRepaintsOnMouseActivity (false); }

// Row 0 speaks for the whole grid, so the rows must be kept equally long. An unsized grid gives 0.
int StyleGrid::stepCount() const noexcept { return juce::jmax (0, (int) grid.rows[0].size()); }

float StyleGrid::stepWidth() const noexcept
{
    // The divisor is at least 1, so an unsized grid does not divide by zero. A width of 780 with
    // 16 steps gives (780 - 140) / 16 = 40 pixels a step.
    return ((float) getWidth() - labelWidth) / (float) juce::jmax (1, stepCount());
}

int StyleGrid::stepOf (float x) const noexcept
{
    const float w = stepWidth();
    // A component no wider than the labels falls back to step 0. With 40-pixel steps, x = 265
    // gives 125 / 40 = 3.125, so step 3.
    const int s = w > 0.0f ? (int) ((x - labelWidth) / w) : 0;
    // The clamp lets a drag run past either edge and still name an existing column.
    return juce::jlimit (0, juce::jmax (0, stepCount() - 1), s);
}

StyleGrid::Spot StyleGrid::spotAt (juce::Point<float> position) const noexcept
{
    Spot spot;
    const int h = getHeight() < 2 ? 1 : getHeight();
    // Multiplying before the integer division keeps the precision: with 9 rows and a height of
    // 316, y = 250 gives 2250 / 316, so row 7.
    spot.row = juce::jlimit (0, gridRowCount - 1, (int) position.y * gridRowCount / h);
    spot.step = stepOf (position.x);
    const auto& row = grid.rows[(size_t) spot.row];
    // A hit is stored as its length at its first step, so the search walks left to the nearest
    // start and looks no further. A length of 3 at step 4 covers steps 4 to 6: for step 6, 4 + 3 >
    // 6 holds; for step 7 it does not, and hit stays -1. An empty row starts the loop at -1 and
    // skips it.
    for (int i = juce::jmin (spot.step, (int) row.size() - 1); i >= 0; --i)
    {
        const int n = row[(size_t) i];
        if (n > 0)
        {
            if (i + n > spot.step)
                spot.hit = i;
            break;
        }
    }
    return spot;
}

void StyleGrid::changed()
{
    repaint();
    if (onChange)
        onChange();
}

// A press on empty space creates a hit at once, but a press on an existing hit only remembers it.
// Whether that is a click that removes the hit or the start of a drag is known only in mouseUp.
void StyleGrid::mouseDown (const juce::MouseEvent& e)
{
    if (e.position.x < labelWidth || stepCount() == 0)
        return;
    const auto spot = spotAt (e.position);
    dragged = false;
    auto& row = grid.rows[(size_t) spot.row];
    auto& quiet = grid.quiet[(size_t) spot.row];

    if (e.mods.isPopupMenu())
    {
        // Quiet flags count only at the step where a hit starts, so a right click anywhere along a
        // hit toggles the flag at spot.hit.
        if (spot.hit >= 0 && spot.hit < (int) quiet.size())
        {
            quiet[(size_t) spot.hit] = !quiet[(size_t) spot.hit];
            changed();
        }
        // With no pressed row, the drag and release that follow a right click leave the hit alone.
        pressedRow = -1;
        return;
    }

    pressedRow = spot.row;
    createdNew = spot.hit < 0;
    // An existing hit is held by its start, not by the step under the pointer, because drag
    // lengths are counted from there.
    pressedStep = spot.hit >= 0 ? spot.hit : spot.step;
    if (createdNew)
    {
        row[(size_t) spot.step] = 1;
        // Removing a hit clears only its length, so an old quiet flag may still lie here; a new
        // hit has to start loud.
        if (spot.step < (int) quiet.size())
            quiet[(size_t) spot.step] = false;
        changed();
    }
}

void StyleGrid::mouseDrag (const juce::MouseEvent& e)
{
    // Horizontal movement that rounds to zero pixels still counts as a click, so a slight tremble
    // of the hand does not stop mouseUp from removing the hit.
    if (pressedRow < 0 || juce::roundToInt (std::abs (e.position.x - e.mouseDownPosition.x)) == 0)
        return;
    dragged = true;
    auto& row = grid.rows[(size_t) pressedRow];
    const int steps = (int) row.size();
    // A hit may grow up to the next start in its row or to the end of the row; this keeps hits
    // from overlapping.
    int limit = steps;
    for (int i = pressedStep + 1; i < steps; ++i)
        if (row[(size_t) i] > 0)
        {
            limit = i;
            break;
        }
    // The step under the pointer is included, hence the + 1. With a hit at 4, the next one at 8
    // and the pointer on 10, the length is min (7, 4) = 4, which fills steps 4 to 7. Left of the
    // start it stays 1.
    const int d = stepOf (e.position.x) - pressedStep;
    const int length = d < 0 ? 1 : juce::jmin (d + 1, limit - pressedStep);
    // Mouse moves within one step give the same length and must not commit the grid again.
    if (length != row[(size_t) pressedStep])
    {
        row[(size_t) pressedStep] = length;
        changed();
    }
}

void StyleGrid::mouseUp (const juce::MouseEvent&)
{
    // A hit made by this press or stretched by it stays; only a plain click on an older one
    // removes it.
    if (pressedRow >= 0 && !createdNew && !dragged)
    {
        grid.rows[(size_t) pressedRow][(size_t) pressedStep] = 0;
        changed();
    }
    pressedRow = -1;
}

void StyleGrid::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    const int steps = stepCount();
    const float sw = stepWidth();
    const float rh = (float) getHeight() / (float) gridRowCount;
    const float w = (float) getWidth();

    for (int i = 0; i < gridRowCount; ++i)
    {
        const float y0 = (float) i * rh;
        g.setColour (colours.text);
        g.setFont (look::skinFont (12.5f, i == 0 || i == firstBassRow));
        look::drawFittingText (g, translate (userstyle::gridRows[(size_t) i].label), juce::Rectangle<float> (0.0f, y0, 132.0f, rh), juce::Justification::centredLeft);

        for (int j = 0; j < steps; ++j)
        {
            // Bit 2 of the step switches every four steps, so steps 4 to 7 and 12 to 15 are
            // lighter and the beats stand apart.
            g.setColour ((j & 4) != 0 ? colours.card.brighter (0.06f) : colours.card);
            g.fillRect (juce::Rectangle<float> (labelWidth + (float) j * sw + 1.0f, y0 + 3.0f, juce::jmax (0.0f, sw - 2.0f),
                                                juce::jmax (0.0f, rh - 6.0f)));
        }

        if (i == firstBassRow)
        {
            // The cast picks the withAlpha overload that takes 0 to 255 rather than the float one
            // that takes 0 to 1.
            g.setColour (colours.text.withAlpha ((juce::uint8) 0x59));
            g.fillRect (0.0f, std::floor (y0), w, 1.0f);
        }

        const auto& row = grid.rows[(size_t) i];
        const auto& quiet = grid.quiet[(size_t) i];
        const auto base = juce::Colour (i < firstBassRow ? 0xffe5605au : 0xff5b8defu);
        for (int j = 0; j < (int) row.size(); ++j)
        {
            const int n = row[(size_t) j];
            if (n <= 0)
                continue;
            const bool soft = j < (int) quiet.size() && quiet[(size_t) j];
            // The bar spans all steps of the hit less 2 pixels on each side: 3 steps of 40 pixels
            // give 116. The lower bound of 0 covers steps too narrow for the margins.
            const juce::Rectangle<float> hit (labelWidth + (float) j * sw + 2.0f, y0 + 5.0f, juce::jmax (0.0f, (float) n * sw - 4.0f),
                                              juce::jmax (0.0f, rh - 10.0f));
            g.setColour (base.withAlpha ((juce::uint8) (soft ? 0x73 : 0xf2)));
            g.fillRoundedRectangle (hit, 4.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
            g.fillRect (hit.withWidth (juce::jmin (3.0f, hit.getWidth())));
        }
    }

    // A negative playStep means that there is no cursor to show.
    if (playStep >= 0.0)
    {
        g.setColour (colours.accent);
        g.fillRect (juce::Rectangle<float> (labelWidth + (float) playStep * sw - 1.0f, 0.0f, 2.0f, (float) getHeight()));
    }

    // The loop includes k == steps to close the grid on the right. These lines come last so that
    // long hits do not hide the beats.
    for (int k = 0; k <= steps; k += 4)
    {
        g.setColour (k % userstyle::gridStepsPerBar == 0 ? colours.text.withAlpha ((juce::uint8) 0x80) : colours.border);
        g.fillRect (juce::Rectangle<float> (labelWidth + std::floor ((float) k * sw), 0.0f, 1.0f, (float) getHeight()));
    }
}

//==============================================================================
StyleEditor::StyleEditor (TonvexProcessor& p) : EditorCard (p)
{
    addButton (playButton, "▶  Играть", [this]
               { play(); });

    nameField.setFont (look::skinFont (15.0f, false));
    nameField.setTextToShowWhenEmpty (translate ("Название стиля"), look::SkinColours.textDim);
    nameField.onTextChange = [this]
    {
        gridView.grid.name = nameField.getText();
        commitChanges();
    };
    addAndMakeVisible (nameField);

    addButton (oneBarButton, "1 такт", [this]
               { setBars (1); });
    addButton (twoBarsButton, "2 такта", [this]
               { setBars (2); });
    addButton (clearButton, "Очистить", [this]
               { clear(); });
    addButton (saveButton, "Сохранить", [this]
               { save(); });
    addButton (deleteButton, "Удалить", [this]
               { deleteStyle(); });
    addButton (doneButton, "Готово", [this]
               { done(); });

    // Bound before the card can be shown, so no edit of the grid can bypass commitChanges.
    gridView.onChange = [this]
    { commitChanges(); };
    addAndMakeVisible (gridView);
    applySkinColours();
    setVisible (false);
}

StyleEditor::~StyleEditor() = default;

// Also called on each opening, so the name field takes the colours the skin has at that moment.
void StyleEditor::applySkinColours()
{
    const auto& colours = look::SkinColours;
    nameField.setColour (juce::TextEditor::backgroundColourId, colours.card);
    nameField.setColour (juce::TextEditor::textColourId, colours.text);
    nameField.setColour (juce::TextEditor::outlineColourId, colours.border);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, colours.accent);
    nameField.setTextToShowWhenEmpty (translate ("Название стиля"), colours.textDim);
}

userstyle::Grid StyleEditor::newStyleGrid()
{
    userstyle::Grid grid;
    // The rows have no steps until this call, so it must come before the indexed writes below.
    userstyle::resizeGrid (grid, 1);
    for (int s : { 0, 4, 8, 12 })
        grid.rows[0][(size_t) s] = 2;
    for (int s : { 0, 8 })
        grid.rows[8][(size_t) s] = 4;
    return grid;
}

void StyleEditor::open (const userstyle::Grid& grid)
{
    gridView.grid = grid;
    if (gridView.grid.rows[0].empty())
        userstyle::resizeGrid (gridView.grid, 1);
    applySkinColours();
    // Without dontSendNotification the field would report a text change and commit the grid once
    // more before the call below.
    nameField.setText (gridView.grid.name, juce::dontSendNotification);
    commitChanges();
    showCard();
}

void StyleEditor::commitChanges()
{
    // The buttons only mirror the length here; a notification would count as a click and lead back
    // through setBars into this method.
    oneBarButton.setToggleState (gridView.grid.bars == 1, juce::dontSendNotification);
    twoBarsButton.setToggleState (gridView.grid.bars == 2, juce::dontSendNotification);
    // Checked on every commit, and so while a name is being typed: the button follows whether the
    // current name has a file.
    deleteButton.setEnabled (userStyleFile (gridView.grid.name).existsAsFile());
    gridView.repaint();
    processor.setUserStyle (&gridView.grid);
}

void StyleEditor::setBars (int bars)
{
    userstyle::resizeGrid (gridView.grid, bars);
    commitChanges();
}

void StyleEditor::clear()
{
    // Only the lengths go; the name, the bar count and the quiet flags stay. Left-over flags do no
    // harm, since mouseDown resets the flag of a new hit.
    for (auto& row : gridView.grid.rows)
        std::fill (row.begin(), row.end(), 0);
    commitChanges();
}

void StyleEditor::save()
{
    // A blank name is replaced before the file name is formed, so the name inside the file and the
    // file name agree.
    if (gridView.grid.name.trim().isEmpty())
    {
        gridView.grid.name = translate ("Мой стиль");
        nameField.setText (gridView.grid.name, juce::dontSendNotification);
    }

    const auto file = userStyleFile (gridView.grid.name);
    // A missing file, or one that already holds this very name, is written without a question.
    // After a question the grid is serialised when the answer comes, not when the button was
    // pressed.
    if (!fileHoldsAnotherStyle (file, gridView.grid.name))
    {
        writeAndConfirm (file, userstyle::writeGrid (gridView.grid));
        return;
    }

    // Another name gives the same file name: replacing it would lose that style without a word.
    askToReplace (*this, file, [this, file]
                  { writeAndConfirm (file, userstyle::writeGrid (gridView.grid)); });
}

void StyleEditor::deleteStyle()
{
    const auto file = userStyleFile (gridView.grid.name);
    if (!file.existsAsFile())
        return;
    // The processor lets go of the style only once the file is in the Trash; after a cancelled
    // question or a failed move the card and the sound stay as they were.
    askToTrash (*this, translate ("Удалить стиль?"), gridView.grid.name, file, [this]
                {
                    processor.userStyles.clearUserStyle();
                    done(); });
}

void StyleEditor::timerCallback()
{
    if (!followPlayback())
        return;
    const double position = processor.loopBarPosition.load();
    double step = -1.0;
    // The position counts bars and wraps at the length of the style: in a two-bar style with 16
    // steps a bar, 5.25 becomes 1.25 and then step 20. Without a user style in use, step stays at
    // -1 and the cursor disappears.
    if (position >= 0.0 && processor.userStyles.userStyleInUse() != nullptr)
        step = std::fmod (position, (double) juce::jmax (1, (int) gridView.grid.bars)) * userstyle::gridStepsPerBar;
    // Skips the repaint while the cursor stands still.
    if (std::abs (step - gridView.playStep) > 0.001)
    {
        gridView.playStep = step;
        gridView.repaint();
    }
}

void StyleEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    // The card keeps 20 pixels free on each side up to a width of 1120; its height is fixed.
    const int cw = juce::jmin (W - 40, 1120), ch = 440;
    const int x = (W - cw) / 2, y = (H - ch) / 2;
    panelBounds = { x, y, cw, ch };
    playButton.setBounds (x + 170, y + 14, 110, 30);
    nameField.setBounds (x + 288, y + 14, 168, 30);
    oneBarButton.setBounds (x + 466, y + 14, 80, 30);
    twoBarsButton.setBounds (x + 550, y + 14, 84, 30);
    clearButton.setBounds (x + 646, y + 14, 100, 30);
    // The last three buttons are placed from the right edge, so a wider card widens the gap in the
    // middle of the row.
    const int r = x + cw;
    doneButton.setBounds (r - 120, y + 14, 100, 30);
    saveButton.setBounds (r - 258, y + 14, 130, 30);
    deleteButton.setBounds (r - 366, y + 14, 100, 30);
    // Of the 124 pixels taken from the height, 60 lie above the grid for the buttons and 64 below
    // it for the help text.
    gridView.setBounds (x + 20, y + 60, cw - 40, ch - 124);
}

void StyleEditor::paint (juce::Graphics& g)
{
    paintCard (g, translate ("Свой стиль"), 300);
    paintHelp (g,
               translate ("Клик — удар, тяни вправо — длиннее, клик по удару — убрать, правый клик — тише. Сетка — "
                          "шестнадцатые, жирные линии — такты. «▶ Играть» — слушать сразу, пока рисуешь; "
                          "«Сохранить» — стиль появится в списке стилей в разделе User."),
               juce::Rectangle<int> (panelBounds.getX() + 20, panelBounds.getBottom() - 54, panelBounds.getWidth() - 40, 40), 2);
}

} // namespace chords
