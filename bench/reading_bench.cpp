// The reading engine's fixed costs: opening the table (mapping, checksum,
// checks) and loading a words file of 100,000 entries (target: under
// 100 ms), and reading mixed text in context.
#include "reading/engine.h"
#include "reading/readingtable.h"
#include "reading/userwords.h"
#include "render/readinglines.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace lumetra::reading;

namespace {

const std::shared_ptr<const ReadingTable>& Table()
{
    // Opened once, at the first call, and shared by the benchmarks that only need a table;
    // OpenTable opens its own.
    static const auto table = ReadingTable::Open(lumetra::reading::DefaultTablePath());
    return table;
}

// Writes the three-byte form only, so c must lie in U+0800 to U+FFFF: 0x4E2D gives E4 B8 AD.
std::string Utf8(char32_t c)
{
    std::string out;
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// 100,000 words of two to four common characters, each with one of its
// readings, in tone digits.
std::string WordsFile()
{
    const ReadingTable& t = *Table();
    std::vector<char32_t> characters;
    // Only characters the table knows are kept, which is why Find can be dereferenced unchecked
    // below.
    for (char32_t c = 0x4E00; c < 0x9FA6; ++c)
        if (t.Find(c))
            characters.push_back(c);
    // A fixed seed, and plain remainders instead of a library distribution, give the same words on
    // every run with the same table.
    std::mt19937 random(11);
    std::string text = "# generated\n";
    for (int n = 0; n < 100000; ++n) {
        std::string word, readings;
        // The remainder is 0 to 2, so a word has 2 to 4 characters.
        for (int k = 2 + static_cast<int>(random() % 3); k > 0; --k) {
            const char32_t c = characters[random() % characters.size()];
            const auto all = t.CharacterReadings(*t.Find(c)).all;
            word += Utf8(c);
            // Each reading brings its own leading space, so a finished line looks like "中国 zhong1
            // guo2".
            readings += " " + std::string(t.SyllableName(all[random() % all.size()]));
        }
        text += word + readings + "\n";
    }
    return text;
}

void OpenTable(benchmark::State& state)
{
    const std::string path = lumetra::reading::DefaultTablePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingTable::Open(path));
}
BENCHMARK(OpenTable)->Unit(benchmark::kMillisecond);

void LoadWords100k(benchmark::State& state)
{
    // Made before the loop, which also opens the shared table, so neither is timed.
    const std::string text = WordsFile();
    for (auto _ : state) {
        // A fresh object each time, so that every pass loads into an empty set; its destruction is
        // timed as well.
        UserWords words(Table());
        words.Add(text, "words.txt");
        benchmark::DoNotOptimize(words.Size());
    }
}
BENCHMARK(LoadWords100k)->Unit(benchmark::kMillisecond);

void ReadInContext(benchmark::State& state)
{
    std::ifstream f(LUMETRA_BENCH_DATA "/sample.txt");
    std::stringstream sample;
    sample << f.rdbuf();
    std::string text;
    // Whole copies of the sample are added until the text reaches 1 MiB, so it may exceed that by
    // up to one sample.
    while (text.size() < (1 << 20))
        text += sample.str();
    const lumetra::render::ReadingLines annotator(Table(), {}, {});
    // Allocated once at the bound for this input and overwritten by each pass, which keeps
    // allocation of the output out of the timing.
    std::string out(annotator.OutputBound(text.size()), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(annotator.Convert(nullptr, text.data(), text.size(), out.data(), false, 1));
    // Lets the library report bytes of input per second beside the time per pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadInContext)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
