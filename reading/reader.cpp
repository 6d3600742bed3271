/*
 * Chooses one syllable for each character of a line that has an entry in the reading table. Read
 * cuts the line into runs of such characters, and ReadRun divides each run into tokens: by least
 * total cost in Segment, around the user's words where there are some, or as a personal name in
 * SegmentName. Words bring their own syllables, while a character alone goes to Alone, which takes
 * the best-ranked matching rule or the character's default. ApplySandhi comes last, since it works
 * on the syllables already chosen. The tokens and cost arrays are members reused from run to run,
 * so one Reader must not read on two threads at once; Annotator::Convert works on a copy of its
 * own.
 */
#include "reading/reader.h"

#include <algorithm>

namespace lumetra::reading {

namespace {

using format::RuleKind;

// Digits, in characters or figures.
bool IsDigit(char32_t c)
{
    // The range test in the default branch adds ASCII and full-width figures. Larger units such as
    // 百 and 万 are left to IsNumeral, because ApplySandhi treats them differently after 一.
    switch (c) {
    case U'〇':
    case U'零':
    case U'一':
    case U'二':
    case U'三':
    case U'四':
    case U'五':
    case U'六':
    case U'七':
    case U'八':
    case U'九':
    case U'十': return true;
    default: return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
    }
}

// Wider than IsDigit by the units and 两. ApplySandhi uses this test for what stands before 一 but
// IsDigit for what follows: 一二 keeps yi1, while 一百 goes on to the tone rule.
bool IsNumeral(char32_t c)
{
    switch (c) {
    case U'百':
    case U'千':
    case U'万':
    case U'萬':
    case U'亿':
    case U'億':
    case U'两':
    case U'兩': return true;
    default: return IsDigit(c);
    }
}

} // namespace

// An empty word list is dropped here, so elsewhere a set user_ means that there are words to try.
Reader::Reader(std::shared_ptr<const ReadingTable> table, ReaderOptions options, std::shared_ptr<const UserWords> user)
    : table_(std::move(table)),
      options_(options),
      user_(user && !user->Empty() ? std::move(user) : nullptr)
{
    // Looked up once, so that sandhi compares and writes ids rather than names. A target that is
    // kNoSyllable is skipped by ApplySandhi, which then leaves the reading as it was.
    yi1_ = table_->FindSyllable("yi1");
    yi2_ = table_->FindSyllable("yi2");
    yi4_ = table_->FindSyllable("yi4");
    yi5_ = table_->FindSyllable("yi5");
    bu2_ = table_->FindSyllable("bu2");
    bu4_ = table_->FindSyllable("bu4");
    bu5_ = table_->FindSyllable("bu5");
    tones_.resize(SyllableCount());
    // The tone is the digit that ends the name: hang2 gives 2. An empty name, or one that ends in
    // anything but 1 to 5, counts as neutral, 5.
    for (std::size_t i = 0; i < tones_.size(); ++i) {
        const std::string_view name = SyllableName(i);
        const char last = name.empty() ? '5' : name.back();
        tones_[i] = last >= '1' && last <= '5' ? static_cast<std::uint8_t>(last - '0') : 5;
    }
}

void Reader::Read(const char32_t* text, std::size_t n, std::uint16_t* out, Source* sources)
{
    // For callers that have not looked the characters up themselves. The buffer is a member, so a
    // later line no longer than an earlier one needs no new memory.
    entries_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        entries_[i] = table_->Find(text[i]);
    Read(text, entries_.data(), n, out, sources);
}

void Reader::Read(const char32_t* text, const ReadingTable::Character* const* entries, std::size_t n,
                  std::uint16_t* out, Source* sources)
{
    tokens_.Reserve(n);
    std::size_t i = 0;
    while (i < n) {
        if (!entries[i]) {
            out[i] = ReadingTable::kNoSyllable;
            if (sources)
                sources[i] = Source::None;
            ++i;
            continue;
        }
        // A run goes on to the first character without an entry. No word and no sandhi reaches
        // across that character.
        std::size_t end = i + 1;
        while (end < n && entries[end])
            ++end;
        // The whole line goes along with the run's bounds, because character rules may look at
        // neighbours outside the run, such as punctuation.
        ReadRun(text, n, i, end, entries, out, sources);
        i = end;
    }
}

void Reader::ReadRun(const char32_t* line, std::size_t lineLength, std::size_t from, std::size_t to,
                     const ReadingTable::Character* const* entries, std::uint16_t* out, Source* sources)
{
    const ReadingTable& t = *table_;
    tokens_.clear();
    if (options_.names) {
        SegmentName(line, from, to, entries);
    } else if (user_) {
        // The user's words first, longest from the left; the table's words
        // between them.
        std::size_t stretch = from;
        // Longest sees only what is left of the run, so a match cannot pass its end. After a match
        // the search goes on behind it, so user words never overlap.
        for (std::size_t i = from; i < to;) {
            const UserWords::Match m = user_->Longest(line + i, to - i);
            if (m.length == 0) {
                ++i;
                continue;
            }
            // Segments what lies between the previous user word and this one. Where two of them
            // touch, the range is empty and Segment adds nothing.
            Segment(line, stretch, i, entries);
            tokens_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + m.length), Token::User,
                               format::kOther, 0xFFFFFFFF, m.syllables});
            i += m.length;
            stretch = i;
        }
        Segment(line, stretch, to, entries);
    } else {
        Segment(line, from, to, entries);
    }

    // The whole run is in tokens before the first is read, because Alone looks at the tokens on
    // both sides.
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        const Token& tok = tokens_[k];
        Source source = Source::Word;
        // The kind says what data points to: a Character for Alone, a PairSlot for Pair, an Edge
        // for Word and an array with one syllable per character for User. Wherever a token is
        // made, the two must agree.
        switch (tok.kind) {
        case Token::Alone: out[tok.start] = Alone(line, lineLength, k, source); break;
        case Token::Pair: {
            const auto* pair = static_cast<const ReadingTable::PairSlot*>(tok.data);
            out[tok.start] = pair->first;
            out[tok.start + 1] = pair->second;
            break;
        }
        case Token::Word: {
            const std::uint32_t node = static_cast<const ReadingTable::Edge*>(tok.data)->Node();
            for (std::uint32_t i = tok.start; i < tok.end; ++i)
                out[i] = t.WordSyllable(node, i - tok.start);
            break;
        }
        case Token::User: {
            const auto* syllables = static_cast<const std::uint16_t*>(tok.data);
            std::copy(syllables, syllables + (tok.end - tok.start), out + tok.start);
            source = Source::User;
            break;
        }
        }
        if (sources)
            std::fill(sources + tok.start, sources + tok.end, source);
        // A numeral and a measure word joined in one word (一行, 五行) are a
        // number of things before a noun: the measure word reads as it
        // does after that numeral.
        if (tok.kind == Token::Pair && tok.wordClass == format::kNumeral && k + 1 < tokens_.size() &&
            tokens_[k + 1].wordClass == format::kNoun && entries[tok.start]->wordClass == format::kNumeral &&
            (entries[tok.start + 1]->ruleKinds >> format::kPrevious & 1)) {
            // Rules are otherwise applied only in Alone, which the characters of a pair never
            // reach, so this one is looked up here. It must follow the switch and the filling of
            // sources, as it overwrites what they wrote for the second character.
            if (const ReadingTable::Rule* r = t.FindRule(line[tok.start + 1], format::kPrevious, line[tok.start], 0)) {
                out[tok.start + 1] = r->syllable;
                if (sources)
                    sources[tok.start + 1] = Source::Rule;
            }
        }
    }
    // Waits until the whole run is read, because the change to 一 or 不 depends on the syllable
    // after it. Sources stay as they are: a changed 一 still names the origin of its first reading.
    if (options_.sandhi)
        ApplySandhi(line, from, to, entries, out);
}

// Finds the cheapest way to cut the range into words and single characters. cost[i] is the least
// cost of the first i characters; each start extends it by one character alone and by every listed
// word beginning there, and the best path is then followed back from the end. Tokens are appended
// to those already present.
void Reader::Segment(const char32_t* line, std::size_t from, std::size_t to,
                     const ReadingTable::Character* const* entries)
{
    if (from >= to)
        return;
    // A single character has only one cut, so the token is made without the cost arrays.
    if (to - from == 1) {
        tokens_.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), Token::Alone,
                           entries[from]->wordClass, line[from], entries[from]});
        return;
    }
    const ReadingTable& t = *table_;
    const std::size_t n = to - from;
    const char32_t* text = line + from;
    // From here entries, like text, is indexed from the start of the range; tokens still hold
    // positions in the line, hence from + start below.
    entries += from;
    // Costs add up along a run; 64 bits hold any line's total.
    constexpr std::uint64_t kUnreached = ~std::uint64_t{0};
    if (cost_.size() < n + 1) {
        cost_.resize(n + 1);
        from_.resize(n + 1);
        edge_.resize(n + 1);
        pair_.resize(n + 1);
    }
    std::uint64_t* const cost = cost_.data();
    std::uint32_t* const from_at = from_.data();
    const ReadingTable::Edge** const edge_at = edge_.data();
    const ReadingTable::PairSlot** const pair_at = pair_.data();
    // The arrays may hold values of an earlier, longer range. Only the costs need resetting, since
    // the others are read only at ends written in this pass.
    std::fill(cost + 1, cost + n + 1, kUnreached);
    cost[0] = 0;
    const std::size_t maxLength = t.MaxWordLength();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t base = cost[i];
        const ReadingTable::Character& entry = *entries[i];
        const std::uint64_t c1 = base + (entry.cost == ReadingTable::kNotAWord ? t.UnknownCost() : entry.cost);
        // A strict comparison, so on equal cost the earlier start, and with it the longer last
        // word, stays. With A, B and C at 10 each and AB and BC at 12, A|BC reaches end 3 first
        // with 22; AB|C also costs 22 and does not replace it.
        if (c1 < cost[i + 1]) {
            cost[i + 1] = c1;
            from_at[i + 1] = static_cast<std::uint32_t>(i);
            edge_at[i + 1] = nullptr; // alone
        }
        const std::size_t limit = std::min(maxLength, n - i);
        if (limit < 2)
            continue;
        const ReadingTable::PairSlot* pair = t.Pair(text[i], text[i + 1]);
        if (!pair)
            continue;
        const ReadingTable::Edge* edge = &pair->edge;
        for (std::size_t length = 2;;) {
            const std::uint16_t wordCost = edge->Cost();
            // An edge marked kNotAWord is only the beginning of longer words: it sets no cost, but
            // the walk goes on through it.
            if (wordCost != ReadingTable::kNotAWord && base + wordCost < cost[i + length]) {
                cost[i + length] = base + wordCost;
                from_at[i + length] = static_cast<std::uint32_t>(i);
                edge_at[i + length] = edge;
                pair_at[i + length] = pair;
            }
            // The length is tested before the character is read, which keeps the index inside the
            // range. With length now 3, the character read is text[i + 2].
            if (++length > limit || !(edge = t.Child(*edge, text[i + length - 1])))
                break;
        }
    }
    // ReadRun may already have put tokens before these. Walking back yields the new ones last to
    // first, so only they are reversed.
    const std::size_t first = tokens_.size();
    for (std::size_t end = n; end > 0;) {
        const std::size_t start = from_at[end];
        const ReadingTable::Edge* edge = edge_at[end];
        const auto s = static_cast<std::uint32_t>(from + start), e = static_cast<std::uint32_t>(from + end);
        if (!edge)
            tokens_.push_back({s, e, Token::Alone, entries[start]->wordClass, text[start], entries[start]});
        else if (end - start == 2)
            tokens_.push_back({s, e, Token::Pair, edge->Class(), ReadingTable::kWordKeyBase + edge->Node(), pair_at[end]});
        else
            tokens_.push_back({s, e, Token::Word, edge->Class(), ReadingTable::kWordKeyBase + edge->Node(), edge});
        end = start;
    }
    std::reverse(tokens_.begin() + first, tokens_.end());
}

void Reader::SegmentName(const char32_t* line, std::size_t from, std::size_t to,
                         const ReadingTable::Character* const* entries)
{
    const ReadingTable& t = *table_;
    std::size_t at = from;
    // The user's word for the name or its surname, else the longest name
    // the dictionary lists (a compound surname, or a whole name), else the
    // first character as a surname.
    if (const UserWords::Match m = user_ ? user_->Longest(line + at, to - at) : UserWords::Match{}; m.length) {
        tokens_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + m.length), Token::User,
                           format::kOther, 0xFFFFFFFF, m.syllables});
        at += m.length;
    } else if (const ReadingTable::PairSlot* pair = to - at >= 2 ? t.Pair(line[at], line[at + 1]) : nullptr) {
        const ReadingTable::Edge* best = nullptr;
        std::size_t bestLength = 0;
        const ReadingTable::Edge* edge = &pair->edge;
        for (std::size_t length = 2; edge; ++length) {
            if (edge->Cost() != ReadingTable::kNotAWord && edge->Class() == format::kPersonName) {
                best = edge;
                bestLength = length;
            }
            // length still counts the characters matched so far, so line[at + length] is the next
            // one: after a pair, the third. A null edge ends the loop.
            edge = length < to - at ? t.Child(*edge, line[at + length]) : nullptr;
        }
        if (bestLength == 2)
            tokens_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + 2), Token::Pair,
                               format::kPersonName, ReadingTable::kWordKeyBase + best->Node(), pair});
        else if (best)
            tokens_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + bestLength),
                               Token::Word, format::kPersonName, ReadingTable::kWordKeyBase + best->Node(), best});
        // Adds 0 when no listed name was found, so the loop below starts at from and marks that
        // first character as the surname.
        at += bestLength;
    }
    // Characters alone: a surname first when none was found, then the
    // given name. Alone() reads the first as after 姓 (kPersonName marks
    // it), the others by their defaults (kOther and no rules).
    for (std::size_t i = at; i < to; ++i)
        tokens_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), Token::Alone,
                           static_cast<std::uint8_t>(i == from ? format::kPersonName : format::kOther), line[i],
                           entries[i]});
}

std::uint16_t Reader::Alone(const char32_t* line, std::size_t n, std::size_t t, Source& source) const
{
    const Token& tok = tokens_[t];
    const auto& entry = *static_cast<const ReadingTable::Character*>(tok.data);
    const std::size_t i = tok.start;
    const char32_t c = line[i];
    const ReadingTable& table = *table_;
    source = Source::Default;
    if (options_.names) {
        // In a name, the surname reads as after 姓; the given name by default.
        const ReadingTable::Rule* r =
            tok.wordClass == format::kPersonName && (entry.ruleKinds >> format::kPrevious & 1)
                ? table.FindRule(c, format::kPrevious, U'姓', 0)
                : nullptr;
        if (!r)
            return entry.syllable;
        source = Source::Rule;
        return r->syllable;
    }
    const unsigned kinds = entry.ruleKinds;
    if (kinds == 0)
        return entry.syllable;
    auto has = [kinds](RuleKind k) { return (kinds >> k) & 1; };
    // Positions outside the line give the markers kLineStart and kLineEnd, so rules can ask for
    // the edge of a line. Annotator passes a length without the final CR, so the end is seen
    // before it.
    auto at = [&](std::ptrdiff_t k) -> char32_t {
        if (k < 0)
            return ReadingTable::kLineStart;
        return static_cast<std::size_t>(k) < n ? line[k] : ReadingTable::kLineEnd;
    };
    const auto p = static_cast<std::ptrdiff_t>(i);
    const char32_t before = at(p - 1), after = at(p + 1);
    const ReadingTable::Rule* best = nullptr;
    // The lowest rank wins whatever the order of the calls: of ranks 7 and 3, the rule with 3 is
    // kept. On equal ranks the one considered first stays.
    auto consider = [&](RuleKind kind, char32_t a, char32_t b) {
        if (!has(kind))
            return;
        const ReadingTable::Rule* r = table.FindRule(c, kind, a, b);
        if (r && (!best || r->rank < best->rank))
            best = r;
    };
    consider(format::kPrevious, before, 0);
    consider(format::kNext, after, 0);
    consider(format::kTwoBefore, at(p - 2), before);
    consider(format::kTwoAfter, after, at(p + 2));
    consider(format::kAround, before, after);
    // The test of p comes first, so that line[p - 2] is never read before the start of the line. A
    // doubled character without an entry does not count.
    if (p >= 2 && before == line[p - 2] && table.Find(before))
        consider(format::kDoubledBefore, 0, 0);
    // Classes and words come from the run's tokens only. At the edge of a run the class is
    // kNoWordClass, even where the character rules above still see a neighbour in the line.
    const std::uint32_t classBefore = t > 0 ? tokens_[t - 1].wordClass : format::kNoWordClass;
    const std::uint32_t classAfter = t + 1 < tokens_.size() ? tokens_[t + 1].wordClass : format::kNoWordClass;
    consider(format::kPreviousClass, classBefore, 0);
    consider(format::kNextClass, classAfter, 0);
    consider(format::kClassAround, classBefore, classAfter);
    if (t > 0)
        consider(format::kPreviousWord, tokens_[t - 1].key, 0);
    if (t + 1 < tokens_.size())
        consider(format::kNextWord, tokens_[t + 1].key, 0);
    // Distance plays no part: each earlier token of the run is tried, and rank alone decides
    // between matches.
    if (has(format::kEarlierWord))
        for (std::size_t k = 0; k < t; ++k)
            consider(format::kEarlierWord, tokens_[k].key, 0);
    if (has(format::kLaterWord))
        for (std::size_t k = t + 1; k < tokens_.size(); ++k)
            consider(format::kLaterWord, tokens_[k].key, 0);
    if (has(format::kNameBeforeTitle) && NameBeforeTitle(t))
        consider(format::kNameBeforeTitle, 0, 0);
    if (!best)
        return entry.syllable;
    source = Source::Rule;
    return best->syllable;
}

bool Reader::NameBeforeTitle(std::size_t t) const
{
    // One or two characters standing alone that are not verbs, adverbs,
    // numerals or function words, then a title.
    std::size_t k = t + 1;
    for (; k < tokens_.size() && k <= t + 2; ++k) {
        const Token& g = tokens_[k];
        if (g.kind != Token::Alone)
            break;
        switch (g.wordClass) {
        case format::kVerb:
        case format::kAdverb:
        case format::kNumeral:
        case format::kMeasure:
        case format::kPronoun:
        case format::kPreposition:
        case format::kConjunction:
        case format::kParticle:
        case format::kTitle: return false;
        default: break;
        }
    }
    // At least one name character must have been passed. k is then t + 2 or t + 3, and the bound
    // is checked before that token is read.
    return k > t + 1 && k < tokens_.size() && tokens_[k].wordClass == format::kTitle;
}

void Reader::ApplySandhi(const char32_t* text, std::size_t from, std::size_t to,
                         const ReadingTable::Character* const* entries, std::uint16_t* out) const
{
    auto set = [&](std::size_t i, std::uint16_t s) {
        if (s != ReadingTable::kNoSyllable)
            out[i] = s;
    };
    std::size_t token = 0;
    for (std::size_t i = from; i < to; ++i) {
        // Keeps token at the one that holds i. Both only move forward, so the run is passed once.
        while (token < tokens_.size() && tokens_[token].end <= i)
            ++token;
        // Only the plain readings yi1 and bu4 change; a character that a word or rule gave another
        // syllable keeps it. The last character of a run has nothing after it to adapt to and
        // stays too.
        const bool yi = text[i] == U'一' && out[i] == yi1_;
        const bool bu = text[i] == U'不' && out[i] == bu4_;
        if ((!yi && !bu) || i + 1 >= to)
            continue;
        // Between a doubled verb: neutral (看一看, 好不好; not 三一三).
        if (i > from && text[i - 1] == text[i + 1] && !IsNumeral(text[i - 1])) {
            set(i, yi ? yi5_ : bu5_);
            continue;
        }
        // The next syllable's own tone, where it is read neutral.
        std::uint8_t next = tones_[out[i + 1]];
        // If 个 is read ge5 but its default is ge4, next becomes 4 and 一 before it turns to yi2.
        // The loop runs left to right, so the following syllable has not itself been changed yet.
        // The size test keeps a default without a tone entry out of the lookup.
        if (next == 5 && entries[i + 1]->syllable < tones_.size())
            next = tones_[entries[i + 1]->syllable];
        if (next == 5)
            continue;
        if (bu) {
            if (next == 4)
                set(i, bu2_);
            continue;
        }
        // The character before may lie outside the run, so a figure without an entry still marks 一
        // as a number.
        const char32_t previous = i > 0 ? text[i - 1] : 0, following = text[i + 1];
        // True only for a token of several characters ending in 一. For 统一 as token 0 to 2 and i =
        // 1, the end is i + 1 and the start lies before i; 一 alone, 1 to 2, starts at i and fails.
        const bool wordEnd = token < tokens_.size() && tokens_[token].end == i + 1 && tokens_[token].start < i;
        // 一 as a number: ending a word (统一, 星期一), an ordinal, beside
        // digits, a day of the month.
        if (wordEnd || previous == U'第' || IsNumeral(previous) || IsDigit(following) || previous == U'月')
            continue;
        set(i, next == 4 ? yi2_ : yi4_);
    }
}

} // namespace lumetra::reading
