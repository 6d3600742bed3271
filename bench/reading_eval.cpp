// Reads each line of standard input with a reading table and prints, per
// character, its syllable ("zhong1") or "-": the engine's side of
// bench/reading_accuracy.py. With --sources each syllable is followed by
// where it came from ("zhong1/word"; word, user, rule, default or model).
//   lumetra_reading_eval TABLE|--window [--sandhi] [--sources] [--no-names] [--print-names] < sentences
// With --print-names it prints each line's personal names instead ("王建军|李秀兰").
#include "reading/linedecoder.h"
#include "reading/reader.h"
#include "reading/engine.h"
#include "stream/defaultrule.h"

#include <QString>

#include <iostream>
#include <string>

using namespace lumetra::reading;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: lumetra_reading_eval TABLE|--window [--sandhi] < sentences\n";
        return 2;
    }
    const std::string which = argv[1];
    bool sandhi = false, withSources = false, names = true, printNames = false;
    for (int i = 2; i < argc; ++i) {
        sandhi |= std::string(argv[i]) == "--sandhi";
        withSources |= std::string(argv[i]) == "--sources";
        names &= std::string(argv[i]) != "--no-names";
        printNames |= std::string(argv[i]) == "--print-names";
    }
    static constexpr const char* kSources[] = {"", "word", "user", "rule", "default", "model", "name"};
    Reader reader(which == "--window" ? lumetra::stream::WindowReadingTable() : ReadingTable::Open(which),
                  ReadOptions{sandhi, false, printNames, names});
    std::string line;
    while (printNames && std::getline(std::cin, line)) {
        // The personal names found in each line, by "|".
        ReadLine read;
        read.Reserve(line.size());
        const auto* p = reinterpret_cast<const unsigned char*>(line.data());
        DecodeLine(p, p + line.size(), reader.Table(), true, read);
        reader.Read(read);
        std::string out;
        for (std::size_t k = 0; k < read.wordCount; ++k)
            if (read.words[k].kind == ReadWord::Name)
                out += (out.empty() ? "" : "|") + std::string(read.Bytes(read.words[k].begin, read.words[k].end));
        std::cout << out << '\n';
    }
    while (std::getline(std::cin, line)) {
        const std::u32string text =
            QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdU32String();
        std::vector<std::uint16_t> syllables(text.size());
        std::vector<Source> sources(text.size());
        reader.Read(text.data(), text.size(), syllables.data(), sources.data());
        std::string out;
        for (std::size_t i = 0; i < syllables.size(); ++i) {
            const std::uint16_t s = syllables[i];
            if (i)
                out += ' ';
            out += s == ReadingTable::kNoSyllable ? std::string("-") : std::string(reader.Table().SyllableName(s));
            if (withSources && s != ReadingTable::kNoSyllable)
                out += std::string("/") + kSources[static_cast<int>(sources[i])];
        }
        std::cout << out << '\n';
    }
    return 0;
}
