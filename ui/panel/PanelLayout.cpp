// Where the main panel's controls stand, and which of them show. Every place is fixed in logical
// pixels of the 1680-wide panel (the editor scales the whole panel), so the layout depends only on
// the build, advanced mode, the folded cards, the panel's height, the skin's background and the
// visibility of the few controls a row flows around.

#include "ui/panel/MainPanel.h"

#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"
#include "ui/panel/EditorScale.h"
#include "ui/panel/PanelPlaces.h"

#include <cmath>

namespace panel
{
namespace
{
constexpr int columnBottomMargin = 12;
constexpr int drumsCardHeight = 148;
constexpr int notebookBackground = 1; // the notebook keeps its cards at their own heights

// Folded-card bits.
constexpr int soundBit = 1, drumsBit = 2, melodyBit = 4, keyboardBit = 8;

// The two columns of a card, and the height of its rows.
constexpr int leftColumn = 1182, rightColumnX = 1424, columnWidth = 226;
constexpr int comboHeight = 28, sliderHeight = 26;

// One row of a card: a control of the same height in each column, their tops at y.
void placeRow (int y, int height, juce::Component& left, juce::Component& right)
{
    left.setBounds (leftColumn, y, columnWidth, height);
    right.setBounds (rightColumnX, y, columnWidth, height);
}

// Changes a visibility only when it differs, so nothing repaints for nothing.
void showIf (juce::Component& c, bool shown)
{
    if (c.isVisible() != shown)
        c.setVisible (shown);
}

bool switchedOn (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load() > 0.5f;
}
} // namespace

//==============================================================================
// Heights

int MainPanel::panelHeightFor (bool isStandalone, bool isAdvanced, int foldedBits) noexcept
{
    const bool keyboardFolded = (foldedBits & keyboardBit) != 0;
    const int leftBottom = 626 + (keyboardFolded ? foldedCardHeight : 222);
    if (!isStandalone)
        return keyboardFolded ? leftBottom + columnBottomMargin : defaultPanelHeight;

    const int sound = (foldedBits & soundBit) != 0 ? foldedCardHeight : (isAdvanced ? 352 : 252);
    const int drums = (foldedBits & drumsBit) != 0 ? foldedCardHeight : drumsCardHeight;
    const int melody = (foldedBits & melodyBit) != 0 ? foldedCardHeight : (isAdvanced ? 190 : 142);
    const int rightBottom = 90 + sound + cardGap + drums + cardGap + melody;
    return juce::jmax (rightBottom, leftBottom) + columnBottomMargin;
}

MainPanel::RightColumn MainPanel::rightColumnFor (bool isStandalone, bool isAdvanced, int foldedBits, int height, bool fixedHeights) noexcept
{
    // The open cards share the panel's height so that the column ends 12 px above its bottom.
    const bool soundFolded = (foldedBits & soundBit) != 0;
    const bool drumsFolded = isStandalone && (foldedBits & drumsBit) != 0;
    const bool melodyFolded = (foldedBits & melodyBit) != 0;
    const int sound = isStandalone ? (isAdvanced ? 352 : 252) : (isAdvanced ? 214 : 158);
    const int melody = isAdvanced ? 190 : 142;
    const int open = (soundFolded ? 0 : 1) + (isStandalone && !drumsFolded ? 1 : 0) + (melodyFolded ? 0 : 1);

    RightColumn column;
    if (open > 0 && !fixedHeights)
    {
        const int used = (soundFolded ? foldedCardHeight + cardGap : sound + cardGap) + (isStandalone ? (drumsFolded ? foldedCardHeight : drumsCardHeight) : 0) + (melodyFolded ? foldedCardHeight : melody);
        column.extra = juce::jmax (0, height - used - (isStandalone ? 112 : 102)) / open;
    }
    const int extra = column.extra;
    column.sound = { 1166, 90, 500, soundFolded ? foldedCardHeight : sound + extra };
    if (isStandalone)
    {
        column.drums = { 1166, column.sound.getHeight() + 100, 500, drumsFolded ? foldedCardHeight : drumsCardHeight + extra };
        column.melody = { 1166, column.sound.getHeight() + column.drums.getHeight() + 110, 500, melodyFolded ? foldedCardHeight : melody + extra };
    }
    else
    {
        column.melody = { 1166, column.sound.getHeight() + 100, 500, melodyFolded ? foldedCardHeight : melody + extra };
    }
    return column;
}

void MainPanel::applyPanelHeight()
{
    updateViewVisibility();
    panelHeight = panelHeightFor (standalone, advanced, folded);
    if (getHeight() != panelHeight)
        setBounds (getX(), getY(), logicalWidth, panelHeight);
    resized();
    measureTextSurfaces();
    repaint();
    if (onRefit)
        onRefit();
}

//==============================================================================
// Visibility

void MainPanel::updateViewVisibility()
{
    // Advanced mode adds the transposition, the metre, the length buttons and three pages.
    for (juce::Component* c : { (juce::Component*) &semitoneDownButton, (juce::Component*) &semitoneUpButton,
                                (juce::Component*) &timeSigBox, (juce::Component*) &doubleButton, (juce::Component*) &halveButton })
        showIf (*c, advanced);
    for (int k = 0; k < pageCount; ++k)
        showIf (pageButtons[(size_t) k], advanced || !advancedPage (k));
    if (!advanced && advancedPage (processor.page))
        setPage (0);

    showIf (restButton, advanced);

    // The host's transport: the plug-in's sync switch, and its menu where the layout found room.
    showIf (syncToggle, advanced && !standalone);
    showIf (dawSyncButton, advanced && !standalone && dawSyncFits);

    const bool soundOpen = (folded & soundBit) == 0;
    if (standalone)
    {
        for (juce::Component* c : { (juce::Component*) &instrumentButton, (juce::Component*) &chordSoundBox, (juce::Component*) &melodySoundBox,
                                    (juce::Component*) &bassSoundBox, (juce::Component*) &bassStyleBox, (juce::Component*) &chordVolumeSlider,
                                    (juce::Component*) &bassVolumeSlider, (juce::Component*) &melodyVolumeSlider, (juce::Component*) &reverbSlider })
            showIf (*c, soundOpen);
        showIf (hostWindowButton, soundOpen && processor.hostSlot.isLoaded());
    }
    else
    {
        for (juce::Component* c : { (juce::Component*) &bassStyleBox, (juce::Component*) &chordVolumeSlider, (juce::Component*) &bassVolumeSlider })
            showIf (*c, soundOpen);
    }
    for (juce::Component* c : { (juce::Component*) &swingSlider, (juce::Component*) &humanizeSlider, (juce::Component*) &humanizeVelSlider })
        showIf (*c, soundOpen && advanced);

    // The drums switch sits in the card's caption row and stays.
    if (standalone)
    {
        const bool drumsOpen = (folded & drumsBit) == 0;
        for (juce::Component* c : { (juce::Component*) &drumKitBox, (juce::Component*) &drumStyleBox, (juce::Component*) &drumComplexitySlider,
                                    (juce::Component*) &drumVolumeSlider })
            showIf (*c, drumsOpen);
    }

    // The melody switch sits in the card's caption row and stays.
    const bool melodyOpen = (folded & melodyBit) == 0;
    showIf (newMelodyButton, melodyOpen);
    showIf (recordMelodyToggle, advanced && melodyOpen && !standalone && switchedOn (processor.param.autoMelody));
    showIf (melIntensitySlider, melodyOpen);
    showIf (melComplexitySlider, melodyOpen);
    showIf (melRhythmBox, melodyOpen && advanced);
    showIf (barLocks, melodyOpen && advanced);

    const bool keyboardOpen = (folded & keyboardBit) == 0;
    for (juce::Component* c : { (juce::Component*) &melodyModeBox, (juce::Component*) &whiteChordsToggle, (juce::Component*) &whiteChordsAddToggle,
                                (juce::Component*) &keyboardView })
        showIf (*c, keyboardOpen);
    for (juce::Component* c : { (juce::Component*) &voiceLeadToggle, (juce::Component*) &chordsOnToggle, (juce::Component*) &voicingBox,
                                (juce::Component*) &underMelodyToggle })
        showIf (*c, keyboardOpen && advanced);
    showIf (recordChordsToggle, keyboardOpen && !standalone);
    showIf (recordBassToggle, keyboardOpen && !standalone);
}

//==============================================================================
// Places

void MainPanel::resized()
{
    headerArea = { 14, 12, 1652, 68 };
    pageArea = { 14, 90, 1140, 336 };
    chainArea = { 14, 478, 1140, 138 };
    keyboardArea = { 14, 626, 1140, (folded & keyboardBit) != 0 ? foldedCardHeight : 222 };
    const auto column = rightColumnFor (standalone, advanced, folded, panelHeight, look::currentSkin.backgroundStyle == notebookBackground);
    soundArea = column.sound;
    drumsArea = column.drums;
    melodyArea = column.melody;

    layoutHeader();
    layoutViews();
    layoutTransport();
    layoutChainCard();
    layoutKeyboardCard();
    // The controls of an open card move down by half of the height it gained.
    const int half = column.extra / 2;
    layoutSoundCard ((folded & soundBit) != 0 ? 0 : half);
    layoutDrumsCard ((folded & drumsBit) != 0 ? 0 : half);
    layoutMelodyCard ((folded & melodyBit) != 0 ? 0 : half);
}

void MainPanel::layoutHeader()
{
    keyBox.setBounds (358, 44, 64, 28);
    semitoneDownButton.setBounds (426, 44, 30, 28);
    semitoneUpButton.setBounds (458, 44, 30, 28);
    keyLabel.setSize (semitoneUpButton.getRight() - keyBox.getX(), keyLabel.getHeight());
    modeBox.setBounds (500, 44, 190, 28);
    styleBox.setBounds (702, 44, 220, 28);
    timeSigBox.setBounds (934, 44, standalone ? 86 : 130, 28);
    doubleButton.setBounds (timeSigBox.getRight() + 10, 44, 36, 28);
    halveButton.setBounds (timeSigBox.getRight() + 48, 44, 36, 28);
    lengthLabel.setSize (118, lengthLabel.getHeight());

    helpButton.setBounds (headerArea.getRight() - 52, headerArea.getY() + 14, 40, 40);
    settingsButton.setBounds (helpButton.getX() - 48, helpButton.getY(), 40, 40);
    skinButton.setBounds ((standalone ? settingsButton.getX() : helpButton.getX()) - 96, helpButton.getY(), 40, 40);
    // The window-size button fills the gap right of the appearance button, centred on its row.
    sizeButton.setBounds (skinButton.getRight() + 4, skinButton.getY() + 6, 48, 28);
    advancedToggle.setBounds (skinButton.getX() - 218, headerArea.getY() + 21, 196, 26);
    creditLink.setBounds (headerArea.getX() + 69, headerArea.getY() + 36, 180, 18);
    updateLink.setBounds (creditLink.getBounds());
    languageButton.setBounds (headerArea.getX() + 256, headerArea.getY() + 22, 60, 24);
}

void MainPanel::layoutTransport()
{
    if (standalone)
    {
        playButton.setBounds (14, transportY, 104, transportHeight);
        randomButton.setBounds (126, transportY, 150, transportHeight);
        int e = 284;
        if (advanced)
        {
            restButton.setBounds (e, transportY, 90, transportHeight);
            e = 382;
        }
        fileButton.setBounds (e, transportY, 84, transportHeight);
        midiOutButton.setBounds (e + 92, transportY, 140, transportHeight);
        tempoSlider.setBounds (e + 240, transportY, 160, transportHeight);
        recordButton.setBounds (e + 408, transportY, 104, transportHeight);
        clearButton.setBounds (e + 520, transportY, 84, transportHeight);
        midiDrag.setBounds (e + 612, transportY, 542 - e, transportHeight); // always ends at the page card's right edge
        return;
    }

    playButton.setBounds (14, transportY, 130, transportHeight);
    randomButton.setBounds (154, transportY, 160, transportHeight);
    restButton.setBounds (324, transportY, 110, transportHeight);
    // The sync switch is as wide as its text (up to a limit) and its menu arrow follows the text.
    const int textWidth = juce::jmin (149, (int) std::ceil (juce::Font (13.5f).getStringWidthFloat (syncToggle.getButtonText())));
    syncToggle.setBounds (450, transportY, textWidth + 51, transportHeight);
    dawSyncButton.setBounds (textWidth + 501, 440, 26, 24);
    midiDrag.setBounds (924, transportY, 230, transportHeight);
    midiOutButton.setBounds (766, transportY, 150, transportHeight);
    clearButton.setBounds (midiOutButton.getX() - 108, transportY, 100, transportHeight);
    dawSyncFits = dawSyncButton.getRight() <= clearButton.getX() - 4;
    showIf (dawSyncButton, syncToggle.isVisible() && dawSyncFits);
}

void MainPanel::layoutChainCard()
{
    undoButton.setBounds (140, 485, 30, 26);
    redoButton.setBounds (172, 485, 30, 26);
    for (int k = 0; k < (int) sectionButtons.size(); ++k)
        sectionButtons[(size_t) k].setBounds (270 + 30 * k, 485, 28, 26);
    presetStrip = { chainArea.getX() + 352, 481, chainArea.getWidth() - 360, 34 };
    presetCaption = { chainArea.getX() + 364, 484, 210, 28 };
    moodsButton.setBounds (chainArea.getX() + 580, 484, 228, 28);
    prevPresetButton.setBounds (chainArea.getX() + 810, 484, 30, 28);
    nextPresetButton.setBounds (chainArea.getX() + 842, 484, 30, 28);
    saveAsPresetButton.setBounds (presetStrip.getRight() - 102, 484, 96, 28);
    savePresetButton.setBounds (saveAsPresetButton.getX() - 146, 484, 140, 28);
}

void MainPanel::layoutKeyboardCard()
{
    // The places stay when the card folds; the folded card hides these controls.
    melodyModeBox.setBounds (30, 678, 220, 28);
    voiceLeadToggle.setBounds (280, 664, 190, 22);
    chordsOnToggle.setBounds (280, 686, 190, 22);
    voicingBox.setBounds (494, 678, 180, 28);
    underMelodyToggle.setBounds (690, 680, 206, 24);
    keyboardView.setBounds (keyboardArea.getX() + 12, keyboardArea.getY() + 92, keyboardArea.getWidth() - 24, 105);
    if (standalone)
    {
        whiteChordsToggle.setBounds (906, 664, keyboardArea.getRight() - 918, 22);
        whiteChordsAddToggle.setBounds (924, 686, keyboardArea.getRight() - 936, 22);
    }
    else
    {
        // The plug-in moves the white-key switches into the caption row and records in their place.
        whiteChordsToggle.setBounds (keyboardArea.getX() + 260, keyboardArea.getY() + 8, 250, 26);
        whiteChordsAddToggle.setBounds (whiteChordsToggle.getRight() + 8, whiteChordsToggle.getY(), 220, 26);
        recordChordsToggle.setBounds (906, 664, 236, 22);
        recordBassToggle.setBounds (906, 686, 236, 22);
    }
}

void MainPanel::layoutSoundCard (int extra)
{
    const int y0 = soundArea.getY() + extra;
    if (!standalone)
    {
        bassStyleBox.setBounds (leftColumn, y0 + 58, columnWidth, comboHeight);
        chordVolumeSlider.setBounds (rightColumnX, y0 + 58, columnWidth, sliderHeight);
        placeRow (y0 + 114, sliderHeight, bassVolumeSlider, swingSlider);
        placeRow (y0 + 170, sliderHeight, humanizeSlider, humanizeVelSlider);
        return;
    }

    // The instrument's window button appears beside the instrument's name once one is loaded.
    hostWindowButton.setBounds (1576, soundArea.getY() + 8, 74, 24);
    const int right = processor.hostSlot.isLoaded() ? hostWindowButton.getX() - 6 : soundArea.getRight() - 16;
    instrumentButton.setBounds (right - 290, soundArea.getY() + 8, 290, 24);

    placeRow (y0 + 58, comboHeight, chordSoundBox, melodySoundBox);
    placeRow (y0 + 112, comboHeight, bassSoundBox, bassStyleBox);
    placeRow (y0 + 164, sliderHeight, chordVolumeSlider, bassVolumeSlider);
    placeRow (y0 + 214, sliderHeight, melodyVolumeSlider, reverbSlider);
    placeRow (y0 + 264, sliderHeight, swingSlider, humanizeSlider);
    humanizeVelSlider.setBounds (leftColumn, y0 + 314, columnWidth, sliderHeight);
}

void MainPanel::layoutDrumsCard (int extra)
{
    if (!standalone)
        return;
    drumsOnToggle.setBounds (drumsArea.getX() + 150, drumsArea.getY() + 7, 220, 26);
    const int y1 = drumsArea.getY() + extra;
    placeRow (y1 + 58, comboHeight, drumKitBox, drumStyleBox);
    placeRow (y1 + 108, sliderHeight, drumComplexitySlider, drumVolumeSlider);
}

void MainPanel::layoutMelodyCard (int extra)
{
    autoMelodyToggle.setBounds (melodyArea.getX() + 176, melodyArea.getY() + 7, 308, 26);
    const int y2 = melodyArea.getY() + extra;
    if (!advanced)
    {
        placeRow (y2 + 58, sliderHeight, melIntensitySlider, melComplexitySlider);
        newMelodyButton.setBounds (leftColumn, y2 + 98, columnWidth, 30);
        return;
    }
    melRhythmBox.setBounds (leftColumn, y2 + 58, columnWidth, comboHeight);
    newMelodyButton.setBounds (rightColumnX, y2 + 57, columnWidth, 30);
    placeRow (y2 + 108, sliderHeight, melIntensitySlider, melComplexitySlider);
    // The bar locks make room for the recording switch where the plug-in shows it.
    const bool recordShown = !standalone && (folded & melodyBit) == 0 && switchedOn (processor.param.autoMelody);
    barLocks.setBounds (leftColumn, y2 + 148, recordShown ? 252 : 468, 28);
    recordMelodyToggle.setBounds (melodyArea.getRight() - 222, y2 + 150, 206, 24);
}
} // namespace panel
