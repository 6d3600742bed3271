#include "reading/annotator.h"

#include "text/encoding.h"

#include <algorithm>
#include <cstring>

namespace lumetra::reading {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kRubyOpen = "<ruby>";
constexpr std::string_view kRubyText = "<rt>";
constexpr std::string_view kRubyClose = "</rt></ruby>";

constexpr std::string_view kPagePrologue =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Pinyin</title>\n"
    "<style>\n"
    "body { white-space: pre-wrap; font-size: 1.4em; line-height: 2.6; margin: 1em 2em; }\n"
    "ruby { margin: 0 0.2em; }\n"
    "rt { font-size: 0.5em; }\n"
    "</style>\n"
    "</head>\n"
    // The text starts right after the tag: lines are kept as they are.
    "<body>";
constexpr std::string_view kPageEpilogue = "</body>\n</html>\n";

constexpr std::string_view kSourceNames[] = {"", "word", "user", "rule", "default"};

char* Put(char* out, std::string_view s)
{
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

char* PutEscaped(char* out, std::string_view s)
{
    for (const char c : s) {
        switch (c) {
        case '&': out = Put(out, "&amp;"); break;
        case '<': out = Put(out, "&lt;"); break;
        case '>': out = Put(out, "&gt;"); break;
        case '"': out = Put(out, "&quot;"); break;
        case '\'': out = Put(out, "&#39;"); break;
        default: *out++ = c;
        }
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
    // A read character is at least three bytes; an invalid byte gives
    // three; a quote escaped gives six, a control in JSON six.
    std::size_t perCharacter = longest;
    if (style.format == Format::Ruby) {
        perCharacter = kRubyOpen.size() + 4 + kRubyText.size() + 6 * longest + kRubyClose.size();
    } else if (style.format == Format::Json) {
        const ReadingTable& t = reader_.Table();
        std::size_t most = 1;
        for (char32_t c = 0x3000; c < 0xA000; ++c)
            if (const ReadingTable::Character* e = t.Find(c))
                most = std::max(most, t.CharacterReadings(*e).all.size());
        // {"text":"字","reading":"…","readings":["…",…],"source":"default"},
        // and the line's text once more, each byte escaped at most to six.
        perCharacter = 64 + 4 + 2 * longest + most * (2 * longest + 3) + 3 * 6;
    }
    perByte_ = std::max<std::size_t>(style.format == Format::Text ? 3 : 6, (perCharacter + 2) / 3);
}

std::string Annotator::Trouble() const
{
    if (!reader_.Table().Changed())
        return {};
    return "cannot read the reading table '" + reader_.Table().Name() +
           "': it was truncated or rewritten while in use";
}

std::string_view Annotator::Prologue() const
{
    return style_.format == Format::Ruby ? kPagePrologue : "";
}
std::string_view Annotator::Epilogue() const
{
    return style_.format == Format::Ruby ? kPageEpilogue : "";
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
            start[count] = static_cast<std::uint32_t>(p - line);
            if (*p < 0x80) {
                entries[count] = nullptr;
                text[count++] = *p++;
                continue;
            }
            if ((*p & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                // Three bytes, where Chinese is: valid unless overlong or a surrogate.
                const char32_t c = (*p & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
                if (c >= 0x800 && (c < 0xD800 || c >= 0xE000)) {
                    entries[count] = table.Find(c);
                    text[count++] = c;
                    p += 3;
                    continue;
                }
            }
            const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
            if (!seq.valid) {
                if (!replaceInvalid) {
                    invalid = true;
                    break;
                }
                replaced = true;
            }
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
        reader.Read(text, entries, context, syllables, style_.format == Format::Json ? sources : nullptr);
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
        const bool json = style_.format == Format::Json;
        // JSON shows no line the input breaks off in; the others show what
        // precedes the bad byte.
        const std::size_t shown = json ? (invalid ? 0 : context) : count;
        if (json && !invalid) {
            out = Put(out, "{\"line\":");
            out = Put(out, std::to_string(lineNumber));
            out = Put(out, ",\"text\":\"");
            out = stretch(out, 0, context, PutJson);
            out = Put(out, "\",\"tokens\":[");
        }
        for (std::size_t k = 0; k < shown;) {
            const std::uint16_t syllable = syllables[k];
            if (syllable != ReadingTable::kNoSyllable) {
                const Rendered& r = rendered_[syllable];
                switch (style_.format) {
                case Format::Ruby:
                    out = Put(out, kRubyOpen);
                    out = Put(out, {bytes + start[k], start[k + 1] - start[k]});
                    out = Put(out, kRubyText);
                    out = PutEscaped(out, Syllable(syllable));
                    out = Put(out, kRubyClose);
                    break;
                case Format::Json: {
                    out = Put(out, k ? ",{\"text\":\"" : "{\"text\":\"");
                    out = Put(out, {bytes + start[k], start[k + 1] - start[k]});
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
                    break;
                }
                case Format::Text:
                    std::memcpy(out, r.bytes, sizeof r.bytes);
                    out += r.length;
                    break;
                }
                ++k;
                continue;
            }
            // A stretch of characters without readings, copied as it is.
            std::size_t j = k + 1;
            while (j < shown && syllables[j] == ReadingTable::kNoSyllable)
                ++j;
            switch (style_.format) {
            case Format::Ruby: out = stretch(out, k, j, PutEscaped); break;
            case Format::Json:
                out = Put(out, k ? ",{\"text\":\"" : "{\"text\":\"");
                out = stretch(out, k, j, PutJson);
                out = Put(out, "\"}");
                break;
            case Format::Text: out = stretch(out, k, j, Put); break;
            }
            k = j;
        }
        if (invalid) {
            result.stop = reinterpret_cast<const char*>(p);
            result.out = out;
            result.invalid = true;
            return result;
        }
        if (json)
            out = Put(out, "]}");
        if (p < end) { // the line feed
            *out++ = '\n';
            ++result.lineFeeds;
            ++lineNumber;
            result.lastLineFeed = reinterpret_cast<const char*>(p);
            ++p;
        } else if (json) {
            *out++ = '\n'; // a JSON line ends with a line feed even where the text did not
        }
    }
    result.stop = reinterpret_cast<const char*>(p);
    result.out = out;
    return result;
}

} // namespace lumetra::reading
