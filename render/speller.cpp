/*
 * Turns a read line into pinyin joined by word with Western punctuation and, on request, records
 * where each token and character landed in the output. The constructor renders every syllable
 * once, in lower case and with a capital, and Spell then picks from these tables by syllable id.
 * Spell walks the characters in order: a read one is joined or spaced by the line's spelling
 * flags, any other is sorted by MarkOf into a Kind that decides its writing and spacing. Spaces
 * and capitals depend on what came before, which is held in State, so a line spelled in pieces
 * needs the same State passed on from piece to piece, in order.
 */
#include "render/speller.h"

#include "reading/charsets.h"
#include "reading/orthography.h"
#include "reading/reader.h"
#include "render/markup.h"

namespace lumetra::render {

namespace {

using reading::ReadingTable;
using reading::ReadLine;

enum class Kind : std::uint8_t {
    Text,       // copied (or a full-width form as ASCII)
    Close,      // attaches to what precedes it; a space after it
    End,        // the same, and a sentence ends
    Open,       // a space before it; attaches to what follows
    Dash,       // attaches on both sides
    Interpunct, // parts two words of a foreign name
    Blank,      // white space
};

// An empty written means different things by kind: for Open and Blank the character's own bytes
// are copied, for Interpunct nothing is written, and Text does not look at it.
struct Mark {
    std::string_view written;
    Kind kind;
};

Mark MarkOf(char32_t c)
{
    switch (c) {
    case U'。': case U'．': return {".", Kind::End};
    case U'？': return {"?", Kind::End};
    case U'！': return {"!", Kind::End};
    case U'，': case U'、': return {",", Kind::Close};
    case U'；': return {";", Kind::Close};
    case U'：': return {":", Kind::Close};
    case U'）': return {")", Kind::Close};
    case U'】': case U'〗': case U'］': return {"]", Kind::Close};
    case U'”': case U'》': case U'」': return {"\"", Kind::Close};
    case U'’': case U'〉': case U'』': return {"'", Kind::Close};
    case U'…': return {"...", Kind::Close};
    case U'（': return {"(", Kind::Open};
    case U'【': case U'〖': case U'［': return {"[", Kind::Open};
    case U'“': case U'《': case U'「': return {"\"", Kind::Open};
    case U'‘': case U'〈': case U'『': return {"'", Kind::Open};
    case U'—': return {"—", Kind::Dash};
    case U'·': case U'・': case U'‧': case U'•': case U'･': return {"", Kind::Interpunct};
    case U'\u3000': return {" ", Kind::Blank};
    case U' ': case U'\t': return {"", Kind::Blank};
    case U'(': case U'[': case U'{': return {"", Kind::Open};
    default: return {"", Kind::Text};
    }
}

// A syllable's first letter as a capital.
std::string Capitalised(std::string s)
{
    if (s.empty())
        return s;
    if (s[0] >= 'a' && s[0] <= 'z') {
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
        return s;
    }
    // The two lists run in parallel, so an entry added to one needs its partner at the same index.
    // The match is by UTF-8 prefix, and a syllable that starts with none of these comes back
    // unchanged.
    static constexpr std::string_view kSmall[] = {"ā", "á", "ǎ", "à", "ē", "é", "ě", "è", "ō", "ó", "ǒ", "ò", "ḿ", "ń", "ň", "ǹ"};
    static constexpr std::string_view kCapital[] = {"Ā", "Á", "Ǎ", "À", "Ē", "É", "Ě", "È", "Ō", "Ó", "Ǒ", "Ò", "Ḿ", "Ń", "Ň", "Ǹ"};
    for (std::size_t i = 0; i < std::size(kSmall); ++i)
        if (s.starts_with(kSmall[i]))
            return std::string(kCapital[i]) + s.substr(kSmall[i].size());
    return s;
}

// ASCII punctuation that attaches to what precedes it, as in English.
bool AttachesLeft(char32_t c)
{
    // The range test must come first: the cast keeps only the low byte, and U+012C would otherwise
    // pass for a comma (0x2C).
    return c < 0x80 && std::string_view(",.;:!?)]}%\"'").find(static_cast<char>(c)) != std::string_view::npos;
}

bool Alphanumeric(char32_t c)
{
    // Every code point from 0x80 up counts, punctuation included, which is why the sentence test
    // in Spell also asks IsPunctuationOrSpace.
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0x80;
}

} // namespace

Speller::Speller(const reading::Reader& reader, const WriteOptions& options)
{
    for (std::size_t i = 0; i < reader.SyllableCount(); ++i) {
        const std::string_view name = reader.SyllableName(i);
        lower_.push_back(RenderSyllable(name, options.tone, options.v));
        capital_.push_back(Capitalised(lower_.back()));
        // Tested on the syllable's name and not on its rendered form, where a tone mark can make
        // the first letter more than one byte.
        vowelStart_.push_back(!name.empty() && (name[0] == 'a' || name[0] == 'o' || name[0] == 'e'));
    }
}

void Speller::Spell(const ReadLine& line, std::string& out, std::vector<Token>* tokens,
                    std::vector<std::pair<std::size_t, std::size_t>>* spans) const
{
    State state;
    if (spans)
        spans->assign(line.context + 1, {0, 0});
    Spell(line, 0, line.context, state, out, tokens, spans);
    // Marks where the context's writing ends, so it must be set before the rest of the line is
    // appended.
    if (spans)
        (*spans)[line.context] = {out.size(), out.size()};
    out.append(line.Bytes(line.context, line.size));
}

void Speller::Spell(const ReadLine& line, std::size_t from, std::size_t to, State& state, std::string& out,
                    std::vector<Token>* tokens, std::vector<std::pair<std::size_t, std::size_t>>* spans) const
{
    using Last = State::Last;
    Last& last = state.last;
    bool& sentence = state.sentence;
    bool& apart = state.apart;
    char32_t& lastMark = state.lastMark;
    const std::uint16_t* const ids = line.syllables;
    // The token's place is the output's size at this moment, so the space before it has to be
    // written first; extend then renews the length after each character's writing.
    auto open = [&](bool word, std::size_t k) {
        if (tokens)
            tokens->push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k + 1), out.size(), 0, word});
    };
    auto extend = [&](std::size_t k) {
        if (tokens) {
            tokens->back().end = static_cast<std::uint32_t>(k + 1);
            tokens->back().length = out.size() - tokens->back().at;
        }
    };
    // Local to the call, so a piece that begins inside a stretch opens a token of its own.
    bool inText = false; // the last token is other text
    for (std::size_t k = from; k < to; ++k) {
        const std::uint16_t id = ids[k];
        if (id != ReadingTable::kNoSyllable) {
            const std::uint8_t s = line.spelling[k];
            const bool within = k > 0 && ids[k - 1] != ReadingTable::kNoSyllable &&
                                (s & reading::kJointMask) != reading::kSpace;
            if (within) {
                // A hyphen already parts the syllables, so it takes the place of the apostrophe.
                if ((s & reading::kJointMask) == reading::kHyphen)
                    out += '-';
                else if (vowelStart_[id])
                    out += '\'';
            } else {
                // After an opening mark, a dash, a blank or the start no space is due. An
                // interpunct leaves last at Word, so the two names around it get their one space
                // here.
                if (last == Last::Word || last == Last::Close || last == Last::Text ||
                    (apart && last != Last::Start && last != Last::Blank && last != Last::Open))
                    out += ' ';
                open(true, k);
                inText = false;
            }
            // A function word after a quotation that ends in its own
            // sentence mark goes on with the sentence (…" ér wǒ …).
            if (sentence && state.afterQuote && (s & reading::kGoesOn))
                sentence = false;
            state.afterQuote = false;
            const bool capital = (s & reading::kCapital) || (!within && (sentence || apart));
            if (spans)
                (*spans)[k].first = out.size();
            out += capital ? capital_[id] : lower_[id];
            if (spans)
                (*spans)[k].second = out.size();
            extend(k);
            sentence = apart = false;
            last = Last::Word;
            continue;
        }
        const char32_t c = line.text[k];
        // Text that is not read is written as it is, unless it is the
        // punctuation of Chinese text: in a stretch next to a read
        // character. An interpunct parts the words of a foreign name only
        // between two read characters.
        if (k == from || ids[k - 1] != ReadingTable::kNoSyllable) {
            // Both scans may pass from and to, up to the context's ends, so a piece that begins
            // inside a stretch still finds the read characters on either side of it.
            std::size_t begin = k, end = k;
            while (begin > 0 && ids[begin - 1] == ReadingTable::kNoSyllable)
                --begin;
            while (end < line.context && ids[end] == ReadingTable::kNoSyllable)
                ++end;
            state.touched = (begin > 0 && ids[begin - 1] != ReadingTable::kNoSyllable) ||
                            (end < line.context && ids[end] != ReadingTable::kNoSyllable);
        }
        Mark m = MarkOf(c);
        if (!state.touched || (m.kind == Kind::Interpunct && !(k > 0 && ids[k - 1] != ReadingTable::kNoSyllable &&
                                                                k + 1 < line.context &&
                                                                ids[k + 1] != ReadingTable::kNoSyllable)))
            m = {"", Kind::Text};
        const bool verbatim = !state.touched;
        // A mark written twice is written once (…… ——).
        const bool doubled = k > 0 && line.text[k - 1] == c && (c == U'…' || c == U'—');
        if (!inText) {
            // The space that goes before this text, then the token.
            const bool spaceBefore = (m.kind == Kind::Open && (last == Last::Word || last == Last::Close ||
                                                               last == Last::Text)) ||
                                     (m.kind == Kind::Text && !AttachesLeft(c) &&
                                      (last == Last::Word || last == Last::Close));
            if (spaceBefore)
                out += ' ';
            open(false, k);
            inText = true;
        } else if ((m.kind == Kind::Open && (last == Last::Close || last == Last::Text)) ||
                   (m.kind == Kind::Text && Alphanumeric(c) && last == Last::Close)) {
            out += ' ';
        }
        if (spans)
            (*spans)[k].first = out.size();
        switch (m.kind) {
        case Kind::End:
        case Kind::Close:
            if (!doubled)
                out += m.written;
            // Needs the mark before this one, so it must run before lastMark is changed: at ” in
            // 。” lastMark is still 。 and sentence is true. The quote does not clear sentence, so
            // the next word still gets its capital unless it is flagged as going on.
            state.afterQuote = m.kind == Kind::Close && sentence &&
                               (lastMark == U'。' || lastMark == U'！' || lastMark == U'？') &&
                               (c == U'”' || c == U'’' || c == U'」' || c == U'』');
            last = Last::Close;
            lastMark = c;
            if (m.kind == Kind::End)
                sentence = true;
            break;
        case Kind::Open:
            out += m.written.empty() ? line.Bytes(k, k + 1) : m.written;
            // lastMark outlives the text that follows it, so last has to be Close as well to show
            // that the colon stands right before the quote.
            if (lastMark == U'：' && last == Last::Close && (c == U'“' || c == U'「'))
                sentence = true;
            last = Last::Open;
            break;
        case Kind::Dash:
            if (!doubled)
                out += m.written;
            // Counted as an opening mark so that the next word gets no space.
            last = Last::Open;
            break;
        case Kind::Interpunct:
            apart = true;
            break;
        case Kind::Blank:
            out += m.written.empty() ? line.Bytes(k, k + 1) : m.written;
            last = Last::Blank;
            break;
        case Kind::Text:
            // In Chinese text, full-width forms in their Latin ones.
            if (!verbatim && c >= 0xFF01 && c <= 0xFF5E) {
                out += static_cast<char>(c - 0xFEE0);
            } else if (line.replaced && c == 0xFFFD) {
                out += kReplacement;
            } else {
                out += line.Bytes(k, k + 1);
            }
            // In 3.14 the point is followed by a digit, so sentence becomes false. The end of the
            // context is tested first, before the next character is looked at.
            if (c == U'.' || c == U'!' || c == U'?') {
                // A sentence ends where white space, the line's end or a
                // read character follows.
                sentence = k + 1 >= line.context || line.text[k + 1] == U' ' || line.text[k + 1] == U'\t' ||
                           ids[k + 1] != ReadingTable::kNoSyllable;
            } else if (Alphanumeric(c) && !reading::IsPunctuationOrSpace(c)) {
                sentence = false; // a sentence that starts with digits has no capital
            }
            last = Last::Text;
            break;
        }
        if (spans)
            (*spans)[k].second = out.size();
        // Runs even when nothing was written, as for an interpunct or the second half of ……, so
        // the token still covers the character.
        extend(k);
    }
}

} // namespace lumetra::render
