/*
 * Holds the manual's content as one constant table, with no logic of its own. The HelpOverlay
 * constructor walks it once, from first to last, and copies one language's title and text of each
 * entry into its own lists. The position of an entry is therefore both its place in the topic list
 * and the index that showTopic takes, and moving an entry changes both. The first entry is the one
 * the overlay starts with. Russian strings are read as UTF-8, so the file has to stay in that
 * encoding.
 */
#include "ui/look/HelpTexts.h"

// The in-window manual, written in Russian and in English. The further languages reach it through
// the English-keyed tables, so an English title or text changed here must be changed there as well.
// One paragraph per line; the overlay puts a blank line between paragraphs.
namespace look
{
// Each entry holds a Russian title and text, then an English title and text. Neighbouring literals
// without a comma join into one string, which is how a text spans several lines; a comma lost
// between two fields would silently merge them and shift the rest. No text ends in a line break,
// as the overlay would double it into empty lines at the end. The array size is fixed by
// helpTopicCount: too many entries do not compile, but too few do, leaving empty ones at the end.
// More entries also make the overlay's rows lower.
const std::array<HelpTopic, helpTopicCount> helpTopics { {
    { "Коротко",
      "Quellory собирает цепочки аккордов и играет их с басом, ударными и мелодией — в DAW или как отдельное приложение.\n"
      "Наведи мышь на любую кнопку или ручку и подожди секунду: всплывёт подсказка, что она делает.",
      "In short",
      "Quellory builds chord progressions and plays them with bass, drums and melody — inside your DAW or as a standalone app.\n"
      "Hover over any button or knob for a second: a tooltip tells you what it does." },

    { "Шапка",
      "Слева направо: тональность, лад и стиль. Тональность и лад решают, какие аккорды покажут палитры; стиль — как играют аккорды и бас (ровные доли, арпеджио, фанк, вальс…).\n"
      "Размер такта: «Авто» берёт его из DAW, в приложении выбери сам — 4/4, 3/4, 6/8 и другие.\n"
      "Логотип открывает окно «О программе». Кнопка с буквами языка (RU, EN…) меняет язык интерфейса, кнопка с процентами — размер окна, кнопка с палитрой — оформление: тринадцать скинов и свои цвета.",
      "Header",
      "From left to right: key, mode and style. Key and mode decide which chords the palettes offer; the style decides how chords and bass play (straight beats, arpeggios, funk, waltz…).\n"
      "Time signature: “Auto” takes it from the DAW; in the app pick it yourself — 4/4, 3/4, 6/8 and others.\n"
      "The logo opens the About box. The button with the language letters (RU, EN…) switches the interface language, the percentage button sets the window size, the palette button opens Appearance: thirteen skins and your own colours." },

    { "Аккорды: палитра, круг квинт, каденции",
      "Палитра показывает аккорды лада: трезвучия, септаккорды или нонаккорды на каждой ступени. Клик по аккорду — послушать, двойной клик или «+» — добавить в конец цепочки (или вместо выделенного аккорда, если включена замена). Аккорд можно перетащить мышью прямо в нужное место цепочки.\n"
      "Жёлтая рамка подсказывает, какие аккорды хорошо звучат после последнего в цепочке.\n"
      "Круг квинт показывает все мажорные и минорные аккорды вокруг тональности: чем ближе к ней, тем естественнее переход. Каденции — готовые обороты, которые приводят к тонике: автентическая, плагальная, прерванная, ii – V и другие. Их тоже можно слушать кликом и добавлять двойным кликом.\n"
      "Внизу то, что играет, видно сразу в двух видах: «Как играть» показывает аппликатуры для фортепиано, гитары, укулеле или бас-гитары, а ноты — партитуру с табулатурой.",
      "Chords: scale chords, circle of fifths, cadences",
      "The palette shows the chords of the mode: triads, 7th or 9th chords on every degree. Click a chord to hear it, double-click it or press “+” to add it to the end of the progression (or in place of the selected chord when replacing is on). You can also drag a chord straight to the spot you want in the progression.\n"
      "A yellow frame hints at the chords that sound good after the last one in the progression.\n"
      "The circle of fifths shows every major and minor chord around the key: the closer to it, the more natural the move. Cadences are ready-made turns that lead home to the tonic: authentic, plagal, deceptive, ii – V and more. Click to hear them, double-click to add them.\n"
      "Below, what is playing shows up twice: “How to play” gives fingerings for piano, guitar, ukulele or bass guitar, and the score shows the notes with tablature." },

    { "Созвездие и аккорды из файла",
      "Созвездие — карта аккордов вокруг тоники. Вправо — светлая сторона (мажорные краски, лидийские и миксолидийские ходы), влево — тёмная (минор, фригийские и заимствованные аккорды). Чем дальше от центра, тем смелее звучит переход. Жанр и настроение сверху подсвечивают аккорды, которые для них типичны. Клик — послушать, двойной клик — добавить.\n"
      "Аккорды из файла: перетащи в окно аудиофайл (WAV, AIFF, MP3, M4A, FLAC, OGG) или MIDI-файл — Quellory найдёт в нём темп, тональность, аккорды и части песни и поставит их в цепочку. Если в песне несколько частей, их можно разложить по секциям A, B, C. Файл можно выбрать и через меню «Файл».\n"
      "Лучше всего получается с записью, где ясно слышна гармония. Если темп услышан вдвое быстрее или медленнее, поправь его кнопками ×2 и ½ в сообщении после разбора.",
      "Constellation and chords from a file",
      "The constellation is a map of chords around the tonic. To the right is the bright side (major colours, Lydian and Mixolydian moves), to the left the dark side (minor, Phrygian and borrowed chords). The further from the centre, the bolder the move. Genre and mood at the top highlight the chords typical for them. Click to hear, double-click to add.\n"
      "Chords from a file: drop an audio file (WAV, AIFF, MP3, M4A, FLAC, OGG) or a MIDI file onto the window — Quellory finds its tempo, key, chords and song parts and puts them into the progression. When the song has several parts, you can spread them over sections A, B, C. You can also pick a file from the File menu.\n"
      "It works best on recordings where the harmony is clearly audible. If the tempo was heard twice too fast or too slow, fix it with the ×2 and ½ buttons in the message after the analysis." },

    { "Кнопки над цепочкой",
      "▶ — играть цепочку по кругу, ещё раз — стоп. «Прогрессии и пресеты» — сотни готовых цепочек по настроению и жанру, а также твои сохранённые пресеты.\n"
      "«Случайная цепочка» сочиняет новую цепочку в текущей тональности. «Очистить» убирает все аккорды. «+ Пауза» вставляет пустой такт.\n"
      "«Играть вместе с DAW» запускает цепочку вместе с транспортом DAW и ставит её по тактам проекта.\n"
      "Кнопку «MIDI» можно перетащить на дорожку DAW или в папку: получится MIDI-файл с аккордами, басом, мелодией и ударными.",
      "Buttons above the progression",
      "▶ — play the progression in a loop, press again to stop. “Progressions & presets” holds hundreds of ready-made progressions by mood and genre, plus your saved presets.\n"
      "“Random progression” writes a new progression in the current key. “Clear” removes all chords. “+ Rest” inserts an empty bar.\n"
      "“Play along with the DAW” starts the progression with the DAW's transport and lines it up with the project's bars.\n"
      "Drag the “MIDI” button onto a DAW track or into a folder: you get a MIDI file with the chords, bass, melody and drums." },

    { "Цепочка",
      "Цепочка — твои аккорды по порядку, до 32 штук. Клик по аккорду выделяет его и даёт послушать; выделенный аккорд заменяется следующим аккордом из палитры.\n"
      "Аккорды можно перетаскивать внутри цепочки, чтобы поменять порядок. Тяни правый край аккорда — он станет длиннее или короче (от доли до нескольких тактов).\n"
      "Рамка с пустого места или Shift/Ctrl-клик выделяют несколько аккордов сразу: их можно двигать, удалять, заменить паузами или растянуть вместе.\n"
      "«⋯» или правый клик открывает все настройки аккорда: тип, обращение, бас (слэш-аккорд), длину, смену тональности с этого места, паузу вместо аккорда. Delete или Backspace удаляет выделенное.",
      "Progression",
      "The progression is your chords in order, up to 32 of them. Clicking a chord selects it and lets you hear it; the selected chord is replaced by the next chord you pick in a palette.\n"
      "Drag chords within the progression to reorder them. Drag a chord's right edge to make it longer or shorter (from one beat to several bars).\n"
      "A frame drawn from an empty spot or Shift/Ctrl-click selects several chords at once: move them, delete them, replace them with rests or stretch them together.\n"
      "“⋯” or right-click opens all of a chord's settings: type, inversion, bass (slash chord), length, a key change from this point, a rest instead of the chord. Delete or Backspace removes the selection." },

    { "Звук",
      "В приложении у каждой партии свой инструмент: аккорды, бас и мелодия играют встроенными сэмплами (рояль, гитары, струнные, духовые) или синтезаторами. В плагине звука нет: Quellory отправляет MIDI, а звучит инструмент на дорожке DAW.\n"
      "Ритм баса задаёт, как играет бас: тоника, тоника с квинтой, октавы, ходы, или «как у аккордов» — тем же инструментом, что и аккорды.\n"
      "Громкость каждой партии — своими ручками. Реверб добавляет зал. Свинг сдвигает слабые доли, как в джазе или хип-хопе. «Живость» немного сбивает время и силу нот, чтобы игра звучала по-человечески, а не по сетке.",
      "Sound",
      "In the app each part has its own instrument: chords, bass and melody play built-in samples (piano, guitars, strings, winds) or synths. The plug-in makes no sound: Quellory sends MIDI, and the instrument on the DAW track does the playing.\n"
      "The bass pattern sets how the bass plays: root, root and fifth, octaves, walks, or “Same as chords” — with the chords' instrument.\n"
      "Each part has its own volume knob. Reverb adds a room. Swing shifts the off-beats, as in jazz or hip-hop. “Humanize” loosens the timing and velocity of the notes a little, so the playing sounds human rather than on the grid." },

    { "Игра с клавиатуры",
      "Играй поверх цепочки на MIDI-клавиатуре — Quellory поправит ноты. «Выкл» оставляет всё как сыграно; «По ладу» подтягивает ноты к ладу; «Только ноты аккорда» — к звукам аккорда, который сейчас звучит. В режимах «Белые клавиши» белые клавиши играют лад или целые аккорды, так что ошибиться нельзя.\n"
      "«Плавное голосоведение» выбирает обращения так, чтобы голоса двигались как можно меньше.\n"
      "Экранную клавиатуру можно нажимать мышью; она же показывает, что звучит.",
      "Playing from the keyboard",
      "Play over the progression on a MIDI keyboard — Quellory corrects the notes. “Off” leaves everything as played; “Snap to scale” pulls notes into the scale; “Chord tones only” pulls them to the chord that is sounding now. In the “White keys” modes the white keys play the scale or whole chords, so you cannot hit a wrong note.\n"
      "“Smooth voice leading” picks inversions so that the voices move as little as possible.\n"
      "You can play the on-screen keyboard with the mouse; it also shows what is sounding." },

    { "Авто-мелодия",
      "Quellory сам сочиняет мелодию под цепочку: она держится нот аккорда на сильных долях и ходит по ладу между ними.\n"
      "Ручки мелодии задают, сколько в ней нот, насколько она скачет, в каком диапазоне живёт и как часто повторяет фразы. Кнопка с кубиком сочиняет новый вариант, если этот не понравился.\n"
      "Мелодию можно выключить или сделать тише. Изменишь цепочку — мелодия перестроится под новые аккорды.",
      "Auto melody",
      "Quellory composes a melody over the progression by itself: it holds on to chord tones on the strong beats and moves through the scale between them.\n"
      "The melody knobs set how many notes it has, how much it leaps, which range it lives in and how often it repeats its phrases. The dice button writes a new version if you don't like this one.\n"
      "You can turn the melody off or make it quieter. Change the progression and the melody rebuilds itself over the new chords." },

    { "Как играть и ноты",
      "«Как играть» показывает, как сыграть то, что звучит: на фортепиано ноты падают на клавиши, для гитары и укулеле — аппликатуры аккордов, для бас-гитары — партия баса табами и на грифе. Текущий аккорд подсвечен.\n"
      "Ноты показывают цепочку партитурой: для фортепиано на двух нотоносцах, для гитары табулатурой или аранжировкой «фингерстайл».\n"
      "«Сохранить ноты» записывает партитуру картинкой (PNG), документом (PDF) или MIDI-файлом для нотного редактора.",
      "How to play and score",
      "“How to play” shows how to play what is sounding: on the piano the notes fall onto the keys, for guitar and ukulele you get chord fingerings, for bass guitar the bass part as tabs and on the fretboard. The current chord is highlighted.\n"
      "The score shows the progression as notation: for piano on two staves, for guitar as tablature or as a “fingerstyle” arrangement.\n"
      "“Save score” writes the score as an image (PNG), a document (PDF) or a MIDI file for a notation editor." },

    { "Отмена, секции, транспонирование, размер",
      "↺ и ↻ отменяют и возвращают изменения (Ctrl+Z, Ctrl+Shift+Z или Ctrl+Y).\n"
      "Секции A, B, C — три цепочки одной песни, например куплет, припев и бридж. У каждой своя тональность и свои настройки; переключение происходит на границе такта.\n"
      "Стрелки транспонирования сдвигают всю цепочку на полтона вверх или вниз.\n"
      "Кнопка с процентами меняет размер окна от 70 % до 120 % или подгоняет его под экран.",
      "Undo, sections, transpose, size",
      "↺ and ↻ undo and redo changes (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y).\n"
      "Sections A, B, C are three progressions of one song, say verse, chorus and bridge. Each has its own key and settings; switching happens at the bar line.\n"
      "The transpose arrows move the whole progression a half step up or down.\n"
      "The percentage button sets the window size from 70% to 120% or fits it to the screen." },

    { "Поиск и избранное",
      "Длинные списки — стили, инструменты, ритмы, прогрессии — открываются с полем поиска: начни печатать, и останутся только подходящие строки. Ищется по словам, в любом порядке.\n"
      "Звёздочка слева от строки добавляет её в избранное: избранное стоит в начале списка и общее для приложения и плагина.",
      "Search and favourites",
      "Long lists — styles, instruments, rhythms, progressions — open with a search field: start typing and only the matching rows stay. Words are matched in any order.\n"
      "The star to the left of a row adds it to your favourites: favourites sit at the top of the list and are shared by the app and the plug-in." },

    { "Ударные",
      "Встроенный барабанщик играет под цепочку. Выбери набор (акустика, драм-машины, электроника) и грув — рисунок ударных под стиль. «Сложность» добавляет сбивки, подклады и заполнения в конце фраз; громкость — своей ручкой.\n"
      "Ноты ударных идут на MIDI-канал 10 по стандарту General MIDI: их можно перетащить на дорожку кнопкой «MIDI» или записать в DAW. В плагине звучит барабанный инструмент на дорожке DAW.",
      "Drums",
      "The built-in drummer plays along with the progression. Pick a kit (acoustic, drum machines, electronic) and a groove — a drum pattern for the style. “Complexity” adds ghost notes, variations and fills at the ends of phrases; the volume has its own knob.\n"
      "Drum notes go to MIDI channel 10, following General MIDI: drag them onto a track with the “MIDI” button or record them in the DAW. In the plug-in, the drum instrument on the DAW track makes the sound." },

    { "Авто-мелодия: ритм и закреплённые такты",
      "«Ритм мелодии» задаёт, как мелодия ложится на доли, — из готовых рисунков или свой, нарисованный в редакторе. «Закрепить такты» оставляет удачные такты мелодии как есть, пока остальное сочиняется заново.",
      "Auto melody: rhythm and kept bars",
      "“Melody rhythm” sets how the melody sits on the beats — a ready-made figure or your own, drawn in the editor. “Keep bars” keeps the bars of the melody you like as they are while the rest is written anew." },

    { "Расположение аккорда",
      "Как звуки аккорда расставлены по высоте. Тесное — рядом, плотно; широкое — раздвинуто (drop 2), звучит просторнее; без квинты — для септ- и нонаккордов; пустые квинты — как пауэр-аккорд.",
      "Chord spread",
      "How the notes of a chord are stacked. Close — together, dense; open — spread out (drop 2), sounds roomier; no fifth — for 7th and 9th chords; power — like a power chord." },

    { "Вкладка «Вне лада»",
      "Аккорды, которых нет в ладу, но которые часто звучат в песнях: заимствованные из одноимённого лада, вторичные доминанты, неаполитанский. Здесь же мосты для модуляции: выбери новую тональность, и Quellory предложит аккорды, которые ведут в неё.",
      "The Outside tab",
      "Chords that are not in the mode but turn up in songs all the time: borrowed from the parallel mode, secondary dominants, the Neapolitan. Here you also find bridges for modulation: pick a new key and Quellory offers chords that lead into it." },

    { "Приложение без DAW",
      "Quellory работает и как отдельное приложение: звук идёт прямо в звуковую карту через JACK или ALSA, а партии играют встроенные инструменты.\n"
      "Меню «Файл»: открыть и сохранить пресет (Ctrl+O, Ctrl+S), сохранить цепочку как MIDI (Ctrl+E), записать исполнение (Ctrl+R), выбрать файл для разбора аккордов, настройки звука и MIDI (Ctrl+,).\n"
      "Темп задаётся в шапке: введи число или тяни мышью. Пробел запускает и останавливает цепочку.\n"
      "Запись: Ctrl+R или кнопка записи пишут всё, что звучит — аккорды, бас, мелодию, ударные и твою игру. Потом запись сохраняется как аудио (WAV, общий микс и по файлу на партию) и как MIDI.\n"
      "Клавиатура компьютера играет как MIDI-клавиатура: ряд A S D F G H J K L — белые клавиши от до, W E T Y U O P — чёрные. Z и X сдвигают октаву вниз и вверх. Ноты поправляются так же, как с MIDI-клавиатуры.\n"
      "MIDI-клавиатуру и выход на внешние MIDI-устройства (у каждой партии свой канал) настраивают в окне «Настройки звука и MIDI». Туда же можно подключить внешний инструмент LV2 или VST3 для аккордов.\n"
      "Нет звука? Пункт «Что со звуком?» в меню «Файл» показывает, какое устройство выбрано, открыто ли оно и доходит ли до него звук.",
      "The app without a DAW",
      "Quellory also works as a standalone app: the sound goes straight to the sound card through JACK or ALSA, and the built-in instruments play the parts.\n"
      "The File menu: open and save a preset (Ctrl+O, Ctrl+S), save the progression as MIDI (Ctrl+E), record a performance (Ctrl+R), choose a file for chord detection, audio and MIDI settings (Ctrl+,).\n"
      "Set the tempo in the header: type a number or drag with the mouse. Space starts and stops the progression.\n"
      "Recording: Ctrl+R or the record button captures everything that sounds — chords, bass, melody, drums and your own playing. Then save the take as audio (WAV, a full mix plus one file per part) and as MIDI.\n"
      "The computer keyboard plays like a MIDI keyboard: the row A S D F G H J K L gives the white keys from C, W E T Y U O P the black ones. Z and X shift the octave down and up. Notes are corrected just as from a MIDI keyboard.\n"
      "Set up the MIDI keyboard and the outputs to external MIDI devices (one channel per part) in the “Audio and MIDI settings” window. There you can also load an external LV2 or VST3 instrument for the chords.\n"
      "No sound? “What's up with the sound?” in the File menu shows which device is chosen, whether it is open and whether the sound reaches it." },

    { "Запись",
      "Чтобы партии Quellory попали в проект, есть два пути.\n"
      "Первый — перетащить кнопку «MIDI» на дорожку: получится готовый клип с цепочкой.\n"
      "Второй — записывать на лету. Включи «Записывать аккорды в DAW», «Записывать бас в DAW» или «Записывать мелодию в DAW»: плагин отправит эти партии на свой выход MIDI, аккорды на канал 15, бас на канал 16, мелодию на канал 14. Поставь на дорожку с плагином запись MIDI (или направь его выход на дорожку с инструментом), нажми запись в DAW — и всё, что играет Quellory, вместе с твоей игрой окажется в клипе. Разные каналы помогают потом разнести партии по отдельным дорожкам.",
      "Recording",
      "There are two ways to get the parts of Quellory into your project.\n"
      "The first is to drag the “MIDI” button onto a track: you get a ready-made clip with the progression.\n"
      "The second is to record on the fly. Turn on “Record chords in the DAW”, “Record bass in the DAW” or “Record melody in DAW”: the plug-in sends those parts to its MIDI output, chords on channel 15, bass on channel 16, melody on channel 14. Arm MIDI recording on the track with the plug-in (or route its output to a track with an instrument), press record in the DAW — and everything Quellory plays, together with your own playing, lands in the clip. The separate channels help you split the parts onto their own tracks later." },
} };
} // namespace look
