/*
 * Turns marked sentences and their readings into records, then finds each marked character in the
 * line the engine has read. LoadAnnotated drops the marks but keeps the character's byte offset in
 * the unmarked text; ReadAnnotated matches that offset against the decoded line's character starts
 * to get the character and its word.
 */
#include "tools/train/annotated.h"

#include "reading/context.h"
#include "reading/linedecoder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace lumetra::train {

namespace {

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        // The file is opened as binary, so the CR of a CRLF ending is still here and would end up
        // in the text or label.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

} // namespace

std::vector<Annotated> LoadAnnotated(const std::string& sentences, const std::string& labels)
{
    static const std::string kMark = "\xE2\x96\x81"; // U+2581
    const std::vector<std::string> text = Lines(sentences), read = Lines(labels);
    if (text.size() != read.size())
        throw std::runtime_error(sentences + " and " + labels + " differ in their number of lines");
    std::vector<Annotated> out;
    out.reserve(text.size());
    for (std::size_t n = 0; n < text.size(); ++n) {
        Annotated a;
        a.number = n;
        const std::size_t first = text[n].find(kMark);
        // With no first mark, npos is passed on, so one check below covers both marks.
        const std::size_t second = first == std::string::npos ? first : text[n].find(kMark, first + kMark.size());
        if (second == std::string::npos)
            throw std::runtime_error(sentences + ":" + std::to_string(n + 1) + ": no character marked");
        a.text = text[n].substr(0, first) + text[n].substr(first + kMark.size(), second - first - kMark.size()) +
                 text[n].substr(second + kMark.size());
        // Still right once the marks are gone, as only text after it moves: "ab▁X▁c" gives "abXc"
        // and byte 2.
        a.byte = first;
        for (const char c : read[n])
            if (c != ' ' && c != '\t')
                a.label += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // Runs after lowercasing, so "LU:4" also becomes "lv4".
        if (const std::size_t u = a.label.find("u:"); u != std::string::npos)
            a.label.replace(u, 2, "v");
        out.push_back(std::move(a));
    }
    return out;
}

Located ReadAnnotated(reading::Reader& reader, const Annotated& sentence, reading::ReadLine& line, bool sources)
{
    // UTF-8 text has no more characters than bytes, so the byte count is room enough.
    line.Reserve(sentence.text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(sentence.text.data());
    reading::DecodeLine(p, p + sentence.text.size(), reader.Table(), true, line);
    reader.Read(line, sources);
    Located at;
    std::size_t k = 0;
    while (k < line.size && line.start[k] < sentence.byte)
        ++k;
    // No character starting exactly at the offset, or one without a table entry, leaves `found`
    // false.
    if (k == line.size || line.start[k] != sentence.byte || !line.entries[k])
        return at;
    for (std::size_t w = 0; w < line.wordCount; ++w)
        if (line.words[w].begin <= k && k < line.words[w].end) {
            at.found = true;
            at.character = k;
            at.word = w;
            at.firstWord = reading::FirstWordOfRun(line, w);
            break;
        }
    return at;
}

} // namespace lumetra::train
