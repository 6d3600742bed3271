#include "reading/annotator.h"

#include "text/encoding.h"

#include <algorithm>
#include <cstring>

namespace lumetra::reading {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kRubyOpen = "<ruby class=\"t";
constexpr std::string_view kRubyBase = "\">";
constexpr std::string_view kRubyText = "<rp>(</rp><rt lang=\"zh-Latn-pinyin\">";
constexpr std::string_view kRubyClose = "</rt><rp>)</rp></ruby>";
constexpr std::string_view kControl = "<span class=\"cc\">U+";

// The page's style: a Kai face where installed, then Noto CJK, then the
// generic families; lines as blocks with a hanging indent, so that a
// wrapped line is told from a new one; readings that are not copied with
// the text; a dark scheme; print sizes and margins for A4 and Letter.
constexpr std::string_view kStyle =
    ":root { color-scheme: light dark; }\n"
    "body { margin: 1.5em 2em; font-size: 1.5em; line-height: 2.5;\n"
    "  font-family: \"AR PL UKai CN\", \"AR PL UKai TW\", \"AR PL UKai HK\", \"Noto Serif CJK SC\",\n"
    "    \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", serif; }\n"
    ":lang(zh-Hant) { font-family: \"AR PL UKai TW\", \"AR PL UKai HK\", \"AR PL UKai CN\",\n"
    "  \"Noto Serif CJK TC\", \"Noto Sans CJK TC\", \"WenQuanYi Micro Hei\", serif; }\n"
    "main > div { margin: 0 0 0.4em; padding-left: 2em; text-indent: -2em; overflow-wrap: anywhere; }\n"
    "ruby { margin: 0 0.08em; }\n"
    "rt { font-size: 0.5em; font-family: \"DejaVu Sans\", \"Noto Sans\", sans-serif; }\n"
    "rt, rp, .controls { user-select: none; -webkit-user-select: none; }\n"
    ".cc { font-size: 0.6em; border: 1px solid; padding: 0 0.2em; }\n"
    ".controls { font-size: 0.6em; line-height: 1.5; margin-bottom: 1em; }\n"
    "#hide-readings:checked ~ main rt { visibility: hidden; }\n"
    "@media (prefers-color-scheme: dark) { body { background: #1b1b1b; color: #e6e6e6; } }\n"
    "@media print {\n"
    "  @page { margin: 18mm 16mm; }\n"
    "  body { margin: 0; font-size: 18pt; background: none; color: black; }\n"
    "  .controls, #hide-readings { display: none; }\n"
    "  ruby { break-inside: avoid; }\n"
    "}\n";
// Okabe and Ito's palette, which readers with any common colour vision
// deficiency tell apart: vermilion, bluish green, blue, reddish purple;
// grey for the neutral tone.
constexpr std::string_view kToneColours =
    ".t1 > rt { color: #D55E00; } .t2 > rt { color: #009E73; } .t3 > rt { color: #0072B2; }\n"
    ".t4 > rt { color: #CC79A7; } .t5 > rt { color: #888888; }\n";
constexpr std::string_view kUncertain = ".u > rt { text-decoration: underline dotted; }\n";

constexpr std::string_view kSourceNames[] = {"", "word", "user", "rule", "default"};

char* Put(char* out, std::string_view s)
{
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

char* PutHex(char* out, char32_t c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    int digits = c > 0xFFFF ? (c > 0xFFFFF ? 6 : 5) : 4;
    for (int d = digits - 1; d >= 0; --d)
        *out++ = kHex[(c >> (4 * d)) & 15];
    return out;
}

char* PutControl(char* out, char32_t c)
{
    out = Put(out, kControl);
    out = PutHex(out, c);
    return Put(out, "</span>");
}

// HTML text: markup characters escaped; controls and noncharacters, which
// HTML does not allow as text, shown by their code points.
char* PutEscaped(char* out, std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        switch (b) {
        case '&': out = Put(out, "&amp;"); ++p; continue;
        case '<': out = Put(out, "&lt;"); ++p; continue;
        case '>': out = Put(out, "&gt;"); ++p; continue;
        case '"': out = Put(out, "&quot;"); ++p; continue;
        case '\'': out = Put(out, "&#39;"); ++p; continue;
        default: break;
        }
        if ((b < 0x20 && b != '\t') || b == 0x7F) {
            out = PutControl(out, b);
            ++p;
            continue;
        }
        if (b < 0x80) {
            *out++ = static_cast<char>(*p++);
            continue;
        }
        const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
        const char32_t c = seq.valid ? seq.codePoint : 0xFFFD;
        const bool noncharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
        if ((c >= 0x80 && c <= 0x9F) || noncharacter)
            out = PutControl(out, c);
        else if (!seq.valid)
            out = Put(out, kReplacement);
        else
            out = Put(out, {reinterpret_cast<const char*>(p), seq.length});
        p += seq.valid ? seq.length : std::max<std::size_t>(seq.length, 1);
    }
    return out;
}

// A JSON string body: quotes, backslashes and controls escaped, and the
// line separators U+2028 and U+2029, which JavaScript reads as line ends.
char* PutJson(char* out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c < 0x20) {
            out = Put(out, "\\u00");
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 15];
        } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            out = Put(out, static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
            i += 2;
        } else {
            *out++ = static_cast<char>(c);
        }
    }
    return out;
}

// A variation selector or combining mark: it belongs to the character
// before it.
bool AttachesOutsideCjk(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x0300 && c <= 0x036F) ||
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A;
}

inline bool Attaches(char32_t c)
{
    return (c < 0x30A0 || c >= 0xFE00) && AttachesOutsideCjk(c); // CJK, kana and Hangul: none attaches
}

// Simplified or traditional, by the characters written only in one of
// them; 0 when neither shows.
int Script(const ReadingTable::Character* const* entries, std::size_t n)
{
    std::size_t simplified = 0, traditional = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const ReadingTable::Character* e = entries[i]) {
            simplified += e->script == format::kSimplifiedOnly;
            traditional += e->script == format::kTraditionalOnly;
        }
    return traditional > simplified ? format::kTraditionalOnly : simplified ? format::kSimplifiedOnly : 0;
}

// One line decoded: code points, their entries in the table and where each
// starts in the bytes, in buffers as long as the longest piece converted and
// never cleared (only what a line uses is touched).
struct Scratch {
    std::unique_ptr<char32_t[]> text;
    std::unique_ptr<const ReadingTable::Character*[]> entries;
    std::unique_ptr<std::uint32_t[]> start;
    std::unique_ptr<std::uint16_t[]> syllables;
    std::unique_ptr<Source[]> sources;
    std::size_t capacity = 0;

    void Reserve(std::size_t n)
    {
        if (n <= capacity)
            return;
        capacity = std::max(n, 2 * capacity);
        text.reset(new char32_t[capacity]);
        entries.reset(new const ReadingTable::Character*[capacity]);
        start.reset(new std::uint32_t[capacity + 1]);
        syllables.reset(new std::uint16_t[capacity]);
        sources.reset(new Source[capacity]);
    }
};

} // namespace

Annotator::Annotator(std::shared_ptr<const ReadingTable> table, const Style& style,
                     std::shared_ptr<const UserWords> user)
    : reader_(std::move(table), ReaderOptions{style.sandhi, style.names}, std::move(user)),
      style_(style)
{
    std::size_t longest = 0;
    for (std::size_t i = 0; i < reader_.SyllableCount(); ++i) {
        std::string s = RenderSyllable(reader_.SyllableName(i), style.tone, style.v);
        if (style.format == Format::Text)
            s += ' ';
        Rendered r{};
        r.length = static_cast<std::uint8_t>(std::min(s.size(), sizeof r.bytes));
        std::memcpy(r.bytes, s.data(), r.length); // a longer name is cut: none is near
        longest = std::max<std::size_t>(longest, r.length);
        rendered_.push_back(r);
    }
    std::size_t most = 1; // readings of one character
    if (style.format != Format::Text) {
        const ReadingTable& t = reader_.Table();
        for (char32_t c = 0x3000; c < 0xA000; ++c)
            if (const ReadingTable::Character* e = t.Find(c))
                most = std::max(most, t.CharacterReadings(*e).all.size());
    }
    // Per byte of input, at most: a read character is three bytes or more;
    // an invalid byte gives three; a quote escaped six; a control in a page
    // its code point in a span, in JSON six.
    std::size_t perCharacter = longest;
    std::size_t perByte = 3;
    if (style.format == Format::Ruby) {
        perCharacter = kRubyOpen.size() + 8 + 9 + most * 6 * (longest + 2) + kRubyBase.size() + 4 + kRubyText.size() +
                       6 * longest + kRubyClose.size();
        perByte = kControl.size() + 6 + 7;
    } else if (style.format == Format::Json) {
        // {"text":"字","reading":"…","readings":["…",…],"source":"default"},
        // and the line's text once more, each byte escaped at most to six.
        perCharacter = 64 + 4 + 2 * longest + most * (2 * longest + 3) + 3 * 6;
        perByte = 12;
    }
    perByte_ = std::max(perByte, (perCharacter + 2) / 3);
}

std::string Annotator::Prologue(std::string_view title, std::string_view sample) const
{
    if (style_.format != Format::Ruby)
        return {};
    // The language from the sample's characters.
    std::vector<const ReadingTable::Character*> entries;
    const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
    const auto* end = p + sample.size();
    while (p < end) {
        const Utf8Sequence s =
            *p < 0x80 ? Utf8Sequence{*p, 1, true, false} : ScanUtf8(p, static_cast<std::size_t>(end - p));
        if (s.valid)
            entries.push_back(reader_.Table().Find(s.codePoint));
        p += std::max<std::size_t>(s.length, 1);
    }
    const int script = Script(entries.data(), entries.size());
    pageScript_ = script ? script : format::kSimplifiedOnly;
    std::string escaped(title.size() * 30 + 16, '\0');
    escaped.resize(static_cast<std::size_t>(PutEscaped(escaped.data(), title) - escaped.data()));
    std::string page = "<!DOCTYPE html>\n<html lang=\"";
    page += pageScript_ == format::kTraditionalOnly ? "zh-Hant" : "zh-Hans";
    page += "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"lumetra-pinyin\">\n<title>";
    page += escaped.empty() ? "拼音" : escaped;
    page += "</title>\n<style>\n";
    page += kStyle;
    if (style_.toneColours)
        page += kToneColours;
    if (style_.markUncertain)
        page += kUncertain;
    page += "</style>\n</head>\n<body>\n"
            // Plain HTML and CSS, no script: the box hides the readings.
            "<input type=\"checkbox\" id=\"hide-readings\">"
            "<label class=\"controls\" for=\"hide-readings\">隐藏拼音 (hide pinyin)</label>\n"
            "<main>\n";
    return page;
}

std::string Annotator::Epilogue() const
{
    return style_.format == Format::Ruby ? "</main>\n</body>\n</html>\n" : "";
}

LineConverter::Result Annotator::Convert(const char* in, std::size_t n, char* out, bool replaceInvalid,
                                         std::uint64_t firstLine) const
{
    thread_local Scratch s;
    Reader reader = reader_;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* end = p + n;
    Result result{in, out, false, 0, nullptr};
    const ReadingTable& table = reader.Table();
    const bool ruby = style_.format == Format::Ruby, json = style_.format == Format::Json;
    s.Reserve(n); // a line has no more characters than bytes
    char32_t* const text = s.text.get();
    const ReadingTable::Character** const entries = s.entries.get();
    std::uint32_t* const start = s.start.get();
    std::uint64_t lineNumber = firstLine;
    while (p < end) {
        const unsigned char* line = p;
        std::size_t count = 0;
        bool invalid = false, replaced = false;
        while (p < end && *p != '\n') {
            if (end - p >= 4) {
                // Three bytes, where Chinese is, in one load: valid unless
                // overlong or a surrogate.
                const std::uint32_t w = LoadLittle32(p);
                const char32_t c = (w & 0x0Fu) << 12 | (w & 0x3F00u) >> 2 | (w >> 16 & 0x3Fu);
                if ((w & 0x00C0C0F0u) == 0x008080E0u && c >= 0x800 && c - 0xD800u >= 0x800u &&
                    !(count > 0 && Attaches(c))) {
                    start[count] = static_cast<std::uint32_t>(p - line);
                    entries[count] = table.Find(c);
                    text[count++] = c;
                    p += 3;
                    continue;
                }
            }
            if (*p < 0x80) {
                start[count] = static_cast<std::uint32_t>(p - line);
                entries[count] = nullptr;
                text[count++] = *p++;
                continue;
            }
            const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
            if (!seq.valid) {
                if (!replaceInvalid) {
                    invalid = true;
                    break;
                }
                replaced = true;
            } else if (count > 0 && Attaches(seq.codePoint) && text[count - 1] != 0xFFFD) {
                p += seq.length; // part of the character before
                continue;
            }
            start[count] = static_cast<std::uint32_t>(p - line);
            text[count] = seq.valid ? seq.codePoint : 0xFFFD;
            entries[count] = table.Find(text[count]);
            ++count;
            p += seq.length;
        }
        start[count] = static_cast<std::uint32_t>(p - line);
        std::size_t context = count;
        if (context > 0 && text[context - 1] == U'\r')
            --context;
        std::uint16_t* syllables = s.syllables.get();
        Source* sources = s.sources.get();
        reader.Read(text, entries, context, syllables, ruby || json ? sources : nullptr);
        if (context < count)
            syllables[context] = ReadingTable::kNoSyllable;
        const char* bytes = reinterpret_cast<const char*>(line);
        // The text of characters k to j, invalid bytes as U+FFFD.
        auto stretch = [&](char* o, std::size_t k, std::size_t j, char* (*put)(char*, std::string_view)) {
            if (!replaced)
                return put(o, {bytes + start[k], start[j] - start[k]});
            for (std::size_t m = k; m < j; ++m)
                o = put(o, text[m] == 0xFFFD ? kReplacement : std::string_view(bytes + start[m], start[m + 1] - start[m]));
            return o;
        };
        // Pages and JSON show no line the input breaks off in, nor a line's
        // CR; text shows what precedes the bad byte, CR included.
        const std::size_t shown = ruby || json ? (invalid ? 0 : context) : count;
        if (json && !invalid) {
            out = Put(out, "{\"line\":");
            out = Put(out, std::to_string(lineNumber));
            out = Put(out, ",\"text\":\"");
            out = stretch(out, 0, context, PutJson);
            out = Put(out, "\",\"tokens\":[");
        } else if (ruby && !invalid) {
            const int script = Script(entries, context);
            out = Put(out, script && script != pageScript_
                               ? (script == format::kTraditionalOnly ? "<div lang=\"zh-Hant\">" : "<div lang=\"zh-Hans\">")
                               : "<div>");
            if (context == 0)
                out = Put(out, "<br>");
        }
        if (!ruby && !json) {
            // Plain text, the bulk case: each reading as rendered, the
            // characters without one as they are.
            for (std::size_t k = 0; k < shown;) {
                if (syllables[k] != ReadingTable::kNoSyllable) {
                    const Rendered& r = rendered_[syllables[k++]];
                    std::memcpy(out, r.bytes, sizeof r.bytes);
                    out += r.length;
                    continue;
                }
                std::size_t j = k + 1;
                while (j < shown && syllables[j] == ReadingTable::kNoSyllable)
                    ++j;
                out = stretch(out, k, j, Put);
                k = j;
            }
        } else {
            // Pages and JSON: each read character with all its readings.
            for (std::size_t k = 0; k < shown;) {
                const std::uint16_t syllable = syllables[k];
                if (syllable != ReadingTable::kNoSyllable) {
                    const auto character = [&] { return std::string_view(bytes + start[k], start[k + 1] - start[k]); };
                    if (ruby) {
                        const ReadingTable::Readings all = table.CharacterReadings(*entries[k]);
                        out = Put(out, kRubyOpen);
                        *out++ = static_cast<char>('0' + reader_.Tone(syllable));
                        if (all.all.size() > 1) {
                            out = Put(out, " p");
                            if (style_.markUncertain && (sources[k] == Source::Rule || sources[k] == Source::Default))
                                out = Put(out, " u");
                            out = Put(out, "\" title=\"");
                            bool first = true;
                            for (const std::uint16_t other : all.all) {
                                if (other == syllable)
                                    continue;
                                if (!first)
                                    out = Put(out, ", ");
                                out = PutEscaped(out, Syllable(other));
                                first = false;
                            }
                        }
                        out = Put(out, kRubyBase);
                        out = PutEscaped(out, character());
                        out = Put(out, kRubyText);
                        out = PutEscaped(out, Syllable(syllable));
                        out = Put(out, kRubyClose);
                    } else {
                        out = Put(out, k ? ",{\"text\":\"" : "{\"text\":\"");
                        out = PutJson(out, character());
                        out = Put(out, "\",\"reading\":\"");
                        out = PutJson(out, Syllable(syllable));
                        out = Put(out, "\",\"readings\":[");
                        const ReadingTable::Readings all = table.CharacterReadings(*entries[k]);
                        for (std::size_t m = 0; m < all.all.size(); ++m) {
                            out = Put(out, m ? ",\"" : "\"");
                            out = PutJson(out, Syllable(all.all[m]));
                            *out++ = '"';
                        }
                        out = Put(out, "],\"source\":\"");
                        out = Put(out, kSourceNames[static_cast<int>(sources[k])]);
                        out = Put(out, "\"}");
                    }
                    ++k;
                    continue;
                }
                // A stretch of characters without readings, copied as it is.
                std::size_t j = k + 1;
                while (j < shown && syllables[j] == ReadingTable::kNoSyllable)
                    ++j;
                if (ruby) {
                    out = stretch(out, k, j, PutEscaped);
                } else {
                    out = Put(out, k ? ",{\"text\":\"" : "{\"text\":\"");
                    out = stretch(out, k, j, PutJson);
                    out = Put(out, "\"}");
                }
                k = j;
            }
        }
        if (invalid) {
            result.stop = reinterpret_cast<const char*>(p);
            result.out = out;
            result.invalid = true;
            return result;
        }
        if (json)
            out = Put(out, "]}");
        else if (ruby)
            out = Put(out, "</div>");
        if (p < end) { // the line feed
            *out++ = '\n';
            ++result.lineFeeds;
            ++lineNumber;
            result.lastLineFeed = reinterpret_cast<const char*>(p);
            ++p;
        } else if (json || ruby) {
            *out++ = '\n'; // a JSON line ends with a line feed even where the text did not
        }
    }
    result.stop = reinterpret_cast<const char*>(p);
    result.out = out;
    return result;
}

} // namespace lumetra::reading
