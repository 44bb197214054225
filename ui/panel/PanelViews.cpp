// The main panel's palettes, chain, editors, overlays and first-run tour: how they are built, wired,
// laid out and kept current by the housekeeping timer.

#include "ui/panel/MainPanel.h"

#include "i18n/Translate.h"
#include "processor/MidiFileExport.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/MessageBox.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/panel/EditorScale.h"
#include "ui/panel/PageRow.h"
#include "ui/panel/PanelPlaces.h"
#include "ui/panel/UpdateNotice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace panel
{
namespace
{
// The page card's buttons, in page order: name and hint (Russian source texts).
struct PageText
{
    const char* name;
    const char* hint;
};

constexpr PageText pageTexts[MainPanel::pageCount] = {
    { "Аккорды лада", "клик — послушать · двойной клик или перетаскивание — в цепочку · жёлтая рамка — удачные следующие" },
    { "Круг квинт", "внешнее кольцо — мажоры, внутреннее — параллельные миноры" },
    { "Каденции", "клик — послушать · двойной клик или перетаскивание — в цепочку" },
    { "Вне лада", "жёлтая рамка — ведёт к аккорду после выбранного · «+» — весь мостик" },
    { "Как играть", "ноты цепочки: бас синий, аккорды красные, мелодия зелёная · зелёная линия — сейчас" },
    { "Ноты", "весь период нотами · зелёная линия — где мы сейчас" },
    { "Созвездие", "аккорды вокруг тоники по жанру и настроению: в центре надёжные, по краю смелые · слева темнее, справа светлее" },
};

// The page row, left to right: the chord pages, a gap, then the result pages.
struct PageSlot
{
    int page, width;
};
constexpr PageSlot chordPageRow[] = { { 0, 140 }, { 6, 130 }, { 1, 120 }, { 2, 110 }, { 3, 100 } };
constexpr PageSlot resultPageRow[] = { { 4, 110 }, { 5, 80 } };
constexpr int pageRowGap = 14;
constexpr int pageButtonGap = 4;
constexpr int resultButtonsGap = 8; // between the last tab and the result pages' buttons

// Fixed places of the panel, in logical pixels.
const juce::Rectangle<int> pageViewBounds { 24, 134, 1120, 284 };
const juce::Rectangle<int> chainViewBounds { 20, 516, 1128, 94 };
const juce::Rectangle<int> logoArea { 22, 20, 220, 52 };
constexpr int pageRowY = 97, pageRowHeight = 30;
constexpr int playheadMargin = 7;
constexpr juce::uint32 fullChainRepaintMs = 1001;
constexpr int skipRecheckTicks = 30; // about a second

juce::String dragPartName (int part)
{
    static const char* const names[] = { "аккорды", "бас", "мелодию", "ударные" };
    return i18n::translate (names[juce::jlimit (0, 3, part)]);
}

// A cheap signature of what the palettes show: the chain, the selection, the key and the playing slot.
juce::int64 chainStamp (const theory::Progression& chain, int selected, const theory::KeyInEffect& key, int playing) noexcept
{
    juce::uint64 h = 1469598103934665603ull;
    auto mix = [&h] (juce::int64 v)
    {
        h ^= (juce::uint64) v;
        h *= 1099511628211ull;
    };
    mix (chain.count);
    for (int i = 0; i < chain.count; ++i)
    {
        const auto& s = chain.slots[(size_t) i];
        mix (s.degree);
        mix (s.type);
        mix (s.inversion);
        mix (juce::roundToInt (s.bars * 1000.0));
        mix (s.chromatic ? 1 : 0);
        mix (s.rootSemi);
        mix (s.quality);
        mix (s.bassSemi);
        mix (s.rest ? 1 : 0);
        mix (s.keyTo);
        mix (s.keyMode);
    }
    mix (selected);
    mix (key.key);
    mix (key.mode);
    mix (playing);
    return (juce::int64) (h & 0x7fffffffffffffffull);
}
} // namespace

bool MainPanel::isOnLogo (juce::Point<int> position) noexcept
{
    return logoArea.contains (position);
}

void MainPanel::wireEditors()
{
    modulateView.onEdit = [this] (const std::function<void (theory::Progression&)>& edit)
    { editChain (edit); };
    modulateView.onInserted = [this] (int slot)
    {
        processor.selectedSlot = slot;
        processor.selectedSlotsMask = slot >= 0 && slot < 32 ? (1u << slot) : 0u;
        progressionView.repaint();
    };
    // What an editor saved joins its list once the editor closes: the next tick reads the folder
    // again, even when the name in use has not changed since the list was built.
    styleEditor.onClose = [this]
    { userStylesKey.clear(); };
    rhythmEditor.onClose = [this]
    { userRhythmsKey.clear(); };
    addChildComponent (styleEditor);
    addChildComponent (modulateView);
    progressionView.onModulate = [this] (int slot)
    { modulateView.open (slot, -1, -1); };

    addChildComponent (rhythmEditor);
    barLocks.setTooltip (i18n::translate ("Клик по такту — закрепить его: «Новая мелодия» перепишет только остальные такты. Ещё клик — открепить."));
    addAndMakeVisible (barLocks);
}

void MainPanel::editStyle (bool styleInUse)
{
    styleEditor.open (styleInUse ? processor.userStyles.userStyleGrid() : chords::StyleEditor::newStyleGrid());
}

void MainPanel::editRhythm (bool rhythmInUse)
{
    rhythmEditor.open (rhythmInUse);
}

void MainPanel::wireMidiDrag()
{
    if (standalone)
    {
        midiDrag.captionProvider = []
        { return juce::String::fromUTF8 ("⇩  MIDI"); };
        midiDrag.setTooltip (look::MidiDragButton::applicationTooltip());
    }
    else
    {
        midiDrag.captionProvider = [this]
        {
            if (midiDragPart < 0)
                return i18n::translate ("⇩  Перетащи MIDI на трек");
            return i18n::translate ("⇩  Перетащи MIDI:") + " " + dragPartName (midiDragPart);
        };
        midiDrag.setTooltip (look::MidiDragButton::pluginTooltip());
    }
    midiDrag.fileProvider = [this]
    {
        // A file that could not be written is not dragged; the user is told instead (where it was to
        // go, a private temporary file, would tell him nothing).
        auto file = offline::exportProgressionMidi (processor, false, midiDragPart);
        if (file == juce::File())
            look::showFileFailure (i18n::translate ("Не получилось сохранить MIDI-файл."), {});
        return file;
    };
    midiDrag.onMenu = [this]
    { showMidiDragMenu(); };
}

void MainPanel::showMidiDragMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (i18n::translate ("Что перетаскивать"));
    static const char* const items[] = { "Всё вместе", "Только аккорды", "Только бас", "Только мелодию", "Только ударные" };
    const int itemCount = standalone ? 5 : 4; // the plug-in sends no drums
    for (int id = 1; id <= itemCount; ++id)
        menu.addItem (id, i18n::translate (items[id - 1]), true, midiDragPart == id - 2);
    menu.setLookAndFeel (&midiDrag.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&midiDrag),
                        [safe = juce::WeakReference<MainPanel> (this)] (int result)
                        {
                            if (safe == nullptr || result == 0)
                                return;
                            safe->midiDragPart = result - 2;
                            safe->midiDrag.repaint();
                        });
}

void MainPanel::wireChordViews()
{
    for (int k = 0; k < pageCount; ++k)
    {
        auto& button = pageButtons[(size_t) k];
        button.setButtonText (i18n::translate (pageTexts[k].name));
        button.setTooltip (i18n::translate (pageTexts[k].hint));
        button.getProperties().set (look::buttonProperty::tab, true);
        button.onClick = [this, k]
        { setPage (k); };
        addAndMakeVisible (button);
    }

    for (chords::ChordSourceView* view : { (chords::ChordSourceView*) &paletteView, (chords::ChordSourceView*) &circleView,
                                           (chords::ChordSourceView*) &cadenceView, (chords::ChordSourceView*) &outsideView,
                                           (chords::ChordSourceView*) &exploreView })
    {
        view->onChord = [this] (const theory::Slot& slot)
        { addSlot (slot); };
        addChildComponent (*view);
    }
    cadenceView.updateKeyButtons();
    scoreView.setTooltip (i18n::translate ("Весь период нотами: скрипичный и басовый ключ, над нотами — аккорды. Зелёная линия — где мы сейчас."));
    addChildComponent (scoreView);
    // The key in effect at the selected chord, in the accent, beside the page buttons.
    keyContextLabel.setFont (look::skinFont (13.0f, true));
    keyContextLabel.setColour (juce::Label::textColourId, look::SkinColours.accent);
    keyContextLabel.setTooltip (i18n::translate ("Выбранный аккорд стоит после смены тональности: палитра, клавиатура и мелодия — в этой тональности. Метки ставятся правым кликом по аккорду в цепочке."));
    resultView.setTooltip (i18n::translate ("Ноты цепочки падают на клавиши: бас синий, аккорды красные. Зелёная линия — что звучит сейчас."));
    addChildComponent (resultView);
    keyboardView.setTooltip (i18n::translate ("Горят звучащие ноты, по клавишам можно кликать. Полосы — диапазоны баса, аккордов и мелодии: тяни полосу или край."));
    addAndMakeVisible (keyboardView);

    progressionView.setTooltip (chords::ProgressionView::tooltipText());
    addAndMakeVisible (progressionView);
    addAndMakeVisible (midiDrag);
}

void MainPanel::wireAppearance()
{
    skinButton.setTooltip (i18n::translate ("Оформление: скин и размер окна"));
    skinButton.onClick = [this]
    { openSkinPicker(); };
    addAndMakeVisible (skinButton);

    skinPicker.onSkinChosen = [this] (int index)
    {
        look::saveSkinIndex (index);
        if (onSkin)
            onSkin (index);
    };
    skinPicker.onScaleChosen = [this] (float scale)
    {
        if (onScale)
            onScale (scale);
        // The mark follows the scale the window took, which the fit may have chosen.
        skinPicker.currentScale = processor.uiScale;
    };
    skinPicker.onCustomColour = [this] (int role, juce::Rectangle<int> screenArea)
    {
        if (onEditColour)
            onEditColour (role, screenArea);
    };
    addChildComponent (skinPicker);
}

void MainPanel::openSkinPicker()
{
    skinPicker.currentScale = processor.uiScale;
    skinPicker.largestScale = fitScale ? fitScale() : maximumScale;
    skinPicker.setBounds (getLocalBounds());
    skinPicker.setVisible (true);
    skinPicker.toFront (false);
}

void MainPanel::buildTour()
{
    guide.steps = {
        { "Привет! Это Quellory",
          standalone ? "Собери цепочку аккордов — Quellory сыграет её с басом, ударными и мелодией. Тур займёт полминуты."
                     : "Собери цепочку аккордов — плагин сыграет её с басом, ударными и мелодией. Тур займёт полминуты.",
          {} },
        { "Тональность, лад и стиль", "Тональность и лад решают, какие аккорды подойдут. Стиль — ритм, в котором играют аккорды и бас.",
          [this]
          {
              return juce::Rectangle<int>::leftTopRightBottom (keyBox.getX() - 6, headerArea.getY() + 6,
                                                               styleBox.getRight() + 6, headerArea.getBottom() - 6);
          } },
        { "Аккорды лада", "Клик — послушать, двойной клик или «+» — добавить в цепочку. Жёлтая рамка подсказывает, что хорошо звучит дальше.",
          [this]
          { return pageArea; } },
        { "Цепочка", "Твои аккорды по порядку. Тяни край аккорда, чтобы изменить длину; «⋯» или правый клик — все его настройки.",
          [this]
          { return chainArea; } },
        { "Прогрессии и пресеты",
          standalone ? "Сотни готовых цепочек по настроению и жанрам. А если перетащить в окно аудиофайл, Quellory найдёт в нём аккорды."
                     : "Сотни готовых цепочек по настроению и жанрам. А если перетащить в окно аудиофайл, плагин найдёт в нём аккорды.",
          [this]
          {
              return juce::Rectangle<int>::leftTopRightBottom (presetCaption.getX() - 6, chainArea.getY() + 2,
                                                               saveAsPresetButton.getRight() + 6, chainArea.getY() + 38);
          } },
        { "Звук, ударные, мелодия",
          standalone ? "Инструменты, барабанщик и мелодия, которую сочиняет Quellory. Клик по заголовку блока сворачивает его."
                     : "Инструменты, барабанщик и мелодия, которую плагин сочиняет сам. Клик по заголовку блока сворачивает его.",
          [this]
          {
              if (soundArea.isEmpty())
                  return melodyArea;
              if (melodyArea.isEmpty())
                  return soundArea;
              return soundArea.getUnion (melodyArea);
          } },
        { "Игра с клавиатуры",
          standalone ? "Играй на MIDI-клавиатуре или на клавишах компьютера — ноты не выйдут из тональности."
                     : "Играй на MIDI-клавиатуре — ноты не выйдут из тональности. Чтобы записать партии в DAW, включи «Записывать аккорды» или перетащи кнопку «MIDI» на дорожку.",
          [this]
          { return keyboardArea; } },
        { "Расширенный режим", "Остальные настройки: круг квинт, каденции, свинг, размер такта. Кнопка «?» — справка и этот тур.",
          [this]
          { return advancedToggle.getBounds(); } },
        { "Нажми «Играть»", "Цепочка уже собрана — послушай её и меняй под себя. Удачи!",
          [this]
          { return playButton.getBounds(); } },
    };
    addChildComponent (guide);
}

void MainPanel::postFirstRunTour()
{
    if (prefs::reload().getBoolValue ("guideSeen", false))
        return;
    // Due from now, not from when it shows: the first timer tick, still inside the constructor, would
    // otherwise find no layer open and open the update notice under the tour.
    dueTour = DueTour::posted;
    juce::MessageManager::callAsync ([safe = juce::WeakReference<MainPanel> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->startDueTour(); });
}

void MainPanel::startDueTour()
{
    if (dueTour == DueTour::none)
        return;
    if (prefs::reload().getBoolValue ("guideSeen", false))
    {
        dueTour = DueTour::none;
        return;
    }
    // One layer at a time: the housekeeping timer tries again once the open one has closed.
    if (layerOpen())
    {
        dueTour = DueTour::waiting;
        return;
    }
    startTour();
}

void MainPanel::startTour()
{
    dueTour = DueTour::none;
    setPage (0);
    guide.currentStep = 0;
    guide.setBounds (getLocalBounds());
    guide.setVisible (true);
    guide.toFront (true);
    guide.layoutStep();
}

void MainPanel::setPage (int page)
{
    processor.page = juce::jlimit (0, pageCount - 1, page);
    const int shown = processor.page;
    for (int k = 0; k < pageCount; ++k)
        pageButtons[(size_t) k].setToggleState (k == shown, juce::dontSendNotification);

    paletteView.setVisible (shown == 0);
    circleView.setVisible (shown == 1);
    cadenceView.setVisible (shown == 2);
    outsideView.setVisible (shown == 3);
    exploreView.setVisible (shown == 6);
    scoreView.setVisible (shown == 5);
    resultView.setVisible (shown == 4);
    viewModeButton.setVisible (shown == 4);
    saveScoreButton.setVisible (shown == 5);
    scoreModeButton.setVisible (shown == 5);
    // The key hint belongs to the chord pages, and only while it has something to say.
    keyContextLabel.setVisible (shown != 4 && shown != 5 && keyContextLabel.getText().isNotEmpty());
    repaint();
}

std::array<juce::Component*, 8> MainPanel::overlays() noexcept
{
    return { &helpOverlay, &styleEditor, &rhythmEditor, &modulateView, &guide, &aboutOverlay, &updateOverlay, &skinPicker };
}

bool MainPanel::layerOpen() noexcept
{
    const auto layers = overlays();
    return std::any_of (layers.begin(), layers.end(), [] (const juce::Component* layer)
                        { return layer->isVisible(); });
}

void MainPanel::layoutViews()
{
    for (auto* overlay : overlays())
        overlay->setBounds (getLocalBounds());

    // The result pages' buttons at the row's right end; each page shows its own.
    viewModeButton.setBounds (pageArea.getRight() - 182, pageArea.getY() + 9, 170, 26);
    saveScoreButton.setBounds (viewModeButton.getBounds());
    scoreModeButton.setBounds (pageArea.getRight() - 312, pageArea.getY() + 9, 124, 26);

    // The tabs end before the widest of those groups, the score page's, whichever page is shown, so
    // that no page's buttons lie over them and the row stands still when the page changes. A tab is
    // as wide as its slot, or wider where its text needs it in some language and skin; where the
    // row is too short for that, the tabs give way as pageTabWidths says.
    std::vector<PageTab> tabs;
    auto measure = [this, &tabs] (const PageSlot& slot)
    {
        if (pageButtons[(size_t) slot.page].isVisible())
            tabs.push_back ({ slot.width, lookAndFeel.buttonTextWidth (pageButtons[(size_t) slot.page]) });
    };
    for (const auto& slot : chordPageRow)
        measure (slot);
    for (const auto& slot : resultPageRow)
        measure (slot);
    const int rowStart = pageArea.getX() + 10;
    const int gaps = pageRowGap + pageButtonGap * juce::jmax (0, (int) tabs.size() - 1);
    const auto widths = pageTabWidths (tabs, scoreModeButton.getX() - resultButtonsGap - rowStart - gaps);

    int x = rowStart;
    size_t next = 0;
    auto place = [this, &x, &next, &widths] (const PageSlot& slot)
    {
        auto& button = pageButtons[(size_t) slot.page];
        if (!button.isVisible())
        {
            button.setBounds (x, pageRowY, slot.width, pageRowHeight);
            return;
        }
        const int width = widths[next++];
        button.setBounds (x, pageRowY, width, pageRowHeight);
        x += width + pageButtonGap;
    };
    for (const auto& slot : chordPageRow)
        place (slot);
    x += pageRowGap;
    for (const auto& slot : resultPageRow)
        place (slot);
    keyContextLabel.setBounds (x + 8, pageRowY, 230, pageRowHeight);
    pageRowEnd = x;

    for (juce::Component* view : { (juce::Component*) &paletteView, (juce::Component*) &circleView, (juce::Component*) &cadenceView,
                                   (juce::Component*) &outsideView, (juce::Component*) &exploreView, (juce::Component*) &scoreView,
                                   (juce::Component*) &resultView })
        view->setBounds (pageViewBounds);

    progressionView.setBounds (chainViewBounds);
}

void MainPanel::refreshViews()
{
    const auto chain = chords::copyOfChain (processor);
    const auto now = juce::Time::getMillisecondCounter();
    const int playing = chords::soundingSlot (processor);
    const double position = processor.loopBarPosition.load();
    const int selected = processor.selectedSlot;

    // The whole chain at least once a second and whenever the selection moves; in between only the
    // old and new playing slot and the strips around the old and new playhead.
    if (selected != lastSelectedSlot || now - lastFullChainRepaint >= fullChainRepaintMs)
    {
        progressionView.repaint();
        lastFullChainRepaint = now;
    }
    else if (playing != lastPlayingSlot || position != lastPlayPosition)
    {
        const float perBar = progressionView.pixelsPerBar (chain);
        const int viewHeight = progressionView.getHeight();
        for (int slot : { lastPlayingSlot, playing })
            if (slot >= 0 && slot < chain.count)
                progressionView.repaint (progressionView.slotBounds (slot, chain).getSmallestIntegerContainer());
        for (double at : { lastPlayPosition, position })
            if (at >= 0.0)
            {
                const int px = juce::roundToInt (8.0 + at * perBar);
                progressionView.repaint (px - playheadMargin, 0, 2 * playheadMargin, viewHeight);
            }
    }
    lastPlayingSlot = playing;
    lastPlayPosition = position;
    lastSelectedSlot = selected;

    const auto home = chords::homeKey (processor);
    const int current = selected >= 0 && selected < chain.count ? selected : chain.count - 1;
    const auto key = current >= 0 ? chords::keyInEffect (chain, current, home.key, home.mode) : home;
    const auto stamp = chainStamp (chain, selected, home, playing) ^ ((juce::int64) (whiteKeyDegree + 1) << 56);
    if (stamp == lastChainStamp)
        return;
    lastChainStamp = stamp;

    const auto hint = keyContextText (key, home);
    if (keyContextLabel.getText() != hint)
        keyContextLabel.setText (hint, juce::dontSendNotification);
    const int page = processor.page;
    const bool hintShown = (page < 4 || page == 6) && hint.isNotEmpty();
    if (keyContextLabel.isVisible() != hintShown)
    {
        keyContextLabel.setVisible (hintShown);
        // The legend makes room for the hint, or takes the room back.
        repaint (pageArea);
    }

    const auto* currentSlot = current >= 0 ? &chain.slots[(size_t) current] : nullptr;
    const bool currentIsScaleChord = currentSlot != nullptr && !currentSlot->chromatic && !currentSlot->rest;
    const int selectedDegree = currentIsScaleChord ? currentSlot->degree : 0;

    // A chord played on the white keys is the one that sounds; else the playing chord, marked only
    // where it sounds in the key the palettes show.
    int soundingDegree = -1, soundingType = -1;
    if (whiteKeyDegree >= 0)
    {
        soundingDegree = whiteKeyDegree;
        soundingType = 0;
    }
    else if (playing >= 0 && playing < chain.count)
    {
        const auto& slot = chain.slots[(size_t) playing];
        const auto playingKey = chords::keyInEffect (chain, playing, home.key, home.mode);
        if (!slot.chromatic && !slot.rest && playingKey.key == key.key && playingKey.mode == key.mode)
        {
            soundingDegree = slot.degree;
            soundingType = slot.type;
            // A sus chord that leaves the scale is marked on the triad's card.
            for (int row = 0; row < chords::PaletteView::rowCount; ++row)
            {
                bool fits = true;
                if (chords::PaletteView::rowType (row) == slot.type)
                {
                    chords::PaletteView::cellChord (key.key, key.mode, slot.degree, row, fits);
                    if (!fits)
                        soundingType = 0;
                }
            }
        }
    }

    circleView.selectedDegree = selectedDegree;
    circleView.soundingDegree = soundingDegree;
    paletteView.selectedDegree = selectedDegree;
    paletteView.soundingDegree = soundingDegree;
    paletteView.soundingType = soundingType;
    circleView.repaint();
    paletteView.repaint();
    cadenceView.updateKeyButtons();
    outsideView.repaint();
    exploreView.repaint();
    progressionView.repaint();
}
} // namespace panel

namespace panel
{
void MainPanel::offerUpdateNotice()
{
    // The notice waits while another layer holds the user's attention, the tour that is due to open
    // included, and shows once per process.
    if (dueTour != DueTour::none || layerOpen())
        return;
    if (updatecheck::updateNoticeShown.load())
        return;
    const auto version = newerVersion();
    if (version.isEmpty())
        return;
    if (version == skippedNoticeSeen && tickCount % skipRecheckTicks != 0)
        return;
    if (version == skippedUpdateVersion())
    {
        skippedNoticeSeen = version;
        return;
    }
    updateOverlay.setBounds (getLocalBounds());
    updateOverlay.offerVersion (version);
}
} // namespace panel
