#pragma once

#include "reading/syllable.h"

#include <algorithm>
#include <string>

namespace lumetra::render {

using reading::SyllableForm;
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
    // Pages as worksheets: when `pinyinFor` lists characters, only they
    // (or the words that hold one) show pinyin, the rest stand bare; those
    // `blankFor` lists (alone or with `pinyinFor`) have a write-in box of
    // one size above them instead, their answer absent from the page, and
    // are marked with a dot below. Sorted code points (Listed keeps them so).
    std::u32string pinyinFor = {}, blankFor = {};
    // Pages: the text once more at the end, after a page break, every
    // character with its pinyin (the worksheet's key).
    bool answerKey = false;
    // The key's own lines: every pinyin shown, the answers (`blankFor`'s
    // characters) marked.
    bool key = false;
    // Pages: a line for the pupil's name, class and date under the heading.
    bool worksheetHeader = false;
    // Pages: the line height in tenths (25: 2.5 lines); 0: the page's own.
    unsigned lineSpacingTenths = 0;
    SyllableForm form = SyllableForm::Whole; // what of each syllable is written
    bool ywInitials = false;                 // Initial and Final forms: y and w count as initials

    static bool Listed(const std::u32string& list, char32_t c)
    {
        return std::binary_search(list.begin(), list.end(), c);
    }
    bool Worksheet() const { return !pinyinFor.empty() || !blankFor.empty(); }
    // Whether a character stands bare, without pinyin or a box.
    bool Bare(char32_t c) const { return !key && !pinyinFor.empty() && !Listed(pinyinFor, c) && !Listed(blankFor, c); }
    // Whether a character has a box (not in the key).
    bool Blank(char32_t c) const { return !key && Listed(blankFor, c); }
    // Whether a character is an answer the key marks.
    bool Answer(char32_t c) const { return key && Listed(blankFor, c); }
    reading::SyllableStyle Syllables() const { return {tone, v, form, ywInitials}; }
};

} // namespace lumetra::render
