/*
 * Holds the built-in chord progressions as Roman numeral text and turns them into progression
 * slots. The records lie in one flat table which categoryRows cuts into consecutive runs by count
 * alone, so records and rows must stay in the same order. catalogueTonicAndMode picks a tonic that
 * suits a record's major or minor colour, and parseRomanProgression reads each token as numeral,
 * suffix, optional bass and optional length. Roots are stored relative to the key, and a chord
 * that the mode can build itself also gets a degree and type.
 */
#include "core/Catalogue.h"

#include <array>
#include <cstring>

namespace catalogue
{

// clang-format off
const BuiltinProgression builtinProgressions[numBuiltinProgressions] = {
    // minor  text                                        display name
    // 0 Весёлые · Happy
    { false, "I V vi IV", nullptr },
    { false, "I IV V IV", nullptr },
    { false, "I vi IV V", nullptr },
    { false, "I IV I V", nullptr },
    { false, "I V IV V", nullptr },
    { false, "I ii IV V", nullptr },
    { false, "I iii IV V", nullptr },
    { false, "I IV vi V", nullptr },
    { false, "I IV ii V", nullptr },
    { false, "I V ii IV", nullptr },
    { false, "IV I V V", nullptr },
    { false, "I I6 IV V", nullptr },
    { false, "I II IV I", nullptr },
    { false, "I iii vi IV", nullptr },
    { false, "I V vi iii IV I IV V", nullptr },
    { false, "I V vi IV I V IV V", nullptr },
    { false, "I IV V I vi IV V V", nullptr },
    { false, "I vi ii V I vi IV V", nullptr },
    { false, "I IV I V I IV V I", nullptr },
    { false, "I V vi IV I V vi IV IV V I vi IV V I I", nullptr },
    // 1 Грустные · Sad
    { true,  "i bVI bIII bVII", nullptr },
    { true,  "i iv bVII bIII", nullptr },
    { true,  "i bVII bVI bVII", nullptr },
    { true,  "i iv v i", nullptr },
    { true,  "i bVI iv V", nullptr },
    { false, "vi IV I V", nullptr },
    { false, "vi iii IV I", nullptr },
    { true,  "i bIII bVII iv", nullptr },
    { true,  "i v iv i", nullptr },
    { true,  "i bVI bVII i", nullptr },
    { true,  "iv i bVII bVI", nullptr },
    { false, "I V vi iii", nullptr },
    { false, "vi V IV V", nullptr },
    { false, "IV V vi vi", nullptr },
    { true,  "i iv bVI bVII", nullptr },
    { false, "I v IV iv", nullptr },
    { true,  "i v bVI bIII iv i iv V", nullptr },
    { true,  "i bVI bIII bVII i bVI iv V", nullptr },
    { false, "vi IV I V vi IV iii IV", nullptr },
    { true,  "i bVI bIII bVII i bVI bIII bVII iv bVI i bVII iv bVI V V", nullptr },
    // 2 Драматичные · Dramatic
    { true,  "i bVII bVI V", nullptr },
    { true,  "i bVI bVII i", nullptr },
    { true,  "i iv bVI V", nullptr },
    { true,  "i bIII bVII iv", nullptr },
    { true,  "i v bVI V", nullptr },
    { true,  "i bVI iv V", nullptr },
    { true,  "i iv V i", nullptr },
    { true,  "i bII bVI V", nullptr },
    { true,  "bVI bVII V i", nullptr },
    { true,  "i bVI bIII V", nullptr },
    { true,  "i iio V i", nullptr },
    { true,  "iv V i bVI", nullptr },
    { true,  "i iv bVII bIII bVI iio V V", nullptr },
    { true,  "i bVI bIII bVII i bVI bVII V", nullptr },
    { true,  "i V/VII bVII bVI iv i iio V", nullptr },
    { true,  "i bVII bVI V i bVII bVI V iv bVI iv V i bVI V V", nullptr },
    // 3 Эпичные · Epic
    { true,  "i bVI bIII bVII", nullptr },
    { true,  "bVI bVII i i", nullptr },
    { true,  "i bVII bVI bVII", nullptr },
    { true,  "i bIII bVII bVI", nullptr },
    { true,  "i bVI bVII bIII", nullptr },
    { true,  "bVI bIII bVII i", nullptr },
    { true,  "i bVI bVII V", nullptr },
    { true,  "i bIII bVI bVII", nullptr },
    { true,  "i iv bVI bVII", nullptr },
    { false, "I V vi IV", nullptr },
    { false, "IV V vi I", nullptr },
    { false, "bVI bVII I I", nullptr },
    { true,  "i bVII bIII bVI", nullptr },
    { true,  "i bVI bIII bVII iv bVI bVII i", nullptr },
    { true,  "i bVI bVII i bVI bVII bIII V", nullptr },
    { true,  "i i bVI bVI bIII bIII bVII bVII i i bVI bVI bVII bVII V V", nullptr },
    // 4 Романтичные · Romantic
    { false, "Imaj7 vi7 ii7 V7", nullptr },
    { false, "I iii IV V", nullptr },
    { false, "I vi ii V", nullptr },
    { false, "IVmaj7 V7 iii7 vi7", nullptr },
    { false, "I V/VII vi IV", nullptr },
    { false, "I vi IV V", nullptr },
    { false, "Imaj7 iii7 IVmaj7 V7", nullptr },
    { false, "I IV iii vi", nullptr },
    { false, "vi IV I V", nullptr },
    { false, "I iii vi IV", nullptr },
    { false, "IVmaj7 Imaj7 IVmaj7 V7sus4", nullptr },
    { false, "I V/VII vi I/V IV I/III ii V", nullptr },
    { false, "Imaj7 IVmaj7 iii7 vi7 ii7 V7 Imaj7 Imaj7", nullptr },
    { false, "I iii IV iv I vi ii V", nullptr },
    { false, "I V/VII vi I/V IV I/III ii V I V/VII vi I/V IV iv I I", nullptr },
    // 5 Мечтательные · Dreamy
    { false, "Imaj7 IVmaj7", nullptr },
    { false, "I II IV I", nullptr },
    { false, "Imaj9 vi9 IVmaj9 V7sus4", nullptr },
    { false, "IVmaj7 V iii vi", nullptr },
    { false, "Imaj7 iii7 IVmaj7 iv", nullptr },
    { false, "Imaj7 IImaj7", nullptr },
    { false, "I IV I IV", nullptr },
    { false, "Imaj9 IVmaj9 vi9 IVmaj9", nullptr },
    { false, "IVmaj7 Imaj7 bVIImaj7 IVmaj7", nullptr },
    { false, "I bVII IV I", nullptr },
    { false, "Isus2 IVmaj7 visus2 IVmaj7", nullptr },
    { false, "vi7 IVmaj7 Imaj7 V7sus4", nullptr },
    { false, "Imaj7 IVmaj7 vi7 V7sus4 Imaj7 IVmaj7 ii7 V7sus4", nullptr },
    { false, "Imaj9 IImaj7 Imaj9 IImaj7 vi9 IVmaj9 iii7 V7sus4", nullptr },
    // 6 Спокойные · Chill / Lo-fi
    { false, "ii7 V7 Imaj7 vi7", nullptr },
    { false, "IVmaj7 iii7 ii7 Imaj7", nullptr },
    { false, "Imaj7 vi7 ii7 V7", nullptr },
    { false, "ii9 V9 Imaj9 Imaj9", nullptr },
    { false, "IVmaj7 V7 iii7 vi7", nullptr },
    { true,  "i7 iv7 i7 iv7", nullptr },
    { false, "Imaj7 iii7 vi7 V7", nullptr },
    { false, "ii7 iii7 IVmaj7 V7", nullptr },
    { false, "IVmaj9 iii7 vi9 Imaj9", nullptr },
    { true,  "i9 iv9 bVIImaj7 bIIImaj7", nullptr },
    { false, "Imaj7 VI7 ii7 V7", nullptr },
    { false, "vi9 ii9 V7 Imaj7", nullptr },
    { true,  "i7 bVIImaj7 bVImaj7 V7", nullptr },
    { false, "IVmaj7 iv7 iii7 vi7", nullptr },
    { false, "Imaj7 iii7 vi7 IVmaj7 ii7 V7sus4 Imaj7 Imaj7", nullptr },
    { false, "IVmaj7 iii7 vi7 Imaj7 IVmaj7 iii7 ii7 V7 IVmaj7 iii7 vi7 Imaj7 ii7 iii7 IVmaj7 V7sus4", nullptr },
    // 7 Спокойствие · Peaceful
    { false, "I IV V IV", nullptr },
    { false, "I IV I IV", nullptr },
    { false, "Isus2 IV I V", nullptr },
    { false, "I V IV I", nullptr },
    { false, "Imaj7 IVmaj7 Imaj7 V7sus4", nullptr },
    { false, "I iii IV I", nullptr },
    { false, "I vi IV I", nullptr },
    { false, "IV I IV I", nullptr },
    { false, "I69 IVmaj7 I69 IVmaj7", nullptr },
    { false, "I V/VII vi V", nullptr },
    { false, "I IV vi IV I IV V IV", nullptr },
    // 8 Мрачные · Dark
    { true,  "i bII i bII", nullptr },
    { true,  "i iv bVI V", nullptr },
    { true,  "i bVI bII V", nullptr },
    { true,  "i v bVI iv", nullptr },
    { true,  "i bVII bVI bII", nullptr },
    { true,  "i iio V i", nullptr },
    { true,  "i bVI i bVII", nullptr },
    { true,  "i bVI bVII i", nullptr },
    { true,  "i iv i v", nullptr },
    { true,  "i bII bIII bII", nullptr },
    { true,  "i bVI iv bII", nullptr },
    { true,  "i i bVI bVI", nullptr },
    { true,  "i v i bVI", nullptr },
    { true,  "i bII i bII iv bII V V", nullptr },
    { true,  "i bII bVII i iv bII V i", nullptr },
    { true,  "i bII i bII iv bII V V i bVI bII i iv iio V V", nullptr },
    // 9 Жуткие · Spooky
    { true,  "i bII i bII", nullptr },
    { true,  "i #ivo i #ivo", nullptr },
    { true,  "i io7 i io7", nullptr },
    { true,  "i bVI+ i bVI+", nullptr },
    { true,  "i bV i bV", nullptr },
    { true,  "i imaj7 i7 IV", nullptr },
    { true,  "i bII V i", nullptr },
    { true,  "i viio7 bVI V", nullptr },
    { true,  "i bII bvii i", nullptr },
    { true,  "i #ivo iv V i #ivo bII V", nullptr },
    // 10 Воодушевляющие · Uplifting
    { false, "IV I V vi", nullptr },
    { false, "vi IV I V", nullptr },
    { false, "IV V iii vi", nullptr },
    { false, "bVI bVII I I", nullptr },
    { false, "I bVII IV I", nullptr },
    { false, "IV V vi I", nullptr },
    { false, "I V vi IV", nullptr },
    { false, "ii IV I V", nullptr },
    { false, "IV vi V I", nullptr },
    { false, "I IV vi V", nullptr },
    { false, "IV V I vi", nullptr },
    { false, "I IV V vi", nullptr },
    { false, "I IV vi V IV I V V", nullptr },
    { false, "vi IV I V vi IV I V IV V iii vi IV V I I", nullptr },
    // 11 Надежда · Hopeful
    { false, "vi IV I V", nullptr },
    { false, "IV I V vi", nullptr },
    { false, "I V/VII vi IV", nullptr },
    { false, "ii IV I V", nullptr },
    { false, "vi V IV I", nullptr },
    { false, "IV V iii vi", nullptr },
    { false, "I iii IV V", nullptr },
    { false, "Isus2 V vi IV", nullptr },
    { false, "vi IV I V/VII", nullptr },
    { false, "IV I/III ii V", nullptr },
    { false, "vi IV I V vi IV V V", nullptr },
    // 12 Триумф · Triumphant
    { false, "I V vi IV", nullptr },
    { false, "I bVII IV I", nullptr },
    { false, "I bVI bVII I", nullptr },
    { false, "IV V I I", nullptr },
    { false, "I IV V I", nullptr },
    { false, "I V IV V", nullptr },
    { false, "bVI bVII I I", nullptr },
    { false, "I III IV I", nullptr },
    { false, "ii V I I", nullptr },
    { false, "I bIII IV I", nullptr },
    { false, "I bVI bVII I IV V I I", nullptr },
    { false, "I V vi IV bVI bVII I I", nullptr },
    // 13 Игривые · Playful
    { false, "I vi ii V", nullptr },
    { false, "I VI7 ii V7", nullptr },
    { false, "I I7 IV iv", nullptr },
    { false, "I II7 V7 I", nullptr },
    { false, "I bIIIo ii V7", nullptr },
    { false, "I #Io ii V", nullptr },
    { false, "I III7 vi II7", nullptr },
    { false, "I IV #ivo I/V V", nullptr },
    { false, "I VI7 II7 V7 I VI7 II7 V7", nullptr },
    // 14 Тоска · Wistful
    { true,  "i bIII bVII iv", nullptr },
    { false, "I iii IV iv", nullptr },
    { false, "vi IV I iii", nullptr },
    { false, "IV iv I vi", nullptr },
    { true,  "i bVI bIII iv", nullptr },
    { false, "Imaj7 iii7 vi7 IVmaj7", nullptr },
    { false, "vi7 IVmaj7 I V/VII", nullptr },
    { true,  "i7 bVImaj7 bIIImaj7 bVII", nullptr },
    { false, "IV V iii vi ii V I I", nullptr },
    // 15 Загадочные · Mysterious
    { true,  "i bII bVII i", nullptr },
    { true,  "i IV i IV", nullptr },
    { true,  "i bVI bII i", nullptr },
    { true,  "i bVII bIII IV", nullptr },
    { false, "I bVI I bIII", nullptr },
    { false, "I II I II", nullptr },
    { true,  "i9 IV9 i9 IV9", nullptr },
    { false, "I bVI bIII bVII", nullptr },
    { false, "Imaj7 II7 Imaj7 II7", nullptr },
    { true,  "i bVII IV i", nullptr },
    { false, "I III bVI I", nullptr },
    { true,  "i7 iv7 bVII7 bIIImaj7 bVImaj7 iih7 V7 i7", nullptr },
    // 16 Напряжённые · Tense
    { true,  "i bII i V", nullptr },
    { true,  "i iio V i", nullptr },
    { true,  "i V i V", nullptr },
    { true,  "i bVI V V", nullptr },
    { true,  "i viio7 i V", nullptr },
    { true,  "i bVI iv V", nullptr },
    { true,  "i iv V V", nullptr },
    { true,  "i bII bVI V", nullptr },
    { true,  "iv V i i", nullptr },
    { true,  "i iv viio7 i bVI iio V V", nullptr },
    // 17 Агрессивные · Aggressive
    { true,  "i bVI bVII i", nullptr },
    { true,  "i bII i bVII", nullptr },
    { true,  "i bIII bVI bVII", nullptr },
    { true,  "i bVII i bVI", nullptr },
    { true,  "i bV iv bIII", nullptr },
    { true,  "i i bVI bVII", nullptr },
    { true,  "i bII bIII bII", nullptr },
    { true,  "i bVI bIII bII", nullptr },
    { true,  "i bVI bVII V i bVI bVII bII", nullptr },
    // 18 Ностальгия · Nostalgic
    { false, "I iii IV iv", nullptr },
    { false, "IV iv I I", nullptr },
    { false, "I vi IV iv", nullptr },
    { false, "I III IV iv", nullptr },
    { false, "Imaj7 I7 IVmaj7 iv", nullptr },
    { false, "I IV ii V", nullptr },
    { false, "I vi ii V", nullptr },
    { false, "I V vi iii", nullptr },
    { false, "IV V iii vi", nullptr },
    { false, "I V/VII vi iv", nullptr },
    { false, "I V vi iii IV I IV V", nullptr },
    { false, "I III IV iv I III IV iv vi IV I V I III IV iv", nullptr },
    // 19 Соул и джаз · Soulful
    { false, "ii7 V7 Imaj7 Imaj7", nullptr },
    { false, "iii7 vi7 ii7 V7", nullptr },
    { false, "Imaj7 VI7 ii7 V7", nullptr },
    { false, "ii7 V7b9 Imaj7 VI7", nullptr },
    { false, "IVmaj7 iii7 ii7 Imaj7", nullptr },
    { false, "Imaj7 iii7 IVmaj7 V7", nullptr },
    { true,  "iih7 V7b9 i7 i7", nullptr },
    { false, "ii7 V7 Imaj7 IVmaj7 viih7 III7 vi7 vi7", nullptr },
    { false, "Imaj7 vi7 ii7 V7 iii7 VI7 ii7 V7 Imaj7 I7 IVmaj7 iv7 iii7 VI7 ii7 V7", nullptr },
    // 20 Блюз и рок · Bluesy
    { false, "I7 I7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7", nullptr },
    { false, "I bVII IV I", nullptr },
    { false, "I bIII IV I", nullptr },
    { false, "I IV bVII IV", nullptr },
    { false, "I V bVII IV", nullptr },
    { true,  "i7 iv7 i7 V7", nullptr },
    { false, "I7 IV7 I7 V7", nullptr },
    { false, "I7 IV7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 I7", nullptr },
    { true,  "i7 i7 i7 i7 iv7 iv7 i7 i7 bVI7 V7 i7 V7", nullptr },
    // 21 Поп
    { false, "I V vi IV", nullptr },
    { false, "vi IV I V", nullptr },
    { false, "I vi IV V", nullptr },
    { false, "IV I V vi", nullptr },
    { false, "I IV vi V", nullptr },
    { false, "I V IV V", nullptr },
    { false, "I iii vi IV", nullptr },
    { false, "vi V IV V", nullptr },
    { false, "I V vi iii IV I IV V", nullptr },
    { false, "I V vi IV I V IV IV", nullptr },
    // 22 EDM и хаус
    { true,  "i bVI bIII bVII", nullptr },
    { false, "vi IV I V", nullptr },
    { true,  "i bVII bVI bVII", nullptr },
    { false, "IV V vi vi", nullptr },
    { true,  "i7 iv7 bVIImaj7 bIIImaj7", nullptr },
    { false, "vi7 ii7 V7 Imaj7", nullptr },
    { true,  "i bIII bVII iv", nullptr },
    { false, "IVmaj7 V7 iii7 vi7", nullptr },
    { true,  "i9 bVII9 bVImaj9 bVII9", nullptr },
    // 23 Хип-хоп и трэп
    { true,  "i bVI i bVI", nullptr },
    { true,  "i bII i bII", nullptr },
    { true,  "i iv i iv", nullptr },
    { true,  "i bVI bVII i", nullptr },
    { true,  "i v bVI iv", nullptr },
    { true,  "i7 iv7 bVI7 V7", nullptr },
    { true,  "i bVI bIII V", nullptr },
    { true,  "i iio bVI V", nullptr },
    { false, "vi7 IVmaj7 ii7 V7", nullptr },
    // 24 R&B и нео-соул
    { false, "IVmaj9 iii7 vi9 ii9", nullptr },
    { false, "ii9 V9 Imaj9 vi9", nullptr },
    { false, "Imaj7 iii7 IVmaj7 iv7", nullptr },
    { false, "IVmaj7 III7 vi7 V7", nullptr },
    { true,  "i9 iv9 bVIImaj7 bIIImaj7", nullptr },
    { false, "ii7 iii7 IVmaj7 V7", nullptr },
    { false, "vi9 V/VII IVmaj7 iii7", nullptr },
    { false, "IVmaj7 iv7 iii7 VI7", nullptr },
    // 25 Госпел
    { false, "I I7 IV iv", nullptr },
    { false, "I iii7 VI7 ii7", nullptr },
    { false, "IV #ivo I/V VI7 ii7 V7 I I", nullptr },
    { false, "I V/VII vi I/V IV I/III ii V", nullptr },
    { false, "IVmaj7 iii7 ii7 I", nullptr },
    { false, "I7 IV7 #ivo7 I/V", nullptr },
    // 26 Кино
    { true,  "i bVI bIII bVII", nullptr },
    { true,  "i bIII bVI bVII", nullptr },
    { false, "I III IV iv", nullptr },
    { false, "I bVI I bVI", nullptr },
    { true,  "i bVI bIII V", nullptr },
    { false, "I bIII IV iv", nullptr },
    { true,  "i IV bVI V", nullptr },
    { true,  "bVI bVII i i", nullptr },
    { true,  "i bVI iv bVII bIII bVI bVII V", nullptr },
    // 27 Джаз
    { false, "ii7 V7 Imaj7 Imaj7", nullptr },
    { false, "Imaj7 vi7 ii7 V7", nullptr },
    { false, "iii7 VI7 ii7 V7", nullptr },
    { true,  "iih7 V7b9 i7 i7", nullptr },
    { false, "Imaj7 bIIIo7 ii7 V7", nullptr },
    { false, "Imaj7 VI7 II7 V7", nullptr },
    { false, "ii7 bII7 Imaj7 Imaj7", nullptr },
    { false, "Imaj7 I7 IVmaj7 iv7 iii7 VI7 ii7 V7", nullptr },
    // 28 Босса-нова и латина
    { false, "Imaj7 II7 ii7 bII7", nullptr },
    { false, "Imaj7 VI7 ii7 V7", nullptr },
    { true,  "i7 iv7 V7 i7", nullptr },
    { true,  "i iv bVII bIII", nullptr },
    { true,  "i bVII bVI V", nullptr },
    { false, "ii7 V7 Imaj7 VI7", nullptr },
    { true,  "i bVI bIII bVII", nullptr },
    // 29 Реггетон
    { true,  "i bVI bIII bVII", nullptr },
    { true,  "i bVII bVI bVII", nullptr },
    { true,  "i iv bVII bIII", nullptr },
    { false, "vi IV I V", nullptr },
    { true,  "i bIII bVII iv", nullptr },
    // 30 Аниме и J-pop
    { false, "IVmaj7 V7 iii7 vi", nullptr },
    { false, "IV V iii vi", nullptr },
    { false, "vi IV V iii", nullptr },
    { false, "IV V/IV iii vi ii V I I", nullptr },
    { false, "I V/VII vi iii IV I ii V", nullptr },
    { false, "IVmaj7 V iii7 VI7 ii7 V7 Imaj7 Imaj7", nullptr },
    // 31 K-pop
    { false, "vi IV I V", nullptr },
    { false, "IVmaj7 V7 iii7 vi7", nullptr },
    { true,  "i bVI bIII bVII", nullptr },
    { false, "ii V iii vi", nullptr },
    { false, "IV V vi I", nullptr },
    // 32 Синтвейв и 80-е
    { true,  "i bVI bVII i", nullptr },
    { true,  "i bVI bIII bVII", nullptr },
    { false, "vi IV I V", nullptr },
    { true,  "i bVII bVI bVII", nullptr },
    { false, "IV V vi vi", nullptr },
    { true,  "i iv bVI bVII", nullptr },
    // 33 Фанк и диско
    { true,  "i7 IV7 i7 IV7", nullptr },
    { false, "I7 IV7 I7 IV7", nullptr },
    { true,  "i7 iv7 i7 iv7", nullptr },
    { false, "ii7 V7 ii7 V7", nullptr },
    { false, "IVmaj7 iii7 ii7 Imaj7", nullptr },
    { true,  "i9 bVII9 bVImaj7 V7", nullptr },
    // 34 Кантри и фолк
    { false, "I IV I V", nullptr },
    { false, "I V IV I", nullptr },
    { false, "I IV V I", nullptr },
    { false, "I vi IV V", nullptr },
    { false, "I I IV IV I I V V", nullptr },
    { false, "I IV I I IV IV V V", nullptr },
    // 35 Рок и метал
    { false, "I bVII IV I", nullptr },
    { false, "I IV V IV", nullptr },
    { true,  "i bVI bVII i", nullptr },
    { true,  "i bIII bVII bVI", nullptr },
    { true,  "i bII i bII", nullptr },
    { true,  "i bVI bIII bVII", nullptr },
    { false, "I bIII IV I", nullptr },
    { false, "I V bVII IV", nullptr },
    // 36 Эмбиент
    { false, "Imaj7 IVmaj7", nullptr },
    { false, "Isus2 IVmaj7 Isus2 IVmaj7", nullptr },
    { true,  "i9 bVImaj7 i9 bVImaj7", nullptr },
    { false, "Imaj9 IImaj7", nullptr },
    { false, "IV I IV I", nullptr },
    // 37 Классика и барокко
    { false, "I V vi iii IV I IV V", nullptr },
    { false, "I IV viio iii vi ii V I", nullptr },
    { true,  "i iv bVII bIII bVI iio V i", nullptr },
    { false, "I ii V I", nullptr },
    { false, "I IV I/V V I", nullptr },
    { true,  "i bVII bVI V", nullptr },
    // 38 Топ-5 хитов
    { false, "I V vi IV", nullptr },
    { false, "vi IV I V", nullptr },
    { false, "I vi IV V", nullptr },
    { true,  "i bVII bVI V", "Андалузская каденция" },
    { false, "I V vi iii IV I IV V", "Барочный канон" },
    // 39 Джазовые стандарты
    { true,  "iv7 bVII7 bIIImaj7 bVImaj7 iih7 V7 i7 i7", "Минорный круг квинт" },
    { false, "vi7 ii7 V7 Imaj7 IVmaj7 viih7 III7 vi7", "Круг квинт из минора" },
    { false, "vi7 ii7 V7 Imaj7 IVmaj7 VII7 IIImaj7 IIImaj7", "ii–V через тональности" },
    { false, "Imaj7 Imaj7 II7 II7 ii7 V7 Imaj7 Imaj7", "Двойная доминанта" },
    { false, "Imaj7:0.5 vi7:0.5 ii7:0.5 V7:0.5 iii7:0.5 VI7:0.5 ii7:0.5 V7:0.5 v7:0.5 I7:0.5 IVmaj7:0.5 bVII7:0.5 iii7:0.5 VI7:0.5 ii7:0.5 V7:0.5", "Ритм-ченджес" },
    { false, "I7 IV7 I7 v7:0.5 I7:0.5 IV7 #ivo7 I7 VI7 ii7 V7 I7:0.5 VI7:0.5 ii7:0.5 V7:0.5", "Джазовый блюз" },
    { true,  "i7 i7 iv7 iv7 iih7 V7 i7 i7 biii7 bVI7 bIImaj7 bIImaj7 iih7 V7 i7 iih7:0.5 V7:0.5", "Минорная босса с модуляцией" },
    { true,  "imaj7 imaj7 v7 I7 IVmaj7 IVmaj7 iv7 bVII7 bIIImaj7 biii7:0.5 bVI7:0.5 bIImaj7 iih7:0.5 V7:0.5", "Минор с ii–V вниз" },
    { false, "Imaj7:0.5 bIII7:0.5 bVImaj7:0.5 VII7:0.5 IIImaj7 bvii7:0.5 bIII7:0.5 bVImaj7:0.5 VII7:0.5 IIImaj7:0.5 V7:0.5 Imaj7 #iv7:0.5 VII7:0.5", "Тональности по большим терциям" },
    { true,  "i9:4 bii9:2 i9:2", "Дорийский модальный" },
    // 40 Спиритуальный джаз
    { true,  "i9:2 IV9:2", "Дорийский вамп" },
    { true,  "i9:2 bIImaj7:2", "Фригийский вамп" },
    { true,  "i7 bII7 i7 bII7", "Космический блюз" },
    { false, "Imaj7 VIImaj7 bVIImaj7 VImaj7", "Космический спуск" },
    { true,  "i7:2 bIIImaj7 bVImaj7 bIImaj7:2 i7:2", "Пирамиды" },
    { false, "Imaj7 bVImaj7 IIImaj7 Imaj7", "Большие терции" },
    { true,  "i9:4 bvi9:4", "Модальный вамп" },
    { false, "I7sus4:2 bVII7sus4:2", "Квартовый sus-вамп" },
    { false, "Isus2:2 bVIIsus2:2 bVIsus2:2 bVIIsus2:2", "Дрон" },
    { true,  "i9 bVII9 bVImaj9 V7sus4", "Медитация" },
    { false, "Imaj7 IImaj7 bIIImaj7 IImaj7", "Лидийский подъём" },
};
// clang-format on

namespace
{
// One category heading over a run of records. A row holds no start index: its run begins where the
// counts of the rows above it end, so inserting, removing or moving a row shifts the records of
// the rows below unless the table changes with it.
struct CategoryRow
{
    const char* name;
    // 0 on the mood rows at the top and on the pinned row, 1 on the style rows.
    uint8_t group;
    int count; // consecutive records of builtinProgressions
    bool pinned;
};

// clang-format off
constexpr std::array<CategoryRow, numCategories> categoryRows { {
    //  name                                group count pinned
        { "Весёлые · Happy", 0, 20, false },
        { "Грустные · Sad", 0, 20, false },
        { "Драматичные · Dramatic", 0, 16, false },
        { "Эпичные · Epic", 0, 16, false },
        { "Романтичные · Romantic", 0, 15, false },
        { "Мечтательные · Dreamy", 0, 14, false },
        { "Спокойные · Chill / Lo-fi", 0, 16, false },
        { "Спокойствие · Peaceful", 0, 11, false },
        { "Мрачные · Dark", 0, 16, false },
        { "Жуткие · Spooky", 0, 10, false },
        { "Воодушевляющие · Uplifting", 0, 14, false },
        { "Надежда · Hopeful", 0, 11, false },
        { "Триумф · Triumphant", 0, 12, false },
        { "Игривые · Playful", 0, 9, false },
        { "Тоска · Wistful", 0, 9, false },
        { "Загадочные · Mysterious", 0, 12, false },
        { "Напряжённые · Tense", 0, 10, false },
        { "Агрессивные · Aggressive", 0, 9, false },
        { "Ностальгия · Nostalgic", 0, 12, false },
        { "Соул и джаз · Soulful", 0, 9, false },
        { "Блюз и рок · Bluesy", 0, 9, false },
        { "Поп", 1, 10, false },
        { "EDM и хаус", 1, 9, false },
        { "Хип-хоп и трэп", 1, 9, false },
        { "R&B и нео-соул", 1, 8, false },
        { "Госпел", 1, 6, false },
        { "Кино", 1, 9, false },
        { "Джаз", 1, 8, false },
        { "Босса-нова и латина", 1, 7, false },
        { "Реггетон", 1, 5, false },
        { "Аниме и J-pop", 1, 6, false },
        { "K-pop", 1, 5, false },
        { "Синтвейв и 80-е", 1, 6, false },
        { "Фанк и диско", 1, 6, false },
        { "Кантри и фолк", 1, 6, false },
        { "Рок и метал", 1, 8, false },
        { "Эмбиент", 1, 5, false },
        { "Классика и барокко", 1, 6, false },
        { "Топ-5 хитов", 0, 5, true },
        { "Джазовые стандарты", 1, 10, false },
        { "Спиритуальный джаз", 1, 11, false },
} };
// clang-format on

constexpr int countEntries() noexcept
{
    // Runs at compile time, so a wrong sum stops the build instead of reading past the table at
    // run time.
    int total = 0;
    for (const auto& row : categoryRows)
        total += row.count;
    return total;
}

// Only the total is checked. A record moved from one section to another needs both counts changed
// by hand, because the sum stays the same and the build would still pass.
static_assert (countEntries() == numBuiltinProgressions, "every record belongs to one category");

// Degree values of the numerals in the major scale, in the order the prefixes are tried so that
// the longest numeral wins and capitals come before small letters.
struct Numeral
{
    // Plain ASCII, so its byte length is also its length in characters. parseRomanNumeral relies
    // on that when it steps over the numeral.
    const char* text;
    int semitones;
    // Tells a capital numeral from a small one. It does not change the root, only the quality
    // chosen for suffixes such as the empty one, 7 or maj7.
    bool upper;
};

// The order matters because the first prefix that fits is taken. With V ahead of VII, the token
// VII7 would be read as V with the unknown suffix II7. A new numeral has to stand before any
// shorter one that it begins with.
constexpr std::array<Numeral, 14> numerals { {
    { "VII", 11, true },
    { "vii", 11, false },
    { "III", 4, true },
    { "iii", 4, false },
    { "IV", 5, true },
    { "iv", 5, false },
    { "VI", 9, true },
    { "vi", 9, false },
    { "II", 2, true },
    { "ii", 2, false },
    { "V", 7, true },
    { "v", 7, false },
    { "I", 0, true },
    { "i", 0, false },
} };

// Links a written suffix to its chord quality. Two columns are needed because a bare or seventh
// suffix takes its third from the case of the numeral: V7 gives row 7 and v7 gives row 8. Suffixes
// that fix the chord by themselves, such as o7, repeat one row in both columns.
struct SuffixRow
{
    const char* suffix;
    int upperQuality; // chordQualityTable row after a capital numeral
    int lowerQuality; // and after a small one
};

// The suffix is compared as a whole, so unlike the numerals these rows may stand in any order. The
// row numbers are positions in chordQualityTable and must be changed together with it.
constexpr std::array<SuffixRow, 20> suffixRows { {
    { "", 0, 1 },
    { "7", 7, 8 },
    { "maj7", 6, 17 },
    { "9", 15, 16 },
    { "maj9", 14, 18 },
    { "6", 19, 19 },
    { "69", 12, 12 },
    { "sus2", 4, 4 },
    { "sus4", 5, 5 },
    { "7sus4", 11, 11 },
    { "o", 2, 2 },
    { "o7", 10, 10 },
    { "h7", 9, 9 },
    { "+", 3, 3 },
    { "7b9", 13, 13 },
    { "11", 20, 21 },
    { "13", 22, 24 },
    { "maj13", 23, 23 },
    { "7#11", 25, 25 },
    { "maj7#11", 26, 26 },
} };

// Chooses the quality row for the text left after the numeral. The empty suffix is a row of its
// own, so a bare ii arrives here as an empty string and gives row 1.
int qualityOfSuffix (const juce::String& suffix, bool upper)
{
    for (const auto& row : suffixRows)
        if (suffix == juce::String::fromUTF8 (row.suffix))
            return upper ? row.upperQuality : row.lowerQuality;

    // An unknown suffix gives the same quality as a bare capital numeral, even after a small one,
    // so a misspelt suffix changes the chord without any error.
    return 0;
}

// Chord types in the order they are tried: triad, seventh, ninth, sus2, sus4.
constexpr std::array<int, theory::numChordTypes> typeOrder { 0, 3, 4, 1, 2 };

/** The first chord type built on degree `degree` of the mode whose intervals equal row `quality`,
    or -1. */
int diatonicType (const theory::Mode& mode, int degree, int quality) noexcept
{
    // The quality is used as an index unchecked. Callers pass what qualityOfSuffix returns, which
    // is a row from suffixRows or 0.
    const auto& row = theory::chordQualityTable[(size_t) quality];

    // The order decides which type is reported if several would give the same intervals, since the
    // first match returns.
    for (int type : typeOrder)
    {
        const int count = theory::chordTypeCounts[(size_t) type];
        // Chords of different sizes cannot be equal, and the check also keeps the later comparison
        // within the notes that both have. A quality whose size no type shares ends at -1.
        if (count != row.count)
            continue;

        // Room for five notes, the size of a ninth chord. A chord type with more notes would need
        // a larger array.
        std::array<int, 5> intervals {};
        for (int n = 0; n < count; ++n)
        {
            // Counted in scale steps from the tonic, so it can run past the seventh degree into
            // the next octave.
            const int step = degree + theory::chordTypeSteps[(size_t) type][(size_t) n];
            // Turns the scale step into semitones above the chord root. In the major scale, degree
            // 4 with a chord step of 4 gives step 8: index 1 holds 2, one octave adds 12, and the
            // root's 7 is taken off, which leaves 7, a perfect fifth.
            intervals[(size_t) n] = mode.intervals[(size_t) (step % 7)] + 12 * (step / 7) - mode.intervals[(size_t) degree];
        }

        // A sus2 needs a whole tone and a perfect fifth above the root. On degree 2 of the major
        // scale the next scale tone is only 5 - 4 = 1 semitone up, so the type is refused there.
        if (type == 1 && !(intervals[1] == 2 && intervals[2] == 7))
            continue;
        // A sus4 likewise needs a perfect fourth and fifth. On degree 3 of the major scale the
        // fourth is 11 - 5 = 6 semitones, so it is refused.
        if (type == 2 && !(intervals[1] == 5 && intervals[2] == 7))
            continue;

        bool same = true;
        for (int n = 0; n < count; ++n)
            same = same && intervals[(size_t) n] == row.intervals[(size_t) n];

        if (same)
            return type;
    }

    // The mode cannot build this chord on this degree from its own notes. A dominant seventh on
    // the first degree of the major scale ends here, because its 10 differs from the scale's 11.
    return -1;
}

/** The length part: a leading decimal number in bars, never shorter than an eighth of a bar. */
double readLength (const juce::String& text)
{
    juce::String number;
    bool seenPoint = false;

    // Reads up to the first character that cannot continue a number, so 4x gives 4 and 1.5.2 gives
    // 1.5. A sign also ends the number: -2 collects nothing.
    for (auto ch : text)
    {
        if (juce::CharacterFunctions::isDigit (ch))
            number << juce::String::charToString (ch);
        else if (ch == '.' && !seenPoint)
        {
            seenPoint = true;
            number << ".";
        }
        else
            break;
    }

    // Text without a digit, such as an empty string or a lone point, counts as 0 and is then
    // raised to the minimum.
    const double value = number.containsAnyOf ("0123456789") ? number.getDoubleValue() : 0.0;
    // The lower limit keeps a slot from having no length. There is no upper limit here.
    return juce::jmax (0.125, value);
}
} // namespace

// Returns the categories with their own copies of the records, in the order of categoryRows. The
// list is built on the first call and every call returns the same one, so references into it stay
// valid while the program runs normally.
const std::vector<ProgressionCategory>& progressionCategories()
{
    // A local static is initialised once even if several threads make the first call together; the
    // others wait until it is ready.
    static const std::vector<ProgressionCategory> categories = []
    {
        std::vector<ProgressionCategory> built;
        built.reserve (categoryRows.size());
        // Start of the current run in the flat table. The first row takes records 0 to 19, the
        // second 20 to 39, and the third starts at 40.
        int first = 0;

        for (const auto& row : categoryRows)
        {
            built.push_back ({ row.name, row.group, std::vector<BuiltinProgression> (builtinProgressions + first, builtinProgressions + first + row.count), row.pinned });
            first += row.count;
        }

        return built;
    }();

    return categories;
}

// Returns the tonic that a record's numerals should count from, and the mode to go with it. Either
// the record sets the mode and the key stays, or the mode stays and the tonic moves to the
// relative key, so that minor records keep their minor colour inside a major key and the other way
// round.
std::pair<int, int> catalogueTonicAndMode (const BuiltinProgression& entry, int key, int mode, bool moodSetsMode) noexcept
{
    // The record decides: mode 1 for a minor one and 0 for a major one. The mode argument is
    // ignored, so it needs no limiting here.
    if (moodSetsMode)
        return { theory::pitchClass (key), entry.minor ? 1 : 0 };

    // Only the table lookup uses the limited value. The returned pair carries the mode as it was
    // passed in, and parseRomanProgression limits it again for itself.
    const int safeMode = juce::jlimit (0, theory::numModes - 1, mode);
    const auto& row = theory::modeTable[(size_t) safeMode];

    // Nine semitones up is the relative minor: key 0 gives tonic 9, so a minor record played in C
    // major centres on A minor.
    if (entry.minor && !row.minor)
        return { theory::pitchClass (key + 9), mode };

    // The reverse move, from a minor mode back to its parent major. The distance differs between
    // minor modes, so it comes from the mode's row: with an offset of 9, key 9 gives tonic 0.
    if (!entry.minor && row.minor)
        return { theory::pitchClass (key - row.parentOffset), mode };

    // Record and mode already agree in colour, so the numerals count from the key itself.
    return { theory::pitchClass (key), mode };
}

// Reads accidentals and a numeral starting at position, and moves position to the first character
// after them, where the suffix begins. On failure it returns false with semitones and upper
// untouched, though position has already passed any accidentals, so callers set their defaults
// beforehand.
bool parseRomanNumeral (const juce::String& token, int& position, int& semitones, bool& upper)
{
    // Signs add up, so bb lowers by two and b# cancels out. A flat inside a suffix such as 7b9 is
    // not counted, because reading stops at the numeral.
    int accidentals = 0;

    while (position < token.length())
    {
        const auto ch = token[position];
        if (ch == 'b')
            --accidentals;
        else if (ch == '#')
            ++accidentals;
        else
            break;
        ++position;
    }

    const auto rest = token.substring (position);

    for (const auto& numeral : numerals)
    {
        // The comparison is case-sensitive, which is what keeps IV and iv apart.
        if (!rest.startsWith (numeral.text))
            continue;

        // The offset is measured from the tonic on the major scale, also for minor records. That
        // is why they write their sixth as bVI, which gives 9 - 1 = 8, while a plain VI would give
        // 9.
        semitones = theory::pitchClass (accidentals + numeral.semitones);
        upper = numeral.upper;
        position += (int) std::strlen (numeral.text);
        return true;
    }

    return false;
}

// Fills out with one slot for each chord token in text. The tonic is the pitch that the numerals
// count from, while key and mode describe the scale that the slots are stored against. The two
// pitches differ when a record is played in its relative key. With tonic 9 and key 0, bVI is 9 + 8
// = 17, pitch class 5: a major triad on the fourth note of C major, so it is stored as a scale
// chord.
void parseRomanProgression (theory::Progression& out, const char* text, int tonic, int key, int mode)
{
    // Clears whatever the caller had, so slots past the new count and fields not set below hold
    // their default values.
    out = theory::Progression {};

    const int safeMode = juce::jlimit (0, theory::numModes - 1, mode);
    const auto& scale = theory::modeTable[(size_t) safeMode];
    // Both the index of the next slot and the number filled so far. It grows only after a token is
    // complete, so skipped tokens leave no gap.
    int written = 0;

    for (const auto& piece : juce::StringArray::fromTokens (juce::String::fromUTF8 (text), " ", ""))
    {
        // Two spaces in a row produce an empty token, which must not become a chord.
        if (piece.isEmpty())
            continue;
        // The slot array is fixed in size. Chords beyond it are dropped, and the ones already read
        // are kept.
        if (written >= theory::maxSlots)
            break;

        auto chordPart = piece;
        double bars = 1.0;

        // The length is cut off first because it stands at the very end, after any bass: V/VII:0.5
        // becomes half a bar and V/VII. Left in place, it would end up in the bass or in the
        // suffix.
        if (const int colon = chordPart.lastIndexOfChar (':'); colon >= 0)
        {
            bars = readLength (chordPart.substring (colon + 1));
            chordPart = chordPart.substring (0, colon);
        }

        juce::String bassPart;
        bool hasBassPart = false;

        // A slash is read as the start of a bass note, so no suffix may contain one. The
        // sixth-ninth chord has to be written I69: I6/9 would become I6 with the unreadable bass
        // 9.
        if (const int slash = chordPart.indexOfChar ('/'); slash >= 0)
        {
            bassPart = chordPart.substring (slash + 1);
            chordPart = chordPart.substring (0, slash);
            hasBassPart = true;
        }

        int position = 0, rootOffset = 0;
        bool upper = true;
        // The result is not checked. A token without a numeral keeps offset 0 and the capital
        // reading set above, so it becomes a chord on the tonic.
        parseRomanNumeral (chordPart, position, rootOffset, upper);
        // What follows the numeral is the suffix. For #ivo7 the sign and iv give offset 6 and
        // position 3, and o7 remains, which is row 10.
        const int quality = qualityOfSuffix (chordPart.substring (position), upper);

        int bassOffset = -1;
        if (hasBassPart)
        {
            int bassPosition = 0, semitones = 0;
            bool bassUpper = true;
            // The bass numeral also counts from the tonic and not from the chord root: V/VII is
            // root offset 7 with bass offset 11. Its case has no effect, and an unreadable bass
            // leaves -1, meaning none.
            if (parseRomanNumeral (bassPart, bassPosition, semitones, bassUpper))
                bassOffset = semitones;
        }

        const int root = theory::pitchClass (tonic + rootOffset);
        // A bass equal to the root says nothing new, so it is stored as -1 like a missing one.
        const int bass = (bassOffset >= 0 && bassOffset != rootOffset) ? theory::pitchClass (tonic + bassOffset) : -1;

        auto& slot = out.slots[(size_t) written];
        slot.bars = bars;
        // Stored relative to the key and not to the tonic, so i in a minor record with tonic 9 and
        // key 0 is stored as 9.
        slot.rootSemi = theory::pitchClass (root - key);
        slot.quality = quality;
        slot.bassSemi = (bass >= 0 && bass != root) ? theory::pitchClass (bass - key) : -1;
        // Holds until a scale degree is found that builds this exact chord. A chromatic slot is
        // described by rootSemi and quality, and its degree and type keep their defaults.
        slot.chromatic = true;

        for (int degree = 0; degree < 7; ++degree)
        {
            // Looks for the scale degree whose pitch is the chord root. With a root outside the
            // scale the loop ends without a match and the slot stays chromatic.
            if (theory::pitchClass (key + scale.intervals[(size_t) degree]) != root)
                continue;

            // A root in the scale is not enough, since the chord's other notes must fit too. I7 in
            // a major key has its root on degree 0 but stays chromatic because of its flat
            // seventh.
            if (const int type = diatonicType (scale, degree, quality); type >= 0)
            {
                slot.degree = degree;
                slot.type = type;
                slot.chromatic = false;
            }
            // The notes of a scale differ from each other, so once the root's degree is found no
            // later one can match, whether or not the chord fitted.
            break;
        }

        ++written;
    }

    // Set last, from the slots really written. Text without any chord gives a count of 0.
    out.count = written;
}

} // namespace catalogue
