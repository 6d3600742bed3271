/*
 * Reads text in one fixed style and turns it into converted text, annotated characters, words,
 * sort keys or search hits. The constructor settles which table is read and how each syllable id
 * is written; the methods then only look these up. Convert passes large pieces to a line
 * converter, while the others take the text line by line through ForEachLine and read each line
 * into one shared workspace, so a line's result must be used before the next is read. Results stay
 * in the session's own buffers until the next call of the same kind. Positions are bytes from the
 * start of the whole text, so each line's offset is added to those within the line.
 */
#include "api/session.h"

#include "reading/reader.h"
#include "reading/readingtable.h"
#include "reading/readline.h"
#include "render/speller.h"
#include "stream/defaultrule.h"
#include "text/encoding.h"

#include <algorithm>
#include <cstring>

namespace lumetra::api {

namespace {

// ASCII is stepped over a byte at a time, and only other bytes go to the scanner. It is told how
// many bytes remain, so a sequence cut off by the end is not read past it. Empty text is valid.
bool ValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const Utf8Sequence s = ScanUtf8(p, static_cast<std::size_t>(end - p));
        if (!s.valid)
            return false;
        p += s.length;
    }
    return true;
}

// The user's words are built over the engine's main table, so having them is enough to choose that
// table, whatever the flags say.
bool InContext(const EngineData& engine, const lumetra_style& style)
{
    return (style.flags & (LUMETRA_CONTEXT | LUMETRA_NAMES | LUMETRA_BY_WORD)) || engine.user;
}

reading::ReadOptions Reading(const lumetra_style& style)
{
    reading::ReadOptions read;
    read.sandhi = style.flags & LUMETRA_SANDHI;
    read.names = style.flags & LUMETRA_NAMES;
    read.byWord = style.flags & LUMETRA_BY_WORD;
    return read;
}

render::WriteOptions Writing(const lumetra_style& style)
{
    render::WriteOptions write;
    // The casts check nothing themselves: lumetra_session_new has already refused numbers out of
    // range, and the asserts below tie the enums to the C constants.
    write.tone = static_cast<render::ToneStyle>(style.tone); // the same order
    write.v = style.flags & LUMETRA_V;
    write.byWord = style.flags & LUMETRA_BY_WORD;
    write.form = static_cast<render::SyllableForm>(style.form);
    write.ywInitials = style.flags & LUMETRA_Y_W_INITIALS;
    return write;
}

// Enum values cross the C interface as plain numbers. Each assert pins one late value, so
// inserting or removing an entry before it on one side only stops the build instead of shifting
// the styles or sources silently.
static_assert(static_cast<int>(reading::ToneStyle::AfterVowel) == LUMETRA_TONE_AFTER_VOWEL);
static_assert(static_cast<int>(reading::SyllableForm::Zhuyin) == LUMETRA_FORM_ZHUYIN);
static_assert(static_cast<int>(reading::SyllableForm::WadeGiles) == LUMETRA_FORM_WADE_GILES);
static_assert(static_cast<int>(reading::Source::Name) == LUMETRA_SOURCE_NAME);

std::uint8_t Kind(const reading::ReadWord& w)
{
    // The reader's difference between a pair and a longer word does not reach the caller: both
    // come from the table. The return after the switch serves only a value outside the enum.
    switch (w.kind) {
    case reading::ReadWord::Alone: return LUMETRA_WORD_ALONE;
    case reading::ReadWord::Pair:
    case reading::ReadWord::Word: return LUMETRA_WORD_TABLE;
    case reading::ReadWord::User: return LUMETRA_WORD_USER;
    case reading::ReadWord::Name: return LUMETRA_WORD_NAME;
    }
    return LUMETRA_WORD_TABLE;
}

} // namespace

// The order of the steps counts: the workspace is made for the reader inside lines_, and the
// written forms are asked of that same reader, so lines_ must exist first.
Session::Session(std::shared_ptr<const EngineData> engine, const lumetra_style& style)
    : engine_(std::move(engine)),
      style_(style)
{
    const bool context = InContext(*engine_, style_);
    lines_ = std::make_unique<render::ReadingLines>(context ? engine_->table : engine_->window, Reading(style_),
                                                    Writing(style_), context ? engine_->user : nullptr);
    workspace_ = std::make_unique<render::ReadingLines::Workspace>(lines_->Reader());
    // The rule can stand in for the reader only where nothing asks for context and the output is
    // plain tone-marked pinyin without sandhi or v. In all other cases rule_ stays null and
    // Convert uses lines_, as the other methods do in either case.
    if (!context && style_.tone == LUMETRA_TONE_MARKS && style_.form == LUMETRA_FORM_PINYIN &&
        !(style_.flags & (LUMETRA_V | LUMETRA_SANDHI)))
        rule_ = stream::DefaultRuleLines(stream::RuleScope::Everything);
    const reading::Reader& reader = lines_->Reader();
    const reading::SyllableStyle syllables = Writing(style_).Syllables();
    // One entry per syllable id, in id order, so an id is the index. The vector is not changed
    // after this, which lets Annotate hand out pointers into its strings.
    written_.reserve(reader.SyllableCount());
    for (std::size_t id = 0; id < reader.SyllableCount(); ++id)
        written_.push_back(reading::RenderSyllable(reader.SyllableName(id), syllables));
}

template <class Line>
bool Session::ForEachLine(std::string_view text, Line&& line)
{
    // The whole text is checked before the first line is handed on, so a refused text never leaves
    // half a result.
    if ((style_.flags & LUMETRA_STRICT_UTF8) && !ValidUtf8(text))
        return false;
    std::size_t from = 0;
    // Runs at least once, and a final line feed gives an empty last line: "a\n" calls line with
    // "a" at 0 and with "" at 2. A later line has an offset above 0, by which callers know that a
    // line feed came before it.
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        line(text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from), from);
        if (lf == std::string_view::npos)
            return true;
        from = lf + 1;
    }
}

lumetra_status Session::Convert(std::string_view text)
{
    if ((style_.flags & LUMETRA_STRICT_UTF8) && !ValidUtf8(text))
        return LUMETRA_E_UTF8;
    // In pieces of whole lines, each written straight after the last: the
    // output's memory stays what the text needs, touched once.
    constexpr std::size_t kPiece = 64 << 10;
    // Only lines_ needs the workspace; the rule is called with null.
    const LineConverter& converter = rule_ ? *rule_ : static_cast<const LineConverter&>(*lines_);
    LineConverter::Workspace* workspace = rule_ ? nullptr : workspace_.get();
    outputSize_ = 0;
    std::uint64_t line = 1;
    // The second condition lets empty text through once, so the buffer exists and gets its closing
    // zero even then.
    for (std::size_t from = 0; from < text.size() || from == 0;) {
        std::size_t to = text.size();
        if (text.size() - from > kPiece) {
            // The search starts 64 KiB into the piece, so a piece ends at the first line feed from
            // there on and no line is split. A single line longer than that goes whole, and the
            // last piece takes what is left.
            const std::size_t lf = text.find('\n', from + kPiece);
            to = lf == std::string_view::npos ? text.size() : lf + 1;
        }
        // Room is made for the bound, not the real size, before the pointer is taken, because
        // growing moves the buffer. Only the bytes really written are then counted, and the next
        // piece starts right after them.
        Room(outputSize_ + converter.OutputBound(to - from) + 1);
        char* const at = Out() + outputSize_;
        const LineConverter::Result r = converter.Convert(workspace, text.data() + from, to - from, at, true, line);
        outputSize_ += static_cast<std::size_t>(r.out - at);
        // Carries the line number on, so that the next piece starts counting where this one
        // stopped.
        line += r.lineFeeds;
        if (to == text.size())
            break;
        from = to;
    }
    Room(outputSize_ + 1);
    Out()[outputSize_] = '\0';
    return LUMETRA_OK;
}

// Grows the buffer to hold at least size bytes and keeps the outputSize_ bytes already written. It
// never shrinks, so later calls reuse the memory.
void Session::Room(std::size_t size)
{
    if (size <= outputCapacity_)
        return;
    constexpr std::size_t kLarge = 4 << 20;
    // At least doubles, so many small pieces do not each cause a copy. From 1000 bytes, a need of
    // 1200 gives 2000, and a need of 5000 gives 5000.
    const std::size_t capacity = std::max(size, 2 * outputCapacity_);
    if (capacity < kLarge) {
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (outputSize_ > 0)
            std::memcpy(grown.get(), Out(), outputSize_);
        small_ = std::move(grown);
    } else {
        // The old bytes are copied while Out() still names the old buffer, and only then is the
        // new one moved in. Capacity only rises, so once big_ is in use the branch for small
        // buffers is not reached again.
        BigBuffer grown(capacity);
        if (outputSize_ > 0)
            std::memcpy(grown.get(), Out(), outputSize_);
        big_ = std::move(grown);
        small_.reset();
    }
    outputCapacity_ = capacity;
}

lumetra_status Session::Annotate(std::string_view text)
{
    chars_.clear();
    candidates_.clear();
    const reading::ReadingTable& table = lines_->Reader().Table();
    const bool ok = ForEachLine(text, [&](std::string_view bytes, std::size_t at) {
        // The reader never sees line feeds, so each gets an entry of its own here, with no
        // reading, and the entries cover the text without a gap. In "a\nb" the second line starts
        // at 2 and the line feed spans 1 to 2.
        if (at > 0) { // the line feed before it
            lumetra_char lf{};
            lf.begin = static_cast<std::uint32_t>(at - 1);
            lf.end = static_cast<std::uint32_t>(at);
            chars_.push_back(lf);
        }
        const reading::ReadLine& line = lines_->Read(*workspace_, bytes, true);
        std::size_t word = 0;
        for (std::size_t k = 0; k < line.size; ++k) {
            lumetra_char c{};
            c.begin = static_cast<std::uint32_t>(at + line.start[k]);
            // The start array has one entry more than the line has characters, so the last
            // character's end is found in the same way.
            c.end = static_cast<std::uint32_t>(at + line.start[k + 1]);
            // Syllables are read only below line.context; characters from there on are listed
            // without a reading.
            const std::uint16_t id = k < line.context ? line.syllables[k] : reading::ReadLine::kNoSyllable;
            if (id != reading::ReadLine::kNoSyllable) {
                c.reading = written_[id].c_str();
                c.reading_size = static_cast<std::uint32_t>(written_[id].size());
                c.source = static_cast<std::uint8_t>(line.sources[k]);
                // Its readings in common use, the chosen one first, each
                // written form once.
                c.first_candidate = static_cast<std::uint32_t>(candidates_.size());
                // The chosen reading goes in before the table's list is walked, so it is first
                // whatever its place in the table, and the check below keeps it from appearing
                // twice.
                candidates_.push_back(id);
                const reading::ReadingTable::Readings all = table.CharacterReadings(*line.entries[k]);
                // Where the table marks none as common, all the character's readings are offered.
                const std::size_t common = all.common > 0 ? all.common : all.all.size();
                for (std::size_t r = 0; r < common && r < all.all.size(); ++r) {
                    const std::uint16_t other = all.all[r];
                    bool seen = false;
                    // Compares the written forms, not the ids, since two ids may look the same in
                    // this style. Only this character's own part of the shared list is searched.
                    for (std::size_t m = c.first_candidate; m < candidates_.size() && !seen; ++m)
                        seen = written_[candidates_[m]] == written_[other];
                    if (!seen)
                        candidates_.push_back(other);
                }
                c.candidate_count = static_cast<std::uint16_t>(candidates_.size() - c.first_candidate);
                // Words come in text order, so the index only moves forward over the line. A word
                // start is marked only where a word of two or more characters begins at k.
                while (word < line.wordCount && line.words[word].end <= k)
                    ++word;
                c.word_start = word < line.wordCount && line.words[word].begin == k &&
                               line.words[word].end - line.words[word].begin >= 2;
            }
            chars_.push_back(c);
        }
    });
    return ok ? LUMETRA_OK : LUMETRA_E_UTF8;
}

lumetra_status Session::Words(std::string_view text)
{
    words_.clear();
    wordText_.clear();
    spelled_.clear();
    const render::Speller* speller = lines_->Writer().Spelling();
    const bool ok = ForEachLine(text, [&](std::string_view bytes, std::size_t at) {
        const reading::ReadLine& line = lines_->Read(*workspace_, bytes, false);
        // The cut word that holds character k.
        std::size_t word = 0;
        // Moves forward only, so it must be asked for rising positions within a line. It gives
        // null where k lies between words.
        const auto wordAt = [&](std::size_t k) -> const reading::ReadWord* {
            while (word < line.wordCount && line.words[word].end <= k)
                ++word;
            return word < line.wordCount && line.words[word].begin <= k ? &line.words[word] : nullptr;
        };
        const auto add = [&](std::size_t from, std::size_t to, const reading::ReadWord* w, std::string_view written) {
            lumetra_word out{};
            out.begin = static_cast<std::uint32_t>(at + line.start[from]);
            out.end = static_cast<std::uint32_t>(at + line.start[to]);
            out.kind = w ? Kind(*w) : static_cast<std::uint8_t>(LUMETRA_WORD_OTHER);
            out.word_class = w ? w->wordClass : 0;
            // Only the offset and length are kept for now, because spelled_ may move while it
            // grows.
            wordText_.emplace_back(spelled_.size(), written.size());
            spelled_ += written;
            words_.push_back(out);
        };
        // With a speller, it decides where the units fall, and its tokens are taken as they are; a
        // token that is not a word is given as other text. Without one, the cut words are written
        // from the syllables below.
        if (speller) {
            scratch_.Cleared();
            speller->Spell(line, scratch_.text, &scratch_.tokens, nullptr);
            for (const render::Speller::Token& t : scratch_.tokens)
                add(t.begin, t.end, t.word ? wordAt(t.begin) : nullptr,
                    std::string_view(scratch_.text).substr(t.at, t.length));
            return;
        }
        std::size_t k = 0;
        std::string syllables;
        while (k < line.context) {
            // The line is split into words and the stretches between them. With four characters
            // and one word over 1 to 3, the entries are 0 to 1 as other text, 1 to 3 as the word,
            // and 3 to 4 as other text.
            if (const reading::ReadWord* w = wordAt(k); w && w->begin == k) {
                syllables.clear();
                for (std::size_t j = w->begin; j < w->end; ++j)
                    syllables += written_[line.syllables[j]];
                add(k, w->end, w, syllables);
                k = w->end;
                continue;
            }
            std::size_t j = k + 1; // text not read, up to the next word
            while (j < line.context && !(wordAt(j) && wordAt(j)->begin == j))
                ++j;
            add(k, j, nullptr, line.Bytes(k, j));
            k = j;
        }
    });
    // The pointers are set only now that the text of all lines is complete and no longer moves.
    for (std::size_t i = 0; i < words_.size(); ++i) {
        words_[i].written = spelled_.c_str() + wordText_[i].first;
        words_[i].written_size = static_cast<std::uint32_t>(wordText_[i].second);
    }
    return ok ? LUMETRA_OK : LUMETRA_E_UTF8;
}

namespace {

// A syllable's letters without the tone ("lv" for lü).
std::string_view Letters(std::string_view name)
{
    // Only the tone digits 1 to 5 are cut, so "lv4" gives "lv", and a name without a digit comes
    // back whole.
    while (!name.empty() && name.back() >= '1' && name.back() <= '5')
        name.remove_suffix(1);
    return name;
}

char Lower(char c)
{
    // Changes ASCII letters only and ignores the locale, so the bytes of longer UTF-8 characters
    // pass through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// For a syllable named "lv4" the letters gain "lu" and a 1 byte, and the marks gain "24"; "lu4"
// gives the same letters but "14". The two sort together by letters, and the marks decide only
// when all the letters are equal.
lumetra_status Session::SortKey(std::string_view text)
{
    // Three levels, each ended by 0: letters, then tones and ü, then the text.
    std::string letters, marks;
    const reading::Reader& reader = lines_->Reader();
    const bool ok = ForEachLine(text, [&](std::string_view bytes, std::size_t at) {
        if (at > 0)
            letters += '\n';
        const reading::ReadLine& line = lines_->Read(*workspace_, bytes, false);
        for (std::size_t k = 0; k < line.size; ++k) {
            const std::uint16_t id = k < line.context ? line.syllables[k] : reading::ReadLine::kNoSyllable;
            if (id == reading::ReadLine::kNoSyllable) {
                // Bytes 0 and 1 are raised to 2, because 0 ends a level and 1 ends a syllable.
                // Left in, they would break the key's structure.
                for (const char c : line.Bytes(k, k + 1))
                    letters += static_cast<unsigned char>(c) < 2 ? '\x02' : Lower(c);
                continue;
            }
            const std::string_view name = reader.SyllableName(id);
            bool u = false;
            for (const char c : Letters(name)) {
                u = u || c == 'v';
                letters += c == 'v' ? 'u' : c;
            }
            // The 1 byte sorts below every letter, so a shorter syllable comes before a longer one
            // that it begins: "xi" then "an" sorts before "xian".
            letters += '\x01';
            // ü after u (all of lu's tones before lü), then the tone.
            const char tone = name.empty() ? '5' : name.back();
            marks += u ? '2' : '1';
            marks += tone >= '1' && tone <= '5' ? tone : '5';
        }
    });
    if (!ok)
        return LUMETRA_E_UTF8;
    key_ = letters;
    key_ += '\0';
    key_ += marks;
    key_ += '\0';
    // The raw text settles ties between texts that read the same, so their order does not depend
    // on the input order.
    key_.append(text);
    return LUMETRA_OK;
}

lumetra_status Session::Match(std::string_view text, std::string_view query, Found& found)
{
    found = {};
    if ((style_.flags & LUMETRA_STRICT_UTF8) && (!ValidUtf8(text) || !ValidUtf8(query)))
        return LUMETRA_E_UTF8;
    // The query's letters, and after which of them a syllable must end.
    std::string q;
    std::vector<bool> ends;
    // The separators are dropped from the letters and only marked: "xi an" and "xi'an" both give
    // "xian" with the mark on its second letter. Separators before the first letter have nothing
    // to mark and are ignored.
    for (const char c : query) {
        if (c == ' ' || c == '\'') {
            if (!ends.empty())
                ends.back() = true;
            continue;
        }
        q += Lower(c);
        ends.push_back(false);
    }
    // A query of separators alone finds nothing, which is not an error.
    if (q.empty())
        return LUMETRA_OK;
    const reading::Reader& reader = lines_->Reader();
    const reading::ReadingTable& table = reader.Table();
    ForEachLine(text, [&](std::string_view bytes, std::size_t at) {
        // Lines are searched on their own, so a match never runs across a line feed. After the
        // first hit the remaining lines are passed over unread.
        if (found.matched)
            return;
        const reading::ReadLine& line = lines_->Read(*workspace_, bytes, false);
        // What each character may be spelled as: its syllables' letters,
        // or its own bytes.
        std::vector<std::vector<std::string>> spellings(line.context);
        for (std::size_t k = 0; k < line.context; ++k) {
            if (line.syllables[k] == reading::ReadLine::kNoSyllable) {
                std::string own(line.Bytes(k, k + 1));
                for (char& c : own)
                    c = Lower(c);
                spellings[k].push_back(own);
                continue;
            }
            const auto add = [&](std::uint16_t id) {
                std::string letters(Letters(reader.SyllableName(id)));
                for (const std::string& s : spellings[k])
                    if (s == letters)
                        return;
                spellings[k].push_back(letters);
            };
            // The reading chosen in context goes in first, then the common ones, so a query also
            // finds a character by a reading not chosen here. Tones are already cut, so readings
            // that differ only in tone count once.
            add(line.syllables[k]);
            const reading::ReadingTable::Readings all = table.CharacterReadings(*line.entries[k]);
            const std::size_t common = all.common > 0 ? all.common : all.all.size();
            for (std::size_t r = 0; r < common && r < all.all.size(); ++r)
                add(all.all[r]);
        }
        // from[k][p]: the earliest character a match may start at such that
        // the query's first p letters spell the characters from there up to
        // k (kNone: none does).
        constexpr std::uint32_t kNone = 0xFFFFFFFF;
        const std::size_t width = q.size() + 1;
        std::vector<std::uint32_t> from((line.context + 1) * width, kNone);
        // One way only: u in the query also finds v in a spelling, so "lu" finds "lv", but a v in
        // the query needs a v.
        const auto spells = [&](char want, char have) { return want == have || (want == 'u' && have == 'v'); };
        std::uint32_t bestStart = kNone, bestEnd = 0;
        for (std::size_t k = 0; k < line.context; ++k) {
            // The empty beginning of the query fits in front of any character, so a match may
            // start at each k.
            from[k * width] = static_cast<std::uint32_t>(k);
            for (std::size_t p = 0; p < q.size(); ++p) {
                const std::uint32_t start = from[k * width + p];
                if (start == kNone)
                    continue;
                // A character may be spelled by just the first letters of a syllable. Query "zg"
                // over "zhong" and "guo": z takes the first character and sets from[1][1] to 0,
                // then g takes the second and completes the match over characters 0 to 2.
                for (const std::string& sp : spellings[k])
                    for (std::size_t n = 1; n <= sp.size() && p + n <= q.size(); ++n) {
                        if (!spells(q[p + n - 1], sp[n - 1]))
                            break;
                        if (n < sp.size() && ends[p + n - 1])
                            break; // the query ends a syllable inside this one
                        std::uint32_t& to = from[(k + 1) * width + p + n];
                        // The earliest start wins: the first match.
                        to = to == kNone ? start : std::min(to, start);
                        // Only a strictly earlier start replaces the best one. As k rises, the
                        // first end found for a start is the nearest, so among matches from the
                        // same place the shortest is kept.
                        if (p + n == q.size() && start < bestStart) {
                            bestStart = start;
                            bestEnd = static_cast<std::uint32_t>(k + 1);
                        }
                    }
            }
        }
        if (bestStart != kNone)
            found = {true, static_cast<std::uint32_t>(at + line.start[bestStart]),
                     static_cast<std::uint32_t>(at + line.start[bestEnd])};
    });
    return LUMETRA_OK;
}

} // namespace lumetra::api
