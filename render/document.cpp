#include "render/document.h"

#include "reading/readingtable.h"
#include "reading/readline.h"
#include "render/markup.h"
#include "render/pagescript.h"
#include "text/encoding.h"

#include <algorithm>
#include <vector>

namespace lumetra::render {

namespace {

using reading::ReadingTable;
namespace format = reading::format;

static_assert(static_cast<int>(Script::Simplified) == format::kSimplifiedOnly &&
              static_cast<int>(Script::Traditional) == format::kTraditionalOnly);

Script ScriptOfEntries(const ReadingTable::Character* const* entries, std::size_t n)
{
    std::size_t simplified = 0, traditional = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const ReadingTable::Character* e = entries[i]) {
            simplified += (e->script & format::kScriptMask) == format::kSimplifiedOnly;
            traditional += (e->script & format::kScriptMask) == format::kTraditionalOnly;
        }
    return traditional > simplified ? Script::Traditional : simplified ? Script::Simplified : Script::Neither;
}

// The page's style: a Kai face where installed, then Noto CJK, then faces
// with the rarer characters (Ext-B and on), then the generic families;
// lines as blocks, their first line indented by two characters as Chinese
// text sets a paragraph, and spaces as typed; readings that are not copied with
// the text, nor is the check box; a character's other readings on hover,
// from an attribute that is not its accessible name; a dark scheme; print
// sizes and margins for A4 and Letter.
constexpr std::string_view kStyle =
    ":root { color-scheme: light dark; }\n"
    "body { margin: 1.5em 2em; font-size: 1.5em; line-height: 2.5;\n"
    "  font-family: \"AR PL UKai CN\", \"AR PL UKai TW\", \"AR PL UKai HK\", \"Noto Serif CJK SC\",\n"
    "    \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", \"HanaMinB\", \"Jigmo2\", \"BabelStone Han\", serif; }\n"
    ":lang(zh-Hant) { font-family: \"AR PL UKai TW\", \"AR PL UKai HK\", \"AR PL UKai CN\",\n"
    "  \"Noto Serif CJK TC\", \"Noto Sans CJK TC\", \"WenQuanYi Micro Hei\", \"HanaMinB\", \"Jigmo2\",\n"
    "  \"BabelStone Han\", serif; }\n"
    "main > div, .key > div { margin: 0 0 0.4em; text-indent: 2em; overflow-wrap: anywhere;\n"
    "  white-space: pre-wrap; content-visibility: auto; contain-intrinsic-size: auto 2.9em; }\n"
    "header > h1 { font-size: 1.2em; font-weight: normal; text-align: center; margin: 0 0 0.5em; }\n"
    "ruby { margin: 0 0.08em; }\n"
    "rt { font-size: 0.5em; font-family: \"DejaVu Sans\", \"Noto Sans\", sans-serif; }\n"
    "rt, rp, .controls, #hide-readings, .menu { user-select: none; -webkit-user-select: none; }\n"
    "ruby[tabindex] { cursor: pointer; } ruby.c > rt, rt > span.c { text-decoration: underline; }\n"
    ".menu { position: absolute; z-index: 2; display: flex; gap: 0.2em; background: Canvas; border: 1px solid;\n"
    "  padding: 0.2em; font-size: 0.8em; line-height: 1.4; }\n"
    "a.controls { display: block; }\n"
    "ruby[data-r] { position: relative; }\n"
    "ruby[data-r]:hover::after { content: attr(data-r); position: absolute; left: 0; top: 100%; z-index: 1;\n"
    "  font-size: 0.45em; line-height: 1.4; text-indent: 0; white-space: nowrap; padding: 0 0.3em;\n"
    "  background: Canvas; color: CanvasText; border: 1px solid; pointer-events: none; }\n"
    ".cc { font-size: 0.6em; border: 1px solid; padding: 0 0.2em; }\n"
    ".controls { font-size: 0.6em; line-height: 1.5; margin-bottom: 1em; }\n"
    "#hide-readings:checked ~ main rt { visibility: hidden; }\n"
    "@media (prefers-color-scheme: dark) { body { background: #1b1b1b; color: #e6e6e6; } }\n"
    "@media print {\n"
    "  @page { margin: 18mm 16mm; }\n"
    "  body { margin: 0; font-size: 18pt; background: none; color: black; }\n"
    "  .controls, #hide-readings, .menu { display: none; }\n"
    "  ruby { break-inside: avoid; }\n"
    "  main > div, .key > div { content-visibility: visible; }\n"
    "  rt { font-size: max(0.5em, 9pt); }\n"
    "}\n";
// Okabe and Ito's palette, which readers with any common colour vision
// deficiency tell apart: vermilion, bluish green, blue, reddish purple;
// grey for the neutral tone. Shades of each with a contrast of 5:1 or more
// against the page, darker on the light scheme (and in print), lighter on
// the dark one.
constexpr std::string_view kToneColours =
    ".t1 > rt { color: #B34700; } .t2 > rt { color: #007A5A; } .t3 > rt { color: #0067A3; }\n"
    ".t4 > rt { color: #A8427F; } .t5 > rt { color: #6B6B6B; }\n"
    "@media screen and (prefers-color-scheme: dark) {\n"
    "  .t1 > rt { color: #F08A3C; } .t2 > rt { color: #2FD3A0; } .t3 > rt { color: #56B4E9; }\n"
    "  .t4 > rt { color: #E8A3CB; } .t5 > rt { color: #A6A6A6; }\n"
    "}\n";
constexpr std::string_view kWordToneColours =
    "rt > .t1 { color: #B34700; } rt > .t2 { color: #007A5A; } rt > .t3 { color: #0067A3; }\n"
    "rt > .t4 { color: #A8427F; } rt > .t5 { color: #6B6B6B; }\n"
    "@media screen and (prefers-color-scheme: dark) {\n"
    "  rt > .t1 { color: #F08A3C; } rt > .t2 { color: #2FD3A0; } rt > .t3 { color: #56B4E9; }\n"
    "  rt > .t4 { color: #E8A3CB; } rt > .t5 { color: #A6A6A6; }\n"
    "}\n";
// A worksheet: a write-in box of one size above each character asked
// about (room for handwriting at print size), the character marked with a
// dot below as textbooks mark it; in the key the answers highlighted, in
// print too; the pupil's name, class and date on lines to write on.
constexpr std::string_view kWorksheet =
    ".b > rt { text-indent: 0; }\n"
    ".box { display: inline-block; width: 4.5em; height: 1.9em; vertical-align: bottom;\n"
    "  border: 1px solid CanvasText; border-radius: 0.2em; }\n"
    ".b, .a { text-emphasis: filled dot; text-emphasis-position: under right; }\n"
    ".b > rt, .a > rt { text-emphasis: none; }\n"
    ".a > rt { font-weight: bold; background: #FFE066; color: black; border-radius: 0.2em;\n"
    "  print-color-adjust: exact; -webkit-print-color-adjust: exact; }\n"
    "@media (forced-colors: active) { .a > rt { background: Mark; color: MarkText; } }\n"
    ".sheet { font-size: 0.8em; margin: 0 0 1em; }\n"
    ".sheet > span { display: inline-block; width: 7em; border-bottom: 1px solid CanvasText; margin: 0 1.5em 0 0.3em; }\n"
    "@media print { .box { width: 16mm; height: 8mm; border-color: black; }\n"
    "  .sheet > span { border-bottom-color: black; } }\n";
constexpr std::string_view kUncertain = ".u > rt { text-decoration: underline dotted; }\n";

std::string Title(std::string_view fileName, std::string_view sample)
{
    if (!fileName.empty())
        return std::string(fileName.substr(fileName.find_last_of('/') + 1));
    std::size_t at = sample.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos)
        return {};
    std::string_view line = sample.substr(at, sample.find_first_of("\r\n", at) - at);
    std::size_t characters = 0, i = 0;
    for (; i < line.size() && characters < 20; ++i)
        characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
        ++i; // end on a whole character
    return std::string(line.substr(0, i)) + (i < line.size() ? "…" : "");
}

} // namespace

Script ScriptOf(const reading::ReadLine& line, std::size_t n)
{
    return ScriptOfEntries(line.entries, n);
}

DocumentInfo DescribeDocument(std::string_view fileName, std::string_view sample, const ReadingTable& table)
{
    std::vector<const ReadingTable::Character*> entries;
    const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
    const auto* end = p + sample.size();
    while (p < end) {
        const Utf8Sequence s =
            *p < 0x80 ? Utf8Sequence{*p, 1, true, false} : ScanUtf8(p, static_cast<std::size_t>(end - p));
        if (s.valid)
            entries.push_back(table.Find(s.codePoint));
        p += std::max<std::size_t>(s.length, 1);
    }
    const Script script = ScriptOfEntries(entries.data(), entries.size());
    return {Title(fileName, sample), script == Script::Neither ? Script::Simplified : script};
}

std::string DocumentHead(const DocumentInfo& info, const WriteOptions& options)
{
    if (options.format != Format::Ruby)
        return {};
    std::string escaped(info.title.size() * kEscapedPerByte + 16, '\0');
    escaped.resize(static_cast<std::size_t>(PutPlainEscaped(escaped.data(), info.title) - escaped.data()));
    std::string page = "<!DOCTYPE html>\n<html lang=\"";
    page += info.script == Script::Traditional ? "zh-Hant" : "zh-Hans";
    page += "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"lumetra-pinyin\">\n<title>";
    page += escaped.empty() ? "拼音" : escaped;
    page += "</title>\n<style>\n";
    page += kStyle;
    if (options.toneColours)
        page += kToneColours;
    if (options.markUncertain)
        page += kUncertain;
    if (options.Worksheet() || options.worksheetHeader)
        page += kWorksheet;
    if (options.lineSpacingTenths) {
        const std::string spacing =
            std::to_string(options.lineSpacingTenths / 10) + "." + std::to_string(options.lineSpacingTenths % 10);
        page += "body { line-height: " + spacing + "; }\n";
    }
    if (options.answerKey)
        page += ".key { break-before: page; }\n.key > h2 { font-size: 1em; font-weight: normal; }\n";
    if (options.byWord) {
        // A written word's pinyin over it: words apart, syllables coloured
        // one by one.
        // A written word's ruby never breaks across lines, on screen or in
        // print.
        page += "ruby.w { margin: 0 0.25em; white-space: nowrap; overflow-wrap: normal; word-break: keep-all; }\n"
                "@media print { ruby.w { break-inside: avoid; } }\n";
        if (options.toneColours)
            page += kWordToneColours;
    }
    // Sizes asked for: the characters on screen and in print; the pinyin of
    // them, never below 9 pt in print.
    if (options.characterPoints)
        page += "body { font-size: " + std::to_string(options.characterPoints) + "pt; }\n"
                "@media print { body { font-size: " + std::to_string(options.characterPoints) + "pt; } }\n";
    if (options.pinyinPercent != 50) {
        const std::string em = std::to_string(options.pinyinPercent / 100) + "." +
                               std::to_string(options.pinyinPercent / 10 % 10) + std::to_string(options.pinyinPercent % 10);
        page += "rt { font-size: " + em + "em; }\n@media print { rt { font-size: max(" + em + "em, 9pt); } }\n";
    }
    page += "</style>\n</head>\n<body>\n"
            // Plain HTML and CSS, no script: the box hides the readings.
            "<input type=\"checkbox\" id=\"hide-readings\">"
            "<label class=\"controls\" for=\"hide-readings\">";
    page += info.script == Script::Traditional ? "隱藏拼音" : "隐藏拼音";
    page += " <span lang=\"en\">(hide pinyin)</span></label>\n";
    if (!info.heading.empty() || options.worksheetHeader) {
        page += "<header>\n";
        if (!info.heading.empty()) {
            std::string heading(info.heading.size() * kEscapedPerByte + 16, '\0');
            heading.resize(static_cast<std::size_t>(PutPlainEscaped(heading.data(), info.heading) - heading.data()));
            page += "<h1>" + heading + "</h1>\n";
        }
        if (options.worksheetHeader)
            page += info.script == Script::Traditional ? "<p class=\"sheet\">姓名<span></span>班級<span></span>日期<span></span></p>\n"
                                                       : "<p class=\"sheet\">姓名<span></span>班级<span></span>日期<span></span></p>\n";
        page += "</header>\n";
    }
    // A words file needs the readings with their tones, as pinyin: not
    // offered for pages without tones or in another form (zhuyin).
    page += "<main";
    if (options.tone == ToneStyle::None)
        page += " data-tone=\"none\"";
    if (options.form != SyllableForm::Whole)
        page += " data-no-words";
    page += ">\n";
    return page;
}

std::string AnswerKeyHead()
{
    return "<section class=\"key\">\n<h2>答案</h2>\n";
}

std::string AnswerKeyTail()
{
    return "</section>\n";
}

std::string DocumentTail(const WriteOptions& options)
{
    if (options.format != Format::Ruby)
        return {};
    std::string tail = "</main>\n<script>\n";
    tail += kPageScript;
    tail += "</script>\n</body>\n</html>\n";
    return tail;
}

} // namespace lumetra::render
