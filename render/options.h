#pragma once

#include "reading/syllable.h"

namespace lumetra::render {

using reading::ToneStyle;

enum class Format {
    Text, // each read character becomes its reading and one space; the rest is copied
    Ruby, // a UTF-8 HTML5 page: <ruby>字<rt>zì</rt></ruby>, the rest escaped, a block per line
    Json, // JSON Lines: per line its number, text and tokens
};

// How read lines are written (which readings are chosen is
// reading::ReadOptions).
struct WriteOptions {
    ToneStyle tone = ToneStyle::Marks;
    bool v = false; // ü written as v
    Format format = Format::Text;
    bool toneColours = false;   // pages: readings coloured by tone
    bool markUncertain = false; // pages: readings of a default or rule marked
    unsigned characterPoints = 0; // pages: the characters' size in points, on screen and in print; 0: the page's own
    unsigned pinyinPercent = 50;  // pages: the pinyin's size, of the characters'
    // Pinyin written by word (render/speller.h), from a reader that divides
    // written words (reading::ReadOptions::byWord).
    bool byWord = false;
};

} // namespace lumetra::render
