#include "options.h"

namespace lumetra::cli {

const char* const kUsage =
    "Usage: lumetra-pinyin [OPTION]... [FILE]...\n"
    "Convert Chinese text to Hanyu Pinyin: every character the dictionary lists\n"
    "becomes its reading with tone marks and a space; everything else is copied.\n"
    "Reads the FILEs in order, or standard input when none is given or for \"-\";\n"
    "writes UTF-8 (no byte-order mark) to standard output. Lines are kept: N lines\n"
    "in, N lines out, CR LF and a missing final newline as they were.\n"
    "\n"
    "  -o, --output=FILE    write to FILE, replacing it only when all went well\n"
    "      --encoding=ENC   input encoding: auto (default: a byte-order mark\n"
    "                       selects UTF-8/UTF-16, otherwise UTF-8), utf-8, gbk,\n"
    "                       utf-16le, utf-16be\n"
    "      --invalid=MODE   on invalid input: error (default; report the first\n"
    "                       bad byte and stop) or replace (write U+FFFD, go on)\n"
    "      --engine=ENGINE  native (default) or script: runs every line through\n"
    "                       the window's script, as its \"查询\" button does; same\n"
    "                       result, but a few milliseconds per line\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 invalid input data, 2 usage error,\n"
    "3 input or output error.\n";

namespace {

template <typename T, std::size_t N>
bool Lookup(const std::string& value, const std::pair<const char*, T> (&table)[N], T& out)
{
    for (const auto& [name, v] : table)
        if (value == name) {
            out = v;
            return true;
        }
    return false;
}

constexpr std::pair<const char*, Engine> kEngines[] = {{"native", Engine::Native}, {"script", Engine::Script}};
constexpr std::pair<const char*, InputEncoding> kEncodings[] = {
    {"auto", InputEncoding::Auto},       {"utf-8", InputEncoding::Utf8},       {"utf8", InputEncoding::Utf8},
    {"gbk", InputEncoding::Gbk},         {"cp936", InputEncoding::Gbk},        {"utf-16le", InputEncoding::Utf16LE},
    {"utf-16be", InputEncoding::Utf16BE}};
constexpr std::pair<const char*, InvalidInput> kInvalid[] = {{"error", InvalidInput::Error},
                                                             {"replace", InvalidInput::Replace}};

} // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            o.inputs.push_back(a);
            continue;
        }
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const std::optional<std::string> value =
            eq == std::string::npos ? std::nullopt : std::optional<std::string>(a.substr(eq + 1));
        auto bad = [&](const std::string& what) {
            error = what;
            return std::nullopt;
        };
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (name == "--engine" && value) {
            if (!Lookup(*value, kEngines, o.engine))
                return bad("unknown engine '" + *value + "' (native or script)");
        } else if (name == "--encoding" && value) {
            if (!Lookup(*value, kEncodings, o.encoding))
                return bad("unknown encoding '" + *value + "' (auto, utf-8, gbk, utf-16le, utf-16be)");
        } else if (name == "--invalid" && value) {
            if (!Lookup(*value, kInvalid, o.invalid))
                return bad("unknown --invalid mode '" + *value + "' (error or replace)");
        } else if (name == "--output" && value && !value->empty()) {
            o.output = *value;
        } else if (a == "-o") {
            if (i + 1 >= args.size())
                return bad("option -o needs a file name");
            o.output = args[++i];
        } else if (a.rfind("-o", 0) == 0 && a.size() > 2) {
            o.output = a.substr(2);
        } else {
            return bad("unknown option '" + a + "'");
        }
    }
    return o;
}

} // namespace lumetra::cli
