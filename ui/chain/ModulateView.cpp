/*
 * Draws the overlay card of the key-change planner and turns its clicks into chord auditions or
 * one chain edit. open() must run first: it fixes the source key and slot, collects the target
 * keys and calls buildRoutes(), which fills `routes` for the chosen target. Painting, the row
 * buttons, listening and inserting then read that list by row index, so a rebuild ends listening
 * and lays the rows out again. Auditions go straight to the processor, stepped by the timer, while
 * an insertion goes through `onEdit` and hides the card.
 */
#include "ui/chain/ModulateView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/FittingText.h"

#include <cmath>

namespace chords
{
namespace
{
using i18n::translate;

// The index is the pitch class, and the combo id is index + 1 because a ComboBox keeps id 0 for
// "nothing selected". These are starting texts only: buildRoutes() relabels them for the target
// mode.
constexpr std::array<const char*, 12> tonicItems { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
constexpr std::array<const char*, 3> sectionLetters { "A", "B", "C" };
// Shared by paint() and pickerLabelWidth(), so the measured width belongs to the font that is
// drawn.
constexpr float pickerLabelSize = 13.0f;

// The tonic items relabelled for a mode ("Bb" in the flat keys), ids 1..12 kept.
void relabelTonics (juce::ComboBox& combo, int mode)
{
    for (int t = 0; t < 12; ++t)
        combo.changeItemText (t + 1, juce::String::fromUTF8 (tonicName (t, mode)));
}

// The triad on a degree of a key, as the scale builds it.
theory::Chord degreeTriad (int tonic, int mode, int degree)
{
    // The offsets become absolute pitches by adding the tonic. Degree 1 of G major: 7 + 2 = 9 for
    // the root with third 3 and fifth 7, which is A C E. The sum is wrapped because it can pass
    // 11.
    const auto triad = scaleTriad (mode, degree);
    theory::Chord chord;
    chord.root = theory::pitchClass (tonic + triad.rootOffset);
    chord.count = 3;
    chord.intervals[1] = triad.third;
    chord.intervals[2] = triad.fifth;
    chord.quality = -1;
    chord.bass = -1;
    return chord;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Colour colour, float size, bool bold,
               juce::Justification justification = juce::Justification::centredLeft)
{
    g.setColour (colour);
    g.setFont (look::skinFont (size, bold));
    look::drawFittingText (g, text, box, justification);
}
} // namespace

ModulateView::ModulateView (TonvexProcessor& p) : processor (p)
{
    for (auto& b : targetButtons)
    {
        // The lit state shows which target is chosen and is set in buildRoutes(), so a click must
        // not flip it by itself.
        b.setClickingTogglesState (false);
        addChildComponent (b);
    }

    for (int t = 0; t < 12; ++t)
        tonicCombo.addItem (tonicItems[(size_t) t], t + 1);
    // Picking a tonic keeps the current mode, and the mode box below keeps the current tonic.
    // buildRoutes() sets both boxes without notification, so these handlers don't call it in a
    // circle.
    tonicCombo.onChange = [this]
    {
        if (tonicCombo.getSelectedId() > 0)
            buildRoutes (tonicCombo.getSelectedId() - 1, toMode);
    };
    addAndMakeVisible (tonicCombo);

    for (int m = 0; m < theory::numModes; ++m)
        modeCombo.addItem (translate (theory::modeTable[(size_t) m].name), m + 1);
    modeCombo.onChange = [this]
    {
        if (modeCombo.getSelectedId() > 0)
            buildRoutes (toTonic, modeCombo.getSelectedId() - 1);
    };
    addAndMakeVisible (modeCombo);

    for (int i = 0; i < maxRouteRows; ++i)
    {
        auto& l = listenButtons[(size_t) i];
        l.setButtonText (juce::String::fromUTF8 ("▶"));
        l.setTooltip (translate ("Послушать: аккорды по очереди"));
        // The handler holds the row number, not the route. The route is looked up at the click, so
        // new routes need no new handlers.
        l.onClick = [this, i]
        { listen (i); };
        addChildComponent (l);

        auto& b = insertButtons[(size_t) i];
        b.setButtonText (translate ("Вставить"));
        b.setClickingTogglesState (false);
        // The button stays in the "on" state for good so that the "on" text colour set below
        // applies to it.
        b.setToggleState (true, juce::dontSendNotification);
        b.setColour (juce::TextButton::textColourOnId, look::SkinColours.onAccent);
        b.getProperties().set (look::buttonProperty::solid, true);
        b.onClick = [this, i]
        { insert (i); };
        addChildComponent (b);
    }

    halfBarToggle.setButtonText (translate ("По полтакта"));
    halfBarToggle.setTooltip (translate ("Каждый аккорд перехода — полтакта (иначе по такту)"));
    addAndMakeVisible (halfBarToggle);

    carryToggle.setButtonText (translate ("Аккорды после — тоже в новую тональность"));
    carryToggle.setTooltip (translate ("Выключено: аккорды, что стоят после вставки, звучат как раньше. Включено: они "
                                       "переезжают в новую тональность (как подъём)."));
    addAndMakeVisible (carryToggle);

    closeButton.setButtonText (translate ("Закрыть"));
    closeButton.onClick = [this]
    { close(); };
    addAndMakeVisible (closeButton);

    setWantsKeyboardFocus (true);
    setVisible (false);
}

// Ends the callbacks before the routes and buttons they use are destroyed.
ModulateView::~ModulateView() { stopTimer(); }

void ModulateView::open (int slot, int tonic, int mode)
{
    const auto chain = copyOfChain (processor);
    // A slot past the end falls on the last chord: slot 9 in a chain of 4 becomes 3. An empty
    // chain gives -1, which later means "insert at the start".
    afterSlot = chain.count <= 0 ? -1 : juce::jlimit (0, chain.count - 1, slot);

    const auto home = homeKey (processor);
    const auto from = keyInEffect (chain, afterSlot, home.key, home.mode);
    fromTonic = from.key;
    fromMode = from.mode;

    // The audition of a chromatic slot is resolved in the key at the selected slot, so selecting
    // the source slot makes the route chords sound in the source key.
    processor.selectedSlot = afterSlot;
    // One bit for the source slot, so slot 3 gives 8. The -1 case is split off first because a
    // shift by a negative count is undefined.
    processor.selectedSlotsMask = afterSlot < 0 ? 0u : (juce::uint32) 1 << (afterSlot % 32);

    targets.clear();
    for (const auto& target : usualKeyTargets (fromTonic, fromMode))
        targets.push_back ({ translate (target.label), target.tonic, target.mode });

    for (int k = 0; k < (int) sectionLetters.size(); ++k)
    {
        int key = 0, keyMode = 0;
        // The active section is skipped, as is one whose key variantKeyMode() doesn't report;
        // `key` and `keyMode` are used only after it returns true.
        if (k == processor.activeVariant || !processor.variantKeyMode (k, key, keyMode))
            continue;
        if (theory::pitchClass (key) == fromTonic && keyMode == fromMode)
            continue;
        targets.push_back ({ translate ("Как в секции") + " " + sectionLetters[(size_t) k], theory::pitchClass (key),
                             limitedMode (keyMode) });
    }

    // Six usual targets plus at most three sections make nine, the number of buttons. Buttons
    // beyond the list are hidden and lose the handler left from an earlier opening.
    for (int i = 0; i < maxSuggestions; ++i)
    {
        auto& b = targetButtons[(size_t) i];
        const bool shown = i < (int) targets.size();
        b.setVisible (shown);
        if (!shown)
        {
            b.onClick = nullptr;
            continue;
        }
        // A copy, because the handler outlives this call and `targets` is cleared at the next
        // opening; a reference into the vector would dangle.
        const auto suggestion = targets[(size_t) i];
        const auto keyName = keyDisplayName (suggestion.tonic, suggestion.mode);
        b.setButtonText (suggestion.label + "  " + keyName);
        b.getProperties().set (look::buttonProperty::namePart, keyName);
        b.onClick = [this, suggestion]
        { buildRoutes (suggestion.tonic, suggestion.mode); };
    }

    halfBarToggle.setToggleState (false, juce::dontSendNotification);
    carryToggle.setToggleState (false, juce::dontSendNotification);
    // Carrying matters only when chords follow the slot: in a chain of 4 it is enabled for slots 0
    // to 2 and disabled for 3. The toggle was switched off just above, so a disabled one can't
    // stay on.
    carryToggle.setEnabled (afterSlot >= 0 && afterSlot < chain.count - 1);

    // front() is valid because usualKeyTargets() gives six entries for every mode, and the
    // dominant is its first row.
    if (tonic < 0)
        buildRoutes (targets.front().tonic, targets.front().mode);
    else
        buildRoutes (tonic, mode >= 0 ? mode : fromMode);

    setVisible (true);
    toFront (true);
    // JUCE expects a component to be on screen when it takes the focus, and the parent may still
    // be hidden here.
    if (isShowing())
        grabKeyboardFocus();
    // The card height depends on the number of targets, which has just changed, and buildRoutes()
    // placed the rows on the old card.
    resized();
}

void ModulateView::buildRoutes (int tonic, int mode)
{
    // Both values are brought into range first, since they index the combo ids and the mode table
    // and are compared with the targets below.
    toTonic = theory::pitchClass (tonic);
    toMode = limitedMode (mode);

    relabelTonics (tonicCombo, toMode);
    tonicCombo.setSelectedId (toTonic + 1, juce::dontSendNotification);
    modeCombo.setSelectedId (toMode + 1, juce::dontSendNotification);

    for (int i = 0; i < (int) targets.size() && i < maxSuggestions; ++i)
    {
        const auto& t = targets[(size_t) i];
        // Two buttons can light up together, for example when another section is in the dominant
        // key.
        targetButtons[(size_t) i].setToggleState (t.tonic == toTonic && t.mode == toMode, juce::dontSendNotification);
    }

    // The new routes must be in place before updateLayout() shows a button pair for each.
    // Listening stops because `listenRoute` would now point at a row of a different list.
    routes = modulationRoutes (fromTonic, fromMode, toTonic, toMode);
    stopListening();
    updateLayout();
}

void ModulateView::resized()
{
    const int w = getWidth(), h = getHeight();
    // A second row of target buttons needs 34 px, and everything below it moves down by that much.
    // Before the first opening the list is empty and the card is shorter.
    const int extra = targets.size() > 5 ? 34 : 0;
    const int cw = juce::jmin (w, 1040) - 40;
    const int ch = 550 + extra;
    // Centres the card. A 1200 x 700 view with two target rows gives cw = 1000, ch = 584, cx = 100
    // and cy = 58. The height isn't reduced for a low window, so cy can turn negative.
    const int cx = (w - cw) / 2, cy = (h - ch) / 2;
    card = { cx, cy, cw, ch };

    closeButton.setBounds (cx + cw - 120, cy + 14, 100, 30);
    // Five buttons share the width left after two 20 px margins and four 8 px gaps: (1000 - 72) /
    // 5 = 185.
    const int d = (cw - 72) / 5;
    for (int k = 0; k < 5; ++k)
        targetButtons[(size_t) k].setBounds (cx + 20 + k * (d + 8), cy + 84, d, 30);
    for (int k = 0; k < 4; ++k)
        targetButtons[(size_t) (5 + k)].setBounds (cx + 20 + k * (d + 8), cy + 118, d, 30);

    pickerRowY = cy + extra + 118;
    routesTop = cy + extra + 158;
    // The combo boxes follow their label, which some languages make longer than the usual 100 px.
    const int pickerLeft = cx + 20 + pickerLabelWidth();
    tonicCombo.setBounds (pickerLeft, pickerRowY, 90, 30);
    modeCombo.setBounds (pickerLeft + 98, pickerRowY, 220, 30);
    halfBarToggle.setBounds (cx + 20, cy + ch - 50, 180, 30);
    carryToggle.setBounds (cx + 210, cy + ch - 50, 420, 30);
    // The row buttons are placed from `card` and `routesTop`, so this comes after both are set.
    updateLayout();
}

void ModulateView::updateLayout()
{
    const int count = copyOfChain (processor).count;
    const int rw = card.getWidth() - 40;
    for (int i = 0; i < maxRouteRows; ++i)
    {
        auto& l = listenButtons[(size_t) i];
        auto& b = insertButtons[(size_t) i];
        const bool shown = i < (int) routes.size();
        l.setVisible (shown);
        b.setVisible (shown);
        if (!shown)
            continue;

        // A route that would push the chain past the slot limit can't be inserted: with 30 chords
        // of 32, a two-chord route is enabled and a three-chord one is not. Listening stays
        // possible.
        b.setEnabled (count + (int) routes[(size_t) i].chords.size() <= theory::maxSlots);
        // paint() draws the 40 px row at routesTop + 32 + 42 * i; 5 px more centres the 30 px
        // buttons in it.
        const int y = routesTop + 37 + 42 * i;
        // Before the first resized() the card is empty and rw is -40, so the buttons get zero
        // width instead of a negative one.
        if (rw <= 0)
        {
            l.setBounds (card.getX() + 20, y, 0, 30);
            b.setBounds (card.getX() + 20, y, 0, 30);
            continue;
        }
        const juce::Rectangle<int> band (card.getX() + 20, y, rw, 30);
        // The right-hand 230 px hold both buttons: 44 for listening, a gap of 6 and 180 for
        // inserting.
        const auto buttons = band.withLeft (band.getRight() - juce::jmin (rw, 230));
        l.setBounds (buttons.withWidth (juce::jmin (44, rw)));
        b.setBounds (band.withLeft (band.getRight() - juce::jmin (180, rw)));
    }
    repaint();
}

int ModulateView::pickerLabelWidth() const
{
    constexpr int usualWidth = 100, widest = 260, gap = 8;
    // Rounded up so that a fraction of a pixel doesn't cut the text. A 140.2 px label needs 141 +
    // 8 = 149; a short one still gets 100, and a very long one stops at 260.
    const auto need = (int) std::ceil (look::textWidth (look::skinFont (pickerLabelSize, false), translate ("или любая:"))) + gap;
    return juce::jlimit (usualWidth, widest, need);
}

int ModulateView::nameColumnWidth() const noexcept
{
    // The column takes what is left beside 240 px kept for the buttons, up to 290: rw = 960 gives
    // 290, rw = 400 gives 160, and rw = 200 gives 0.
    const int rw = card.getWidth() - 40;
    return juce::jmax (0, juce::jmin (rw - juce::jmin (rw, 240), 290));
}

juce::String ModulateView::sourceLine() const
{
    auto text = translate ("Из") + " " + keyDisplayName (fromTonic, fromMode) + " (" + translate (theory::modeTable[(size_t) limitedMode (fromMode)].name) + ")";
    const auto chain = copyOfChain (processor);
    const auto home = homeKey (processor);
    // The chain is read afresh here and may have become shorter since open(), so the slot is
    // checked again before its chord is named.
    if (afterSlot >= 0 && afterSlot < chain.count)
        text << juce::String::fromUTF8 ("  ·  ") << translate ("после аккорда") << " "
             << chordLabelInKey (chain, afterSlot, home.key, home.mode);
    return text;
}

juce::String ModulateView::noRoutesText() const
{
    return routes.empty() ? translate ("Это та же тональность — выберите другую.") : juce::String();
}

juce::String ModulateView::chipLabel (int route, int chord) const
{
    if (route < 0 || route >= (int) routes.size() || chord < 0 || chord >= (int) routes[(size_t) route].chords.size())
        return {};
    // A route chord holds only a root and a table row, so the full chord is rebuilt from that row.
    // The row is clamped before it indexes the table.
    const auto& c = routes[(size_t) route].chords[(size_t) chord];
    const int row = juce::jlimit (0, lastQualityRow, (int) c.quality);
    const auto& q = theory::chordQualityTable[(size_t) row];
    theory::Chord built;
    built.root = theory::pitchClass (c.root);
    built.count = q.count;
    built.intervals = q.intervals;
    built.quality = row;
    built.bass = -1;
    return theory::chordSymbol (built, toTonic, toMode);
}

juce::String ModulateView::pivotText (int route) const
{
    if (route < 0 || route >= (int) routes.size() || routes[(size_t) route].pivotFrom < 0)
        return {};
    const auto& r = routes[(size_t) route];
    const auto in = " " + translate ("в") + " ";
    // Both sides name the same three notes, once as a degree of each key. From C to G major the
    // shared A C E is degree 5 of the source and degree 1 of the target, counted from 0.
    return chordDisplayName (degreeTriad (fromTonic, fromMode, r.pivotFrom), r.pivotFrom) + in + keyDisplayName (fromTonic, fromMode) + " = " + chordDisplayName (degreeTriad (toTonic, toMode, r.pivotTo), r.pivotTo) + in + keyDisplayName (toTonic, toMode);
}

void ModulateView::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const int cx = card.getX(), cy = card.getY(), cw = card.getWidth();
    const auto cardArea = card.toFloat();
    g.setColour (colours.panel);
    g.fillRoundedRectangle (cardArea, 14.0f);
    g.setColour (colours.border);
    // Shrunk by one pixel and moved by half, so that the 1 px outline lies on whole pixels inside
    // the card.
    g.drawRoundedRectangle (cardArea.withSize (juce::jmax (0.0f, cardArea.getWidth() - 1.0f), juce::jmax (0.0f, cardArea.getHeight() - 1.0f))
                                .translated (0.5f, 0.5f),
                            14.0f, 1.0f);

    drawText (g, translate ("Модулировать в…"), { cx + 20, cy + 14, 330, 28 }, colours.accent, 20.0f, true);
    drawText (g, sourceLine(), { cx + 360, cy + 14, cw - 490, 28 }, colours.textDim, 13.5f, false);
    drawText (g, translate ("Куда"), { cx + 20, cy + 56, 120, 26 }, colours.text, 14.0f, true);
    drawText (g, translate ("или любая:"), { cx + 20, pickerRowY, pickerLabelWidth(), 30 }, colours.textDim, pickerLabelSize, false);
    drawText (g, translate ("Как перейти") + "  " + juce::String::fromUTF8 ("→ ") + keyDisplayName (toTonic, toMode),
              { cx + 20, routesTop, 400, 26 }, colours.text, 14.0f, true);

    if (routes.empty())
    {
        drawText (g, noRoutesText(), { cx + 20, routesTop + 32, cw - 40, 40 }, colours.textDim, 14.0f, false);
        return;
    }

    const int rw = cw - 40;
    const int nc = nameColumnWidth();
    for (int i = 0; i < maxRouteRows && i < (int) routes.size(); ++i)
    {
        const auto& route = routes[(size_t) i];
        const int rowY = routesTop + 32 + 42 * i;
        g.setColour (i == listenRoute ? colours.cardHover : colours.card);
        g.fillRoundedRectangle (juce::Rectangle<int> (cx + 20, rowY, juce::jmax (0, rw), 40).toFloat(), 7.0f);

        drawText (g, translate (route.name), { cx + 32, rowY, juce::jmax (0, nc - 24), 40 }, colours.text, 14.0f, true);

        const bool hasPivot = route.pivotFrom >= 0;
        // A row with a pivot note splits its 40 px: the chords keep the upper 26, and the note
        // takes 17 from offset 23.
        const int chipHeight = hasPivot ? 26 : 40;
        int x = cx + 20 + nc;
        const int last = (int) route.chords.size() - 1;
        for (int j = 0; j <= last; ++j)
        {
            const auto label = chipLabel (i, j);
            const auto font = look::skinFont (15.0f, true);
            const int width = (int) std::ceil (font.getStringWidthFloat (label)) + 6;
            // timerCallback() raises `listenStep` before it repaints, so the sounding chord is one
            // behind it. That test comes first, so the final tonic also turns to the accent colour
            // while it plays.
            const auto colour = (i == listenRoute && j == listenStep - 1) ? colours.accent
                : j == last                                               ? colours.highlight
                                                                          : colours.text;
            drawText (g, label, { x, rowY, width, chipHeight }, colour, 15.0f, true);
            x += width;
            if (j < last)
            {
                drawText (g, juce::String::fromUTF8 ("→"), { x, rowY, 22, chipHeight }, colours.textDim, 13.0f, false,
                          juce::Justification::centred);
                x += 22;
            }
        }

        if (hasPivot)
            drawText (g, pivotText (i), { cx + 20 + nc, rowY + 23, rw - juce::jmin (rw, 240) - nc, 17 }, colours.textDim, 11.5f, false);
    }
}

void ModulateView::listen (int i)
{
    if (i < 0 || i >= (int) routes.size())
        return;
    listenRoute = i;
    listenStep = 0;
    // Called directly so that the first chord sounds at once instead of after one timer period. A
    // click during another audition simply starts over with the new row.
    timerCallback();
    startTimer (listenPeriodMs);
}

void ModulateView::timerCallback()
{
    // One chord per tick. A three-chord route plays at 0, 700 and 1400 ms; the tick at 2100 ms
    // finds no chord left, stops the timer and clears the highlight.
    if (listenRoute >= 0 && listenRoute < (int) routes.size() && listenStep < (int) routes[(size_t) listenRoute].chords.size())
    {
        const auto c = routes[(size_t) listenRoute].chords[(size_t) listenStep];
        ++listenStep;
        theory::Slot slot;
        slot.chromatic = true;
        // The slot stores its root relative to the source key, while the route holds absolute
        // pitches: D (2) heard from G (7) is -5, wrapped to 7.
        slot.rootSemi = theory::pitchClass (c.root - fromTonic);
        slot.quality = c.quality;
        slot.degree = 0;
        slot.type = 0;
        slot.inversion = 0;
        slot.bars = 1.0;
        slot.bassSemi = -1;
        slot.rest = false;
        slot.keyTo = -1;
        processor.pushAudition (slot);
        repaint();
        return;
    }
    stopTimer();
    listenRoute = -1;
    repaint();
}

void ModulateView::stopListening()
{
    // Doesn't repaint: buildRoutes() does so through updateLayout(), and insert() and close() hide
    // the view.
    stopTimer();
    listenRoute = -1;
}

void ModulateView::insert (int i)
{
    if (i < 0 || i >= (int) routes.size() || !onEdit)
        return;

    RouteInsertion insertion;
    // The edit gets its own copies of the route and the choices, so it doesn't depend on this
    // view's state while it runs.
    insertion.chords = routes[(size_t) i].chords;
    insertion.chordBars = halfBarToggle.getToggleState() ? 0.5 : 1.0;
    insertion.carry = carryToggle.getToggleState();
    const auto home = homeKey (processor);
    insertion.homeKey = home.key;
    insertion.homeMode = home.mode;
    insertion.afterSlot = afterSlot;
    insertion.targetTonic = toTonic;
    insertion.targetMode = toMode;
    // Read now, because `insertion` is moved from in the call below.
    const int chordCount = (int) insertion.chords.size();

    int first = -1;
    // The edit writes to the local `first` by reference, so `onEdit` has to run it before
    // returning. If nothing is inserted, `first` stays -1; the card closes all the same, but
    // `onInserted` is not called.
    onEdit (insertRouteEdit (std::move (insertion), first));

    stopListening();
    setVisible (false);
    // The target tonic is the route's last chord: three chords inserted from slot 4 make it slot
    // 6.
    if (first >= 0 && onInserted)
        onInserted (first + chordCount - 1);
}

void ModulateView::close()
{
    stopListening();
    setVisible (false);
}

void ModulateView::mouseDown (const juce::MouseEvent& e)
{
    // Only a click on the dimmed area around the card closes it; a click on an empty part of the
    // card does nothing.
    if (!card.contains (e.getPosition()))
        close();
}

} // namespace chords
