#pragma once

// The file format of readings.dat, described once: the loader
// (reading/readingtable.cpp) uses these declarations as they stand, and
// tools/gen_reading_table.py reads this header to write them (the
// constants, the enums and the structs between the markers below). Keep
// to the forms used here: one field per line, fixed-width types, no
// padding (the loader asserts that), integer literals for constants.
//
// A file is a Header, a SectionEntry for each Section, then the sections
// in the order of the enum, each on an 8-byte boundary and padded with
// zero bytes. Integers are in the writer's byte order (Header::byteOrder
// tells); a reader of the other order turns them, field by field, as these
// records lay them out. The checksum covers the whole file as written.

#include <cstdint>
#include <type_traits>

namespace lumetra::reading::format {

// format:begin

inline constexpr char kMagic[8] = "LMREAD\x1A";
inline constexpr std::uint32_t kVersion = 16;
// Written as the writer's machine stores it: 04 03 02 01 on little-endian.
inline constexpr std::uint32_t kByteOrder = 0x01020304;
inline constexpr std::uint16_t kNoSyllable = 0xFFFF;
inline constexpr std::uint16_t kNotAWord = 0xFFFF;
// Character::script: a character written only in simplified or only in
// traditional text (as CC-CEDICT's words show them).
inline constexpr std::uint8_t kSimplifiedOnly = 1;
inline constexpr std::uint8_t kTraditionalOnly = 2;
inline constexpr std::uint8_t kScriptMask = 3;
// Character::script, above the script: a character that may begin a
// personal name (a surname), one that may be in a given name (CharInfo
// has their costs).
inline constexpr std::uint8_t kNameStart = 4;
inline constexpr std::uint8_t kGivenName = 8;
// A name cost of a character that never begins or is in a name.
inline constexpr std::uint16_t kNotAName = 0xFFFF;
// Context beyond the ends of a line, as rules name it.
inline constexpr std::uint32_t kLineStart = 0x110000;
inline constexpr std::uint32_t kLineEnd = 0x110001;
// A rule's word context names a word of two characters or more by this
// plus its node (Cell::bits; node 0 is none); a single character by its
// code point.
inline constexpr std::uint32_t kWordKeyBase = 0x200000;
// A class context where there is no word (the start or end of a run).
inline constexpr std::uint32_t kNoWordClass = 16;
// The filter in front of the rules: 2^kRuleFilterWordBits 64-bit words;
// a rule with hash h (below) sets bits h & 63, h >> 6 & 63 and h >> 12 & 63
// of word h >> (32 - kRuleFilterWordBits), so that a rule whose three bits
// are not all set is not there, at one load.
inline constexpr std::uint32_t kRuleFilterWordBits = 10;
// Multipliers of the rules' hash table, 32 bits, top bits taken: (key *
// kHashA ^ a * kHashB ^ b * kHashC).
inline constexpr std::uint32_t kHashA = 0x9E3779B1;
inline constexpr std::uint32_t kHashB = 0x85EBCA77;
inline constexpr std::uint32_t kHashC = 0xC2B2AE3D;
// The words are a trie laid out as a double array (kCells): the cell of the
// prefix that a character continues from a prefix is cells[base + code],
// base the prefix's (Character::stateBase, Cell::base) and code the
// character's (Character::code), and it is that prefix when its check is
// that base. Bases are unique and at least 1, a base of 0 leads nowhere,
// and every base plus Header::codeCount lies within the cells, so that any
// lookup does. An empty cell's check is kEmptyCell. Codes go by how often
// a character is used and the bases by how often their words are, most
// often first, so that what is read most lies together.
inline constexpr std::uint32_t kEmptyCell = 0xFFFFFFFF;
// Cell::bits, from the top: whether rules of its own may read the word
// otherwise (1: a word of two readings by role, whose rules are keyed by
// its word key), whether the prefix has three characters or more (1), the
// cost of the word it is (16; kNotAWord: none), its class (4), its node
// (kCellNodeBits: how rules and word forms name it), and in the low
// kCellSyllableBits * 2 bits, for a word of two characters its syllables
// (the first above), for a longer word where its syllables start in
// kWordReadings.
inline constexpr std::uint32_t kCellRuledShift = 63;
inline constexpr std::uint32_t kCellLongShift = 62;
inline constexpr std::uint32_t kCellCostShift = 46;
inline constexpr std::uint32_t kCellClassShift = 42;
inline constexpr std::uint32_t kCellNodeShift = 22;
inline constexpr std::uint32_t kCellNodeBits = 20;
inline constexpr std::uint32_t kCellSyllableBits = 11;
// Cell::base: the base in the low kCellBaseBits bits; above them, bit k is
// set when a character whose code is k modulo 8 goes on from the prefix (a
// filter: a clear bit spares the load of a cell that is not there).
inline constexpr std::uint32_t kCellBaseBits = 24;

enum Section : std::uint32_t {
    kSyllableOffsets,  // std::uint32_t, one more than the syllables: where each name starts
    kSyllableText,     // char: the names ("zhong1": letters, v for ü, tone 1-5) back to back
    kDense,            // Character, one per code point from Header::denseFirst
    kExtra,            // Extra, by code point: characters outside the dense range
    kCells,            // Cell: the trie of words, as a double array
    kWordReadings,     // std::uint16_t: syllables of words of three characters or more
    kCharInfo,         // CharInfo; record 0 is empty
    kCharReadings,     // std::uint16_t: syllables listed by CharInfo
    kRules,            // Rule: a hash table of 2^ruleBits slots, linear probing
    kRuleFilter,       // std::uint64_t: 2^kRuleFilterWordBits words, over the rules' hash
    kSimplifiedOf,     // std::uint32_t pairs: a character written only in traditional text, then its simplified
                       // form; by the first, ascending
    kWordForms,        // WordForm: how words are written by word, by key, ascending
    kCharReadingFlags, // std::uint8_t, one per kCharReadings: kCommonReading...
    kModelHeads,       // ModelHead: the characters read by a learned model, by code point, ascending
    kModelWeights,     // ModelWeight: each model's weights, a hash table of its own (ModelHead)
    kWordAlternatives, // std::uint16_t: the syllables of words' other readings, which word rules name; padded
    kSectionCount
};

// What a word is, from its part of speech (jieba's tags), for rules that
// look at the words around a character.
enum WordClass : std::uint8_t {
    kOther,
    kNoun,
    kVerb,
    kAdjective,
    kAdverb,
    kNumeral,
    kMeasure,
    kPronoun,
    kPreposition,
    kConjunction,
    kParticle,
    kTime,
    kPlace,
    kPersonName,
    kIdiom,
    kTitle, // a title or form of address: 先生, 老师, 经理
};

// Which context a rule of a character standing alone names (Rule::key).
// a and b as the kind says; "before"/"after" are the characters next to it
// in the line, "word" the words (tokens) next to it in its run.
enum RuleKind : std::uint8_t {
    kPrevious,        // a: the character before
    kNext,            // a: the character after
    kTwoBefore,       // a b: the two characters before
    kTwoAfter,        // a b: the two characters after
    kAround,          // a: before, b: after
    kDoubledBefore,   // one read character twice just before it (慢慢地)
    kPreviousClass,   // a: the WordClass of the word before (kNoWordClass at the start of its run)
    kNextClass,       // a: the WordClass of the word after
    kClassAround,     // a: the class before, b: the class after
    kPreviousWord,    // a: the word before (kWordKeyBase + node, or a code point)
    kNextWord,        // a: the word after
    kEarlierWord,     // a: a word anywhere before it in its run
    kLaterWord,       // a: a word anywhere after it in its run
    kNameBeforeTitle, // it starts a name: one or two single characters, not verbs or function words, then a title
    kNoLaterClass, // a: a WordClass no word after it in its run has (为 wéi where no verb follows: 职业为教师)
    kRuleKindCount
};

struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t byteOrder;
    std::uint64_t fileSize;
    std::uint64_t checksum; // XXH3 (64 bits) of the whole file with this field zero
    std::uint32_t sectionCount;
    std::uint32_t denseFirst;
    std::uint32_t unknownCost; // of a character that is no word of its own
    std::uint32_t maxWordLength;
    std::uint32_t ruleBits;
    std::uint32_t codeCount; // one more than the largest Character::code
    // A personal name's given name of one character, of two (what the
    // names stage adds to its characters' costs: reading/names.h).
    std::uint32_t givenOneCost;
    std::uint32_t givenTwoCost;
};

struct SectionEntry {
    std::uint64_t offset; // from the start of the file
    std::uint64_t count;  // of records
};

// A character: as a word of its own, and as the start of longer ones.
struct Character {
    std::uint32_t stateBase; // the words that go on from it (kCells); 0: none
    std::uint16_t code;      // as a word's second character or later (kCells); 0: never one
    std::uint16_t cost;      // as a word of its own (kNotAWord: unknownCost)
    std::uint16_t info;      // its CharInfo, 0: none
    std::uint8_t wordClass;  // as a word of its own
    std::uint8_t script;     // kSimplifiedOnly, kTraditionalOnly or 0: written in both; kNameStart, kGivenName
    std::uint16_t ruleKinds; // bit k: it has rules of RuleKind k
    std::uint16_t syllable;  // reading when it stands alone; kNoSyllable: not read
};

struct Extra {
    std::uint32_t codePoint;
    Character entry;
};

// A prefix of two characters or more, in the trie's double array.
struct Cell {
    std::uint32_t check; // the base it was reached from; kEmptyCell: none
    std::uint32_t base;  // of the prefixes that go on from it (0: none), and a filter of them (kCellBaseBits)
    std::uint64_t bits;  // kCell...: cost, class, node, syllables
};

// Every reading a character has, its default first, then those in common
// use, each group most usual first (none, readingCount 0, for a character
// that has a record for its name costs only).
struct CharInfo {
    std::uint32_t readingStart; // in kCharReadings (and kCharReadingFlags)
    std::uint16_t readingCount;
    std::uint16_t commonCount; // the first readings, in common use
    std::uint16_t flags;       // kParticleChar, kSuffixChar, kRoleChar
    std::uint16_t model;       // its ModelHead + 1; 0: none
    // As in a personal name: the cost of beginning one (as its surname),
    // of each place in a given name (kNotAName: none; costs as words'), and
    // its reading as a surname (kNoSyllable: none).
    std::uint16_t startCost;
    std::uint16_t givenCost;
    std::uint16_t surname;
    std::uint16_t reserved;
};

// CharInfo::flags: a particle (a neutral-tone entry glossed as a particle,
// marker or interjection), a suffix (one glossed as a suffix), a character
// the grammar reads by its role, its default included (地 dì where it is no
// particle): no model reads it.
inline constexpr std::uint16_t kParticleChar = 1;
inline constexpr std::uint16_t kSuffixChar = 2;
inline constexpr std::uint16_t kRoleChar = 4;
// kCharReadingFlags: what the dictionary says of each reading of a
// character: in a common sense; its own (not only "used in" some words,
// nor another form's); only as a name other than a surname; counted in
// Unihan's corpus (kHanyuPinlu); the reading of one of its own entries.
inline constexpr std::uint8_t kCommonReading = 1;
inline constexpr std::uint8_t kOwnReading = 2;
inline constexpr std::uint8_t kNameReading = 4;
inline constexpr std::uint8_t kCorpusReading = 8;
inline constexpr std::uint8_t kEntryReading = 16;

// When the context (a, b) of its kind is around the character, it reads
// `syllable`; of the rules that match, the lowest rank wins. Rules of the
// grammar rank below kFittedRank, those fitted on annotated sentences from
// it on. A word's rule (key: its word key | kind << 24; the contexts
// before it and after it) gives the reading whose syllables start at
// `syllable` in kWordAlternatives.
inline constexpr std::uint16_t kFittedRank = 0x8000;
struct Rule {
    std::uint32_t key; // the character | kind << 24; 0: an empty slot
    std::uint32_t a;
    std::uint32_t b;
    std::uint16_t syllable;
    std::uint16_t rank;
};

// WordForm::flags: the character is a surname (CC-CEDICT's "surname"); the
// word may be a verb (jieba tags it one, or a sense of it is glossed
// "to ..."), as the aspect particles after it tell.
inline constexpr std::uint16_t kSurnameFlag = 1;
inline constexpr std::uint16_t kVerbFlag = 2;

// How a word is written when pinyin is written by word, where that is not
// its syllables joined in lower case; bit k of a mask is the word's
// syllable k. Keyed as rules name words: kWordKeyBase + node for a word of
// two characters or more, the code point for a single character.
struct WordForm {
    std::uint32_t key;
    std::uint16_t capitals; // written with a capital
    std::uint16_t spaces;   // a space before it: the word is written as several
    std::uint16_t hyphens;  // a hyphen before it
    std::uint16_t flags;    // kSurnameFlag, kVerbFlag
    std::uint16_t light;    // light (neutral) as CC-CEDICT writes it, which pinyin by word follows
    std::uint16_t reserved;
};

// A learned model of a character standing alone (multinomial logistic
// regression over features of its context): each class's score is its bias
// plus the weights of the features present, in units of 1 / kWeightScale;
// the highest score wins, the first class on a tie.
inline constexpr std::uint32_t kModelClasses = 4;
inline constexpr std::int32_t kWeightScale = 1024;
// Character::ruleKinds: the character has a model (CharInfo::model).
inline constexpr std::uint16_t kHasModel = 0x8000;
// ModelHead::flags: a fitted rule that matches decides before the model
// (where the rules held out better than the model).
inline constexpr std::uint16_t kFittedRulesFirst = 1;
struct ModelHead {
    std::uint32_t character;
    std::uint32_t weightStart; // in kModelWeights
    std::uint32_t weightBits;  // the model's weights: 2^weightBits slots from weightStart
    std::uint16_t classes[4];  // syllables; the first classCount are used
    std::int16_t bias[4];
    std::uint16_t classCount;
    std::uint16_t flags; // kFittedRulesFirst
};

// What a model's feature names (ModelWeight::key = kind << 48 | a << 24 |
// b; a and b below 2^24: code points, kLineStart, kLineEnd, word keys,
// classes, syllables). Characters are those of the line, words those of
// the character's run, as for rules.
enum FeatureKind : std::uint8_t {
    kFeaturePrevious,      // a: the character before
    kFeatureNext,          // a: the character after
    kFeatureSecondBefore,  // a: the character two before
    kFeatureSecondAfter,   // a: the character two after
    kFeatureThirdBefore,   // a: the character three before
    kFeatureThirdAfter,    // a: the character three after
    kFeatureTwoBefore,     // a b: the two characters before
    kFeatureTwoAfter,      // a b: the two characters after
    kFeatureAround,        // a: before, b: after
    kFeaturePreviousWord,  // a: the word before (as rules name words)
    kFeatureNextWord,      // a: the word after
    kFeaturePreviousClass, // a: the WordClass of the word before (kNoWordClass: none)
    kFeatureNextClass,     // a: the WordClass of the word after
    kFeatureClassAround,   // a: the class before, b: the class after
    kFeatureShapeAround,   // a, b: the kind of character before and after (kShape...)
    kFeatureRules,         // a: the reading the rules or the default give, b: 1 where a fitted rule gave it
    kFeatureKindCount
};
// kFeatureShapeAround: a character read, other letters or digits,
// punctuation or space, the edge of the line.
inline constexpr std::uint32_t kShapeRead = 0;
inline constexpr std::uint32_t kShapeOther = 1;
inline constexpr std::uint32_t kShapePunctuation = 2;
inline constexpr std::uint32_t kShapeEdge = 3;
// An empty slot of a model's weights.
inline constexpr std::uint64_t kNoFeature = 0xFFFFFFFFFFFFFFFF;
// Where a feature's slot is: the top weightBits bits of key * kFeatureHash,
// then the next slots (linear probing, at most three quarters full).
inline constexpr std::uint64_t kFeatureHash = 0x9E3779B97F4A7C15;
struct ModelWeight {
    std::uint64_t key; // kNoFeature: an empty slot
    std::int16_t weight[4];
};

// format:end

static_assert(std::has_unique_object_representations_v<Header> &&
                  std::has_unique_object_representations_v<SectionEntry> &&
                  std::has_unique_object_representations_v<Character> &&
                  std::has_unique_object_representations_v<Extra> &&
                  std::has_unique_object_representations_v<CharInfo> &&
                  std::has_unique_object_representations_v<Rule> && std::has_unique_object_representations_v<Cell> &&
                  std::has_unique_object_representations_v<WordForm> &&
                  std::has_unique_object_representations_v<ModelHead> &&
                  std::has_unique_object_representations_v<ModelWeight>,
              "records have no padding: the writer packs them field by field");

} // namespace lumetra::reading::format
