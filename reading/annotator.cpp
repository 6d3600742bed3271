#include "reading/annotator.h"

#include "platform/encoding.h"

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
    "rt { font-size: 0.55em; }\n"
    "</style>\n"
    "</head>\n"
    // The text starts right after the tag: lines are kept as they are.
    "<body>";
constexpr std::string_view kPageEpilogue = "</body>\n</html>\n";

char* Put(char* out, std::string_view s)
{
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

char* PutEscaped(char* out, const char* p, std::size_t n)
{
    for (const char* end = p + n; p < end; ++p) {
        switch (*p) {
        case '&': out = Put(out, "&amp;"); break;
        case '<': out = Put(out, "&lt;"); break;
        case '>': out = Put(out, "&gt;"); break;
        case '"': out = Put(out, "&quot;"); break;
        case '\'': out = Put(out, "&#39;"); break;
        default: *out++ = *p;
        }
    }
    return out;
}

// One line decoded: code points and where each starts in the bytes.
struct Scratch {
    std::vector<char32_t> text;
    std::vector<std::uint32_t> start;
    std::vector<std::uint16_t> syllables;
};

} // namespace

Annotator::Annotator(std::shared_ptr<const ReadingTable> table, const Style& style)
    : reader_(std::move(table), style.sandhi), style_(style)
{
    const ReadingTable& t = reader_.Table();
    std::size_t longest = 0;
    for (std::size_t i = 0; i < t.SyllableCount(); ++i) {
        std::string s = RenderSyllable(t.SyllableName(i), style.tone, style.v);
        if (style.format == Format::Text)
            s += ' ';
        longest = std::max(longest, s.size());
        rendered_.push_back(std::move(s));
    }
    // A read character is at least three bytes; an invalid byte gives three;
    // a quote escaped gives six.
    const std::size_t perCharacter =
        style.format == Format::Text ? longest : kRubyOpen.size() + 4 + kRubyText.size() + longest + kRubyClose.size();
    perByte_ = std::max<std::size_t>(style.format == Format::Text ? 3 : 6, (perCharacter + 2) / 3);
}

std::string_view Annotator::Prologue() const { return style_.format == Format::Ruby ? kPagePrologue : ""; }
std::string_view Annotator::Epilogue() const { return style_.format == Format::Ruby ? kPageEpilogue : ""; }

LineConverter::Result Annotator::Convert(const char* in, std::size_t n, char* out, bool replaceInvalid) const
{
    thread_local Scratch s;
    Reader reader = reader_;
    const bool ruby = style_.format == Format::Ruby;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* end = p + n;
    Result result{in, out, false, 0, nullptr};
    while (p < end) {
        const unsigned char* line = p;
        s.text.clear();
        s.start.clear();
        bool invalid = false;
        while (p < end && *p != '\n') {
            s.start.push_back(static_cast<std::uint32_t>(p - line));
            if (*p < 0x80) {
                s.text.push_back(*p++);
                continue;
            }
            const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
            if (!seq.valid && !replaceInvalid) {
                s.start.pop_back();
                invalid = true;
                break;
            }
            s.text.push_back(seq.valid ? seq.codePoint : 0xFFFD);
            p += seq.length;
        }
        s.start.push_back(static_cast<std::uint32_t>(p - line));
        const std::size_t count = s.text.size();
        std::size_t context = count;
        if (context > 0 && s.text[context - 1] == U'\r')
            --context;
        s.syllables.resize(count);
        reader.Read(s.text.data(), context, s.syllables.data());
        if (context < count)
            s.syllables[context] = ReadingTable::kNoSyllable;
        const char* bytes = reinterpret_cast<const char*>(line);
        for (std::size_t k = 0; k < count; ++k) {
            const char* from = bytes + s.start[k];
            const std::size_t length = s.start[k + 1] - s.start[k];
            const std::uint16_t syllable = s.syllables[k];
            if (syllable != ReadingTable::kNoSyllable) {
                if (ruby) {
                    out = Put(out, kRubyOpen);
                    out = Put(out, {from, length});
                    out = Put(out, kRubyText);
                    out = Put(out, rendered_[syllable]);
                    out = Put(out, kRubyClose);
                } else {
                    out = Put(out, rendered_[syllable]);
                }
            } else if (s.text[k] == 0xFFFD) {
                out = Put(out, kReplacement);
            } else if (ruby) {
                out = PutEscaped(out, from, length);
            } else {
                out = Put(out, {from, length});
            }
        }
        if (invalid) {
            result.stop = reinterpret_cast<const char*>(p);
            result.out = out;
            result.invalid = true;
            return result;
        }
        if (p < end) { // the line feed
            *out++ = '\n';
            ++result.lineFeeds;
            result.lastLineFeed = reinterpret_cast<const char*>(p);
            ++p;
        }
    }
    result.stop = reinterpret_cast<const char*>(p);
    result.out = out;
    return result;
}

} // namespace lumetra::reading
