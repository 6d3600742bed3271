// Reads each line of standard input with a reading table and prints, per
// character, its syllable ("zhong1") or "-": the engine's side of
// bench/reading_accuracy.py.
//   lumetra_reading_eval TABLE|--window [--sandhi] < sentences
#include "reading/reader.h"
#include "reading/engine.h"
#include "stream/defaultrule.h"
#include "stream/streamconverter.h"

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
    Reader reader(which == "--window" ? lumetra::stream::WindowReadingTable() : ReadingTable::Open(which),
                  ReadOptions{argc > 2 && std::string(argv[2]) == "--sandhi", false});
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::u32string text =
            QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdU32String();
        std::vector<std::uint16_t> syllables(text.size());
        reader.Read(text.data(), text.size(), syllables.data());
        std::string out;
        for (const std::uint16_t s : syllables) {
            if (!out.empty())
                out += ' ';
            out += s == ReadingTable::kNoSyllable ? std::string("-") : std::string(reader.Table().SyllableName(s));
        }
        std::cout << out << '\n';
    }
    return 0;
}
