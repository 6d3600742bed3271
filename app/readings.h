#pragma once

#include "conversion/command.h"
#include "reading/syllable.h"

#include <QString>

#include <memory>

namespace lumetra {

class TextBox;

// The reading choices the window offers besides its described rule, and
// remembers for the user.
struct ReadingChoices {
    bool inWords = false; // 按词语读音: each row read in context
    reading::ToneStyle tone = reading::ToneStyle::Marks;
    // 声调 连写: pinyin written by word, with tone marks; only with
    // inWords, which it needs.
    bool byWord = false;
    // 声调 注音: bopomofo with its tone marks, in either mode.
    bool zhuyin = false;

    // Whether "查询" runs as described: the script, one reading per
    // character, tone marks.
    bool Described() const { return !inWords && tone == reading::ToneStyle::Marks && !zhuyin; }

    // The choices remembered in $XDG_CONFIG_HOME/lumetra/lumetra.conf; the
    // defaults where there is none, or it cannot be read, or it holds
    // anything else.
    static ReadingChoices Load();
    // Remembers them (only called when the user changes one).
    void Save() const;
};

// The folder the user last saved a page in (remembered with the reading
// choices once a page is saved); empty when none is.
QString PageFolder();
void RememberPageFolder(const QString& folder);

// A system error (errno) as a person reading Chinese is told it, reading
// a file or writing one; the system's own text for the rarer ones.
QString SystemErrorText(int error, bool writing = false);

// "查询" by the reading engine: empties Memo2, then writes one row for each
// of Memo1's rows (as Memo1 counts them): the readings of the row's
// characters as `lumetra-pinyin` reads the row's whole paragraph, so that a
// word the box wraps keeps its reading: in context (the installed reading
// table and the user's words file) when `choices.inWords`, else with the one
// reading per character that the dictionary text in Memo_PY gives; in the
// choices' tone style. The paragraphs are converted on a helper thread; `progress` is called as ConvertMemo calls it
// and may cancel; Memo2 then holds the rows finished. A row that cannot be
// read (the reading table or the words file cannot be loaded, or memory ran
// out) gives an empty line, counted as failed with the reason.
ConvertReport ConvertMemoByEngine(TextBox& Memo1, TextBox& Memo2, const TextBox& Memo_PY,
                                  const ReadingChoices& choices, const ConvertProgress& progress = {});

// A ruby page of `text` (its lines as the box holds them, CR LF), read in
// context with the user's words, in the choices' tone style (by word when
// they say so): what `lumetra-pinyin --format=ruby` writes. Raises Exception with a message in
// Chinese when the reading table or the words file cannot be loaded.
QByteArray RubyPage(const QString& text, const ReadingChoices& choices);

} // namespace lumetra
