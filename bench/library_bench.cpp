// The library's own figures, through its C interface only: the engine's
// open time, and conversion in context per character on a text.
//   lumetra_library_bench FILE [--default] [--repeat N] [--opens N]
// prints: open_ms, chars, seconds per conversion (the best of N), chars/s.
#include "lumetra/pinyin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The steady clock is not moved by changes to the system time, so differences between two calls
// are true durations.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::size_t Characters(const std::string& s)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "中a" is E4 B8 AD 61, of
    // which E4 and 61 count, giving 2. Line breaks count too.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool context = true;
    int repeat = 5, opens = 20;
    // Options start after the file name; an unknown one, or a number option without its number, is
    // passed over.
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--default"))
            context = false;
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--opens") && i + 1 < argc)
            opens = std::atoi(argv[++i]);
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();

    std::vector<double> openTimes;
    lumetra_engine* engine = nullptr;
    // At least one pass, even for --opens 0, since the engine of the last pass is the one used
    // below.
    for (int i = 0; i < std::max(opens, 1); ++i) {
        // The previous engine is closed before the clock starts, so only opening is timed.
        if (engine)
            lumetra_engine_close(engine);
        const double t = Now();
        if (lumetra_engine_open(nullptr, &engine, nullptr) != LUMETRA_OK)
            return 1;
        openTimes.push_back(Now() - t);
    }
    // Sorted for the median printed below: with 20 opens that is index 10, the upper of the two
    // middle values.
    std::sort(openTimes.begin(), openTimes.end());
    lumetra_style style{};
    style.struct_size = sizeof style;
    style.flags = context ? LUMETRA_CONTEXT : 0;
    lumetra_session* session = nullptr;
    if (lumetra_session_new(engine, &style, &session) != LUMETRA_OK)
        return 1;
    // Larger than any real run, so the first pass always replaces it. One session serves all
    // passes, and taking the minimum drops those slowed by a cold start or other load.
    double best = 1e30;
    for (int i = 0; i < std::max(repeat, 1); ++i) {
        const char* out = nullptr;
        std::size_t size = 0;
        const double t = Now();
        if (lumetra_convert(session, text.data(), text.size(), &out, &size) != LUMETRA_OK)
            return 1;
        best = std::min(best, Now() - t);
    }
    const std::size_t chars = Characters(text);
    std::printf("open_ms %.3f\nchars %zu\nseconds %.9f\nchars_per_s %.0f\n", openTimes[openTimes.size() / 2] * 1e3,
                chars, best, chars / best);
    // The session was made from the engine, so it goes first.
    lumetra_session_free(session);
    lumetra_engine_close(engine);
    return 0;
}
