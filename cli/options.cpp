#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>

namespace lumetra::cli {

const char* const kUsage =
    "Usage: lumetra-pinyin [OPTION]... [FILE]...\n"
    "Convert Chinese text to Hanyu Pinyin: every character the dictionary lists\n"
    "becomes its reading with tone marks and a space. The 23 tone-marked letters\n"
    "(ā á ǎ à ē é ě è ī í ǐ ì ō ó ǒ ò ū ú ǔ ù ǘ ǚ ǜ) are listed too, inside the\n"
    "readings, so they are rewritten as well (\"hǎo\" gives \"hi o\") unless\n"
    "--han-only is given; every other character is copied.\n"
    "Reads the FILEs in order, or standard input when none is given or for \"-\";\n"
    "writes UTF-8 (no byte-order mark) to standard output. Lines are kept: N lines\n"
    "in, N lines out, CR LF and a missing final newline as they were.\n"
    "\n"
    "  -o, --output=FILE    write to FILE, replacing it only when all went well\n"
    "                       (a link's target is replaced, its permissions kept;\n"
    "                       a device or FIFO is written in place)\n"
    "      --encoding=ENC   input encoding: auto (default: a byte-order mark\n"
    "                       selects UTF-8/UTF-16, otherwise UTF-8), utf-8, gbk\n"
    "                       (also cp936, gb2312), utf-16 (by byte-order mark,\n"
    "                       big-endian without one), utf-16le, utf-16be\n"
    "      --invalid=MODE   on invalid input: error (default; report the first\n"
    "                       bad sequence and stop) or replace (write U+FFFD, go on)\n"
    "      --han-only       convert only the dictionary's Chinese characters;\n"
    "                       copy everything else, tone-marked letters included\n"
    "      --engine=ENGINE  native (default) or script: runs every line through\n"
    "                       the window's script, as its \"查询\" button does; same\n"
    "                       result, but a few milliseconds per line\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 invalid input data, 2 usage error,\n"
    "3 input or output error, 4 the script engine failed on a line.\n";

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

template <typename T, std::size_t N>
bool Lookup(const std::string& value, const std::pair<const char*, T> (&table)[N], T& out)
{
    const std::string key = Lower(value);
    for (const auto& [name, v] : table)
        if (key == name) {
            out = v;
            return true;
        }
    return false;
}

constexpr std::pair<const char*, Engine> kEngines[] = {{"native", Engine::Native}, {"script", Engine::Script}};
constexpr std::pair<const char*, InputEncoding> kEncodings[] = {
    {"auto", InputEncoding::Auto},         {"utf-8", InputEncoding::Utf8},      {"utf8", InputEncoding::Utf8},
    {"gbk", InputEncoding::Gbk},           {"cp936", InputEncoding::Gbk},       {"ms936", InputEncoding::Gbk},
    {"windows-936", InputEncoding::Gbk},   {"gb2312", InputEncoding::Gbk},      {"euc-cn", InputEncoding::Gbk},
    {"utf-16", InputEncoding::Utf16},      {"utf16", InputEncoding::Utf16},     {"utf-16le", InputEncoding::Utf16LE},
    {"utf16le", InputEncoding::Utf16LE},   {"utf-16be", InputEncoding::Utf16BE}, {"utf16be", InputEncoding::Utf16BE}};
constexpr std::pair<const char*, InvalidInput> kInvalid[] = {{"error", InvalidInput::Error},
                                                             {"replace", InvalidInput::Replace}};

enum LongOnly { kEngine = 256, kEncoding, kInvalidMode, kHanOnly, kVersion };

constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},     {"encoding", required_argument, nullptr, kEncoding},
    {"invalid", required_argument, nullptr, kInvalidMode}, {"engine", required_argument, nullptr, kEngine},
    {"han-only", no_argument, nullptr, kHanOnly},    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},     {nullptr, 0, nullptr, 0}};

} // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    std::vector<std::string> storage{"lumetra-pinyin"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    Options o;
    auto bad = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };
    // getopt keeps its state in globals: start afresh, report nothing itself.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv.data(), ":o:h", kLongOptions, nullptr);
        if (c == -1)
            break;
        const std::string value = optarg ? optarg : "";
        const std::string given = argv[optind - 1];
        switch (c) {
        case 'o':
            if (value.empty())
                return bad("the output file name is empty");
            o.output = value;
            break;
        case 'h': o.help = true; break;
        case kVersion: o.version = true; break;
        case kHanOnly: o.hanOnly = true; break;
        case kEngine:
            if (!Lookup(value, kEngines, o.engine))
                return bad("unknown engine '" + value + "' (native or script)");
            break;
        case kEncoding:
            if (!Lookup(value, kEncodings, o.encoding))
                return bad("unknown encoding '" + value + "' (auto, utf-8, gbk, utf-16, utf-16le, utf-16be)");
            break;
        case kInvalidMode:
            if (!Lookup(value, kInvalid, o.invalid))
                return bad("unknown --invalid mode '" + value + "' (error or replace)");
            break;
        case ':':
            if (given.starts_with("--"))
                return bad("option '" + given + "' requires an argument");
            return bad(std::string("option requires an argument -- '") + char(optopt) + "'");
        default:
            if (given.starts_with("--"))
                return bad("unrecognized or ambiguous option '" + given + "'");
            return bad(std::string("invalid option -- '") + char(optopt) + "'");
        }
    }
    for (int i = optind; i < argc; ++i)
        o.inputs.push_back(argv[i]);
    if (o.hanOnly && o.engine == Engine::Script)
        return bad("--han-only cannot be used with --engine=script (the script converts every letter it lists)");
    return o;
}

} // namespace lumetra::cli
