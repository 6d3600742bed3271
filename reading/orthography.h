#pragma once

#include "reading/readingtable.h"
#include "reading/readline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::reading {

class UserWords;

// How a read character is written when pinyin is written by word
// (ReadLine::spelling): what stands between it and the read character
// before it, and whether its syllable takes a capital.
enum Spelling : std::uint8_t {
    kJoined = 0, // one written word with the syllable before
    kSpace = 1,  // a new written word
    kHyphen = 2, // joined by a hyphen (dì-yī, yīfān-fēngshùn)
    kJointMask = 3,
    kCapital = 4, // a proper noun's word, a name's part
    kGoesOn = 8,  // a function word, which goes on with a sentence after a quotation (…”而)
};

// Divides a read run's words into written words, as the national
// orthography (GB/T 16159) writes pinyin. The word cut and the readings
// come first; then, in order:
// - a word of the table or the user's is one written word, except as its
//   written form divides, capitalises or hyphenates it (ReadingTable::FormOf);
// - joined to the word before: 们; the aspect particles 了 着 过 after a
//   verb or adjective (but 了 before the end of a clause, a modal particle,
//   stands apart); erhua r; a one-character word
//   reduplicated (rénrén, kànkan); a one-character verb's one-character
//   complement (kànjiàn, zǒujìn; not after a modal verb), but a directional
//   complement of two syllables apart from its verb (zǒu jìnlái); the suffixes 性
//   者 化 after a word of two characters or more, 家 after a noun of two or
//   more; the prefixes 副 总 非 反 超 before a noun or title;
// - numbers written in characters, from words that are all numerals:
//   hundreds, thousands, tens with units each one word (yībǎi èrshíwǔ), 万
//   and 亿 joined to one digit or 十 but apart after longer numbers, 零
//   apart, digits without units one word each (years: yī jiǔ jiǔ qī); a
//   numeral word with a measure word of its own (一个, 三天) written apart,
//   and so a measure word after a numeral that a word joined to a noun
//   (三个人: 个人, sān gè rén), and 多 of an estimate (40多种: duō zhǒng);
//   第 before a numeral with a hyphen (dì-yī);
// - names: a surname (a character standing alone that the table flags)
//   before a title is capitalised (Wáng lǎoshī), its given name of one or two
//   characters before the title joined and capitalised; 老 小 阿 before a
//   surname are capitalised words of their own (Lǎo Zhāng); a one-character
//   generic place word (省 市 县 区 …) after a place name is capitalised
//   (Běijīng Shì); a compound surname's given name of one or two
//   characters is joined and capitalised (Ōuyáng Míng); in names mode the run is one name: surname, then given
//   name, each one capitalised word; a foreign name's parts, parted by an
//   interpunct, each one word whatever the word cut made of it (Nánxī
//   Wēichè Lánhuò'ēn).
// Sentence capitals and punctuation are the writer's.
class Orthography {
public:
    explicit Orthography(const ReadingTable& table);

    // Sets line.spelling for the characters of the words from
    // line.words[firstWord] on, which are one run's, read already.
    void Divide(ReadLine& line, std::size_t firstWord, const UserWords* user, bool names) const;

private:
    void Numbers(ReadLine& line, std::size_t firstWord) const;
    void Doubled(ReadLine& line, std::size_t firstWord) const;
    // The neutral tone of a syllable (xi1: xi5), or the syllable itself.
    std::uint16_t Light(std::uint16_t s) const { return s < light_.size() ? light_[s] : s; }
    bool Verb(const ReadWord& w) const;
    void ForeignName(ReadLine& line, std::size_t firstWord) const;
    bool ClauseEndsAfter(const ReadLine& line, std::size_t k) const;

    const ReadingTable* table_;
    std::uint16_t r_; // erhua
    std::uint16_t er_; // 儿 read as a syllable of its own
    std::vector<std::uint16_t> light_;
};

} // namespace lumetra::reading
