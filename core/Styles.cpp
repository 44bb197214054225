/*
 * Turns a compile-time table of style rows into Style objects with parsed chord and bass patterns,
 * and finds the style in effect from a number or a user's own style. buildStyle converts one row;
 * the whole list is built in table order on first use, kept in a function-local static and then
 * only read. That first use parses and allocates, so initStyleTables has to run before the audio
 * callback asks for a style. It also builds the rhythm figure lists, and both builds are counted
 * in one atomic counter.
 */
#include "core/Styles.h"

#include "core/RhythmFigures.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace theory
{

namespace
{

// name, group, meter, swung, sustainMode, gate,
//   chords { kind, bars, stepCount, text, voices, fromTop },
//   bass   { kind, bars, stepCount, text, voices, fromTop }
// A kind other than "arpeggio" is a fixed kind or named figure and has no text of its own.
// clang-format off
constexpr std::array<StyleRow, numBuiltinStyles> styleRows { {
    /*  0 */ { "Once", "Базовые", "4/4", false, 0, 1.0f,
              { "once", 0, 0, "", 0, false },
              { "once", 0, 0, "", 0, false } },
    /*  1 */ { "Basic 1", "Базовые", "4/4", false, 1, 1.0f,
              { "split-23-1", 1, 8, "", 0, false },
              { "once", 0, 0, "", 0, false } },
    /*  2 */ { "Basic 2", "Базовые", "4/4", false, 1, 1.0f,
              { "arp-1-2-3-2", 1, 8, "", 0, false },
              { "once", 0, 0, "", 0, false } },
    /*  3 */ { "Basic 3", "Базовые", "4/4", false, 1, 1.0f,
              { "arp-1-3-2-3", 1, 8, "", 0, true },
              { "once", 0, 0, "", 0, false } },
    /*  4 */ { "Basic 4", "Базовые", "4/4", false, 1, 1.0f,
              { "arp-1-2-3-1-2-4", 1, 8, "", 0, false },
              { "once", 0, 0, "", 0, false } },
    /*  5 */ { "Pop 1", "Поп", "4/4", true, 0, 1.0f,
              { "beat", 0, 0, "", 0, false },
              { "arpeggio", 1, 8, "1!1+! . . . . . . @1f! 1!1+! . . . . 1s1+s . .", 0, false } },
    /*  6 */ { "Pop 2", "Поп", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, "x . . . . x? . . 0# . . . . x . .", 0, false },
              { "arpeggio", 1, 16, "11+ . . 1 . . 1+m? 1fm? 11+ . . 1 1+ . 1+m 1fm", 0, false } },
    /*  7 */ { "Pop 3", "Поп", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, "xs . . . 1s3s 2s . @xs . . . . 12 . 3- .", 0, false },
              { "arpeggio", 1, 16, "1s1+s . . 1+! . . @1s . . . . 1+! . 1+! . .", 0, false } },
    /*  8 */ { "Pop 4", "Поп", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, "xS2 xT . . xm . . . xm . . . xm . . . x . . . xm . . . xm . . . 3 1 2 3 xS2 xT . . xm . . . xm . . . xm . . . x . . . xm . . . xm . . . 1 2 3 1", 3, false },
              { "arpeggio", 1, 8, "1 . . @1f# . . . . 1 . . @1f# . 1f# . .", 0, false } },
    /*  9 */ { "Dance 1", "Дэнс", "4/4", false, 2, 1.0f,
              { "arpeggio", 1, 16, "x . . @x . . @x . . x . . x . . x", 0, false },
              { "bass-octave-1", 0, 0, "", 0, false } },
    /* 10 */ { "Dance 2", "Дэнс", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, ". . x . . x . . x . . x . 1 2* 1", 0, false },
              { "arpeggio", 1, 16, "x . . . x . . @x . . x . . . . .", 0, false } },
    /* 11 */ { "Rock 1", "Рок", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, "xs . . . . . . . . . x! . . x! . .", 0, false },
              { "arpeggio", 1, 8, "xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs x! xs @1<!", 0, false } },
    /* 12 */ { "Rock 2", "Рок", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 8, "xs . . xs . . x! .", 0, false },
              { "arpeggio", 1, 16, "1s . . . 1+ . . . . . 1s . 1+ . . . 1s . . . 1+ . . . . . 1s . 1+ . 1s .", 0, false } },
    /* 13 */ { "Rock 3", "Рок", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, ". . . . xs . . @2 . 13 . . x . 2 13 . . 1! . xs . . @2 . 13 . . x . 2 13", 0, false },
              { "arpeggio", 1, 16, "1 . . . . . . . . . 1 . . . . .", 0, false } },
    /* 14 */ { "Rock 4", "Рок", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, "234 . 234 . 1 234 . @234 . 1 234 . 1 234 . 1", 0, false },
              { "bass-octave-1", 1, 8, "", 0, false } },
    /* 15 */ { "Swing 1", "Свинг и джаз", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 8, ". . . xs# . . 0!# .", 0, false },
              { "arpeggio", 1, 8, "1s . . . . . . @1f& 1s . . . . . . @1f& 1s . . . . . . @1f& 1s . . . . . @1f& 1<%", 0, false } },
    /* 16 */ { "Swing 2", "Свинг и джаз", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 8, "x! . . @xs . . . . . x! . . . x! . .", 0, false },
              { "arpeggio", 1, 8, "1s . 1fs . 1+s 1 1fs# . 1+s . 1fs . 1s @1// 1/s . 1s . 1fs . 1+s 1 1fs# . 1+s . 1fs . 1s @1// 1/ 1+", 0, false } },
    /* 17 */ { "Waltz", "Свинг и джаз", "3/4", false, 1, 1.0f,
              { "arpeggio", 1, 3, ". x x", 0, false },
              { "arpeggio", 1, 3, "1 . . 1f# . .", 0, false } },
    /* 18 */ { "Jazz Waltz", "Свинг и джаз", "3/4", true, 0, 1.0f,
              { "arpeggio", 1, 6, ". x! . . xs .", 0, false },
              { "arpeggio", 1, 6, "1 . . @1 . @1f 1 . . @1 . @1f 1 . . @1 . @1f 1 . . @1 . .", 0, false } },
    /* 19 */ { "Reggae", "Латина и регги", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 16, ". . x! . . . x! . . . x! 231+ . . x! . . . x! . . . x! . . . x! 2!3!1+! . 2!3!1+! x! .", 0, false },
              { "arpeggio", 1, 16, "1 1 . . . 1+! . .", 0, false } },
    /* 20 */ { "Salsa 1", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, "14 2 3 14 . 23 @0 14 . 23 . @14 . 23 @0 14", 3, false },
              { "arpeggio", 1, 16, "1s . . @1f&s# . . @1s . . . . @1f&s# . . @1s . . . . @1f&s# . . @1s . . . . @1f&s# . . . .", 0, false } },
    /* 21 */ { "Salsa 2", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, "3# . 4 1# . 2 @0 3m# . 4 . @1# . 2 @0 3", 0, false },
              { "arpeggio", 1, 16, "1s . . @1f&s# . . @1s . . . . @1f&s# . . @1s . . . . @1f&s# . . @1s . . . . @1f&s# . . . .", 0, false } },
    /* 22 */ { "Bossa Nova 1", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 8, "x! . xs . . x . @x! . xs . . x! . x! .", 0, false },
              { "arpeggio", 1, 8, R"(1s . . 1 1fs# . . @1s . . . 1 1fs# . . @1f- 1s . . 1 1fs# . . @1s . . . 1 1fs# . @1\\ 1\)", 0, false } },
    /* 23 */ { "Bossa Nova 2", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, ". . . . x . . . . . x! . . . . . . . . . xs . . . . . . . x! . . .", 0, false },
              { "arpeggio", 1, 16, "1! . . . . . 1f! . 1fs# . . . . . @1s . . . 1!m . . . 1 . 1+! . 1<+! . 1f! . 1f<! .", 0, false } },
    /* 24 */ { "Samba", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 8, "x! . x @1! . x! . @x! . x! . @x! . x! . 1!", 0, false },
              { "arpeggio", 1, 8, "1s . . . 1f&s# . . . 1s . . . 1f&s# . . @1f&!", 0, false } },
    /* 25 */ { "Merengue", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, ". x! . x! . . x! . . . x! . . . x! .", 0, false },
              { "arpeggio", 1, 16, "1s . . . 1f&s# . . . 1s . . . 1f&s# . . .", 0, false } },
    /* 26 */ { "Cumbia", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 8, ". x!", 0, false },
              { "arpeggio", 1, 8, "1 . 2! 3!", 0, false } },
    /* 27 */ { "Reggaeton", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, ". . . x! . . x .", 0, false },
              { "arpeggio", 1, 8, "1 . 1f&# . 1 . 1f&# 1?", 0, false } },
    /* 28 */ { "Tango", "Латина и регги", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, ". . . 1 2*! . 1 . . . . 1 2*! . 2*! .", 0, false },
              { "arpeggio", 1, 8, "1s . . 1f# 1+# . 1f# .", 0, false } },
    /* 29 */ { "Flamenco 1", "Латина и регги", "6/8", false, 0, 0.3f,
              { "arpeggio", 1, 6, ". xs .", 0, false },
              { "arpeggio", 1, 6, "11f . 1+s", 0, false } },
    /* 30 */ { "Flamenco 2", "Латина и регги", "6/8", false, 0, 0.3f,
              { "arpeggio", 1, 12, ". . 13 2 1s3s . . . 1m3 . 2s .", 0, false },
              { "arpeggio", 1, 12, "11f . . . . . 1s1fs . . . . .", 0, false } },
    /* 31 */ { "Flamenco 3", "Латина и регги", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 32, ". . . . 1s 2s 3s 4s 1,2,3,4, . . . 1!2!3!4! . . . . . . . 1s . . . 2s3s4s . . . . . . .", 3, false },
              { "arpeggio", 1, 4, "1s . 2s 3s", 0, false } },
    /* 32 */ { "Ragtime", "Ретро", "4/4", false, 0, 1.0f,
              { "offbeat", 0, 0, "", 0, false },
              { "arpeggio", 1, 8, "1 . 1f- . 1 . 1f- . 1 . 1f- . 1 . 1f- . 1 . 1f- . 1 . 1f- . 1 . 1f- . 1 . 1f- @1f&?", 0, false } },
    /* 33 */ { "Country 1", "Ретро", "4/4", true, 2, 1.0f,
              { "backbeat", 0, 0, "", 0, false },
              { "arpeggio", 1, 8, "1s . . @2 3 . 2 3", 0, false } },
    /* 34 */ { "Country 2", "Ретро", "4/4", true, 1, 1.0f,
              { "arpeggio", 1, 8, ". . 123 1 . 1 23 1", 0, false },
              { "arpeggio", 1, 8, "1s . . . 1f . 1f> . 1s . . . 1f> . 1f .", 0, false } },
    /* 35 */ { "Boogie", "Ретро", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 8, ". x! . . x . . . x . . @x! . . . .", 0, false },
              { "bass-boogie-2", 0, 0, "", 0, false } },
    /* 36 */ { "Funk 1", "Ретро", "4/4", true, 0, 1.0f,
              { "backbeat", 0, 0, "", 0, false },
              { "arpeggio", 1, 16, "1s . . . . . @1<+! . 1+! . 1f<! 1f! . 1<+! 1+ .", 0, false } },
    /* 37 */ { "Funk 2", "Ретро", "4/4", true, 0, 1.0f,
              { "backbeat", 0, 0, "", 0, false },
              { "arpeggio", 1, 16, "1s . . . . . @1f<! 1f! 1<+! . . 1+! . . @1s . . . . . . . . . 1+ . . . 1<+ . . .", 0, false } },
    /* 38 */ { "Funk 3", "Ретро", "4/4", true, 0, 1.0f,
              { "backbeat", 0, 0, "", 0, false },
              { "arpeggio", 1, 16, "1s . . 1!m . . @1<+! . 1+! . . . . . . . 1! . . . . . @1<+! . 1+! . . 1!m . . 1<+! 1+", 0, false } },
    /* 39 */ { "Funk 4", "Ретро", "4/4", true, 0, 1.0f,
              { "backbeat", 0, 0, "", 0, false },
              { "arpeggio", 1, 16, "1s . . 1+! . 1s!m @1<+!m . 1+! . . . . . . . 1s . . 1+! . . . . . 1f<<+! 1f<+! 1f<<+! 1+! 1<+! 1f! 1f<!", 0, false } },
    /* 40 */ { "Funk 5", "Ретро", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 16, "xs . . @x! . . . . . . . . x! . . . xs . . @x! . . . . . . . . . . . .", 0, false },
              { "arpeggio", 1, 16, "1 . . . . . . @1<+ 1+! 1<+ 1f! 1f<! . . @1< . 1 . . . . . . @1+! 1s . 1+! . 1<s . 1<+! .", 0, false } },
    /* 41 */ { "Polyrhythm", "Гитара и переборы", "6/8", false, 1, 1.0f,
              { "arp-1-2", 1, 6, "", 0, true },
              { "bass-5th-up", 1, 4, "", 0, false } },
    /* 42 */ { "Straddle run", "Гитара и переборы", "4/4", false, 1, 1.0f,
              { "straddle-run-1", 0, 0, "", 3, false },
              { "once", 0, 0, "", 0, false } },
    /* 43 */ { "Strumming 1", "Гитара и переборы", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, "2*# . . 1m 2*m 1m @2*# . . 1m 2*m 1m 2*# . . .", 0, false },
              { "once", 0, 0, "", 0, false } },
    /* 44 */ { "Strumming 2", "Гитара и переборы", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, "2*# . 2*m 1m 2*m . @2*# . 2*m 1m 2*m . 2*# . . .", 0, false },
              { "once", 0, 0, "", 0, false } },
    /* 45 */ { "Melodic 1", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 2, ". xs", 0, false },
              { "arpeggio", 1, 8, "1 1f 2<<+ 2<+ 2+ 2<+ 2<<+ 1f 1 1f 2<<+ 2<+ 2+ . . 1f", 0, false } },
    /* 46 */ { "Melodic 2", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, ". 1 2 4 3+ 2 4 3+", 0, false },
              { "pulse", 1, 1, "", 0, false } },
    /* 47 */ { "Melodic 3", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, ". 1 2 3 4 2 3 4 1 2 3 1 2 4 2 3", 0, false },
              { "pulse", 1, 1, "", 0, false } },
    /* 48 */ { "Melodic 4", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, ". . . x . . x .", 0, false },
              { "arpeggio", 1, 8, "1 1f 1+ . . 1f# . .", 0, false } },
    /* 49 */ { "Melodic 5", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, ". 1 2 3 4 3 2 1 . 1 2 3 4 2 3 1", 0, false },
              { "pulse", 1, 1, "", 0, false } },
    /* 50 */ { "Melodic 6", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, "23 1 2 3 1 2 3 1 23 1 2 3> 1 2 3 1", 0, false },
              { "once", 0, 0, "", 0, false } },
    /* 51 */ { "Melodic 7", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 16, "345 . 1 . 2 . @234 . . . . . 4<< 4< 4 . . . 234 . . . @23 . . . 21 . . . . .", 3, false },
              { "arpeggio", 1, 8, "1 . . 0# . . . . 1 . . 0# . . . 3", 0, false } },
    /* 52 */ { "Melodic 8", "Мелодичные", "4/4", false, 1, 1.0f,
              { "arpeggio", 1, 8, "2 1 @2> 1 2>> 1 2>>> @2 1 2> 1 @2>> 1 2> 1 @2<", 0, false },
              { "arpeggio", 1, 8, "1 . . . . . . . 0# . . . . 1+ . 1+", 0, false } },
    /* 53 */ { "Mod 1", "Модуляция", "4/4", false, 0, 1.0f,
              { "modulation-1", 0, 0, "", 0, false },
              { "modulation-1", 0, 0, "", 0, false } },
    /* 54 */ { "Mod 2", "Модуляция", "4/4", false, 0, 1.0f,
              { "modulation-2", 0, 0, "", 0, false },
              { "modulation-2", 0, 0, "", 0, false } },
    /* 55 */ { "Mod 3", "Модуляция", "4/4", false, 0, 1.0f,
              { "modulation-3", 0, 0, "", 0, false },
              { "modulation-3", 0, 0, "", 0, false } },
    /* 56 */ { "House Stabs", "Хаус", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 8, ". x! . x! . x! . x!", 0, false },
              { "arpeggio", 1, 8, ". 1 . 1 . 1 . 1", 0, false } },
    /* 57 */ { "House 3-3-2", "Хаус", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, "x! . . x! . . x! . x! . . x! . . x! .", 0, false },
              { "arpeggio", 1, 8, "1 . . 1 . . 1 .", 0, false } },
    /* 58 */ { "Lo-fi House", "Хаус", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 16, ". . x! . . x! . . . . x! . . x! . .", 0, false },
              { "arpeggio", 1, 16, "1 . . . . . 1! . . . 1! . . . . .", 0, false } },
    /* 59 */ { "Lo-fi House 2", "Хаус", "4/4", true, 0, 1.0f,
              { "arpeggio", 1, 8, ". x! . x! . x! . @x!", 0, false },
              { "arpeggio", 1, 8, "1 . . 1+! . 1 . .", 0, false } },
    /* 60 */ { "Deep House", "Хаус", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 16, "xs . . . . . @x . . . x! . . . . .", 0, false },
              { "arpeggio", 1, 8, ". 1 . 1+ . 1 . 1+", 0, false } },
    /* 61 */ { "House Piano", "Хаус", "4/4", false, 0, 1.0f,
              { "arpeggio", 1, 8, "x! . x! . . x! . x!", 0, false },
              { "arpeggio", 1, 8, ". 1 . 1 . 1 . 1", 0, false } },
} };
// clang-format on

std::atomic<int> tableBuilds { 0 };

// Converts one row in three stages: the texts, the bar and beat lengths from the metre, then the
// playing settings and the two parsed patterns. It reads nothing but the row, so the result does
// not depend on the order in which rows are built. Adding a style takes only a new row and a
// matching numBuiltinStyles, as long as its metre is one of those handled below.
Style buildStyle (const StyleRow& row)
{
    Style style;
    // The table holds UTF-8, and the group headings are Cyrillic. fromUTF8 decodes them properly,
    // whereas constructing a juce::String straight from a char pointer is meant for plain ASCII.
    style.name = juce::String::fromUTF8 (row.name);
    style.group = juce::String::fromUTF8 (row.group);
    style.groupText = row.group;

    // strcmp compares the characters; == would compare the addresses of two literals. Only 3/4 and
    // 6/8 are looked for, and any other text takes the 4/4 lengths, so a row in a new metre needs
    // a branch of its own here.
    if (std::strcmp (row.meter, "3/4") == 0)
    {
        // Lengths are in quarter notes: three beats of 1.0 each fill the bar.
        style.barBeats = 3.0;
        style.beatLength = 1.0;
    }
    else if (std::strcmp (row.meter, "6/8") == 0)
    {
        // Six eighths of 0.5 make 3.0 quarters, the same bar length as 3/4. What sets the two
        // apart is the beat.
        style.barBeats = 3.0;
        // A dotted quarter, giving 3.0 / 1.5 = 2 beats in the bar. rhythmForMeter recognises 6/8
        // by a beat above 1.2, so this value also decides which figure list goes with the style.
        style.beatLength = 1.5;
    }
    else
    {
        style.barBeats = 4.0;
        style.beatLength = 1.0;
    }

    style.swung = row.swung;
    // The cast checks nothing: the number in the row must be the value of a SustainMode
    // enumerator. The rows above use 0, 1 and 2; the -1 of the rhythm figures, which leaves the
    // choice to the style, does not occur here because this is the style.
    style.sustainMode = static_cast<SustainMode> (row.sustainMode);
    // Two rows, Flamenco 1 and Flamenco 2, have 0.3; the others have 1.0.
    style.gate = row.gate;
    // Both parts are parsed with the row's one metre, so chords and bass agree on the length of a
    // bar even where their step counts differ. Pop 4, for example, has 16 steps to the bar in the
    // chords and 8 in the bass.
    style.chords = parsePattern (row.chords, row.meter);
    style.bass = parsePattern (row.bass, row.meter);
    // Has to follow the parsing of the chords, which fills the volumes. Only the chord pattern is
    // looked at; volumes in the bass do not set this flag.
    style.chordsHaveVolumes = !style.chords.volumes.empty();
    return style;
}

// Keeps the order of the table, so row k becomes element k. styleIndex relies on that: 17 means
// Waltz in the rows and in the finished list. Inserting a row in the middle would shift the number
// of each style after it.
std::vector<Style> buildBuiltinStyles()
{
    std::vector<Style> styles;
    styles.reserve (styleRows.size());
    for (const auto& row : styleRows)
        styles.push_back (buildStyle (row));
    // Reached once per finished list, not once per style, so the 62 rows add 1 to the counter.
    detail::countStyleTableBuild();
    return styles;
}

} // namespace

namespace detail
{
// Sits outside the unnamed namespace so that RhythmFigures.cpp can count its build here too, while
// the counter itself stays private. Relaxed order is enough because the number guards no other
// data: the finished tables are handed between threads by the initialisation of the function-local
// statics.
void countStyleTableBuild() noexcept { tableBuilds.fetch_add (1, std::memory_order_relaxed); }
} // namespace detail

// Gives the rows as written, without parsing or allocating, so it can be called before the styles
// are built. Row k describes the same style as element k of builtinStyles().
const std::array<StyleRow, numBuiltinStyles>& builtinStyleRows() noexcept
{
    return styleRows;
}

// The first call parses the whole table and allocates; later calls return the same vector. It is
// const and does not grow afterwards, so references and pointers to its styles stay valid until
// static objects are destroyed at exit. If the build threw, the static would remain unset and the
// next call would try again.
const std::vector<Style>& builtinStyles()
{
    // Concurrent first callers wait for the one build; afterwards this is a plain read.
    static const std::vector<Style> styles = buildBuiltinStyles();
    return styles;
}

// Accepts any float and returns an index that is valid for the table. Fractions are cut off rather
// than rounded: 17.9 gives 17. Values past either end give the nearest end, so 1e30 gives 61 and
// -5 gives 0, while NaN gives 0.
int styleIndex (float styleValue) noexcept
{
    // The tests below are written as a negated "less than" and "greater than" because comparisons
    // with NaN are false. NaN therefore enters the first branch, where isnan separates it from
    // values that are simply too large. Written as >= the test would let NaN through to the
    // conversion, which is undefined for it.
    constexpr int last = numBuiltinStyles - 1;
    // Compared as a float first so that huge values and NaN never reach the int conversion.
    if (!(styleValue < (float) numBuiltinStyles))
        return std::isnan (styleValue) ? 0 : last;
    // -1 is a sufficient bound, since the conversion cuts towards zero: -0.5 becomes 0 without
    // help. From -1 downwards, including minus infinity, the answer is given here and nothing is
    // converted.
    if (!(styleValue > -1.0f))
        return 0;
    // Only values above -1 and below the number of styles arrive here, so the conversion is
    // defined and already lands in the table. The limit repeats that guarantee in integers.
    return juce::jlimit (0, last, (int) styleValue);
}

// A user style takes precedence, and styleValue is then not looked at. The returned reference
// points at the caller's own object in that case, so it is good only while that object lives and
// stays unchanged; a built-in style has no such limit.
const Style& currentStyle (float styleValue, const Style* activeUserStyle)
{
    if (activeUserStyle != nullptr)
        return *activeUserStyle;
    // The index is already held to the table, so the unchecked access stays in range. If nothing
    // has built the list yet, this line does so, with the parsing and allocation that brings.
    return builtinStyles()[(size_t) styleIndex (styleValue)];
}

// The results are dropped: the calls are made for the building they trigger. Running it again
// costs three cheap calls and rebuilds nothing, as both lists live in statics.
void initStyleTables()
{
    builtinStyles();
    // Only returns the constant figure table; the parsed figures are built by the next call.
    rhythmFigures();
    // Any arguments would do, because the first call builds the lists of all three metres at once.
    // These stand for figure 0 in a 4/4 bar: four quarters with a beat of one.
    rhythmForMeter (0, 4.0, 1.0);
}

// Shows whether the tables were built, and how often. It is 0 before first use and 2 after
// initStyleTables: one for the styles and one for the three rhythm lists together. Later lookups
// leave it at 2, so a rise during playback would mean a build had run there. Direct calls of
// buildRhythmTables are not included, since the counting happens around them and not inside.
int styleTableBuildCount() noexcept
{
    // A plain atomic read: it may be made from any thread but does not wait for a build in
    // progress, which is counted only at its end.
    return tableBuilds.load (std::memory_order_relaxed);
}

} // namespace theory
