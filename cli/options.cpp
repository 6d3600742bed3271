/*
 * Turns the command line into an Options value, or into a one-line error. ParseOptions runs
 * getopt_long over a private copy of the arguments, and the switch stores each option in the
 * stream settings, with Lookup translating words through the tables and Number checking ranges.
 * Checks that involve two options wait until the loop has ended, so the order in which options are
 * given does not matter to them. The numbering of LongOnly takes part in this: it decides which
 * options the script engine refuses.
 */
#include "cli/options.h"

#include "cli/characterlist.h"

#include <getopt.h>

#include "text/encoding.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace lumetra::cli {

// The declaration in options.h gives this const its external linkage; without that include it
// would be local to this file. The names, ranges and defaults in the text are written by hand, so
// a change to a table or to a limit in ParseOptions has to be repeated here. The tables also
// accept spellings the text does not list, such as ms936 and --tone-colors.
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
    "  -o, --output=FILE    write to FILE, replacing it only when all went well,\n"
    "                       as sort -o: its permissions, owner, group, attributes\n"
    "                       and ACL kept (written in place where they could not\n"
    "                       be, or for hard links); a link's target gets the\n"
    "                       text; a device or FIFO is written in place\n"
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
    "\n"
    "Readings and their style (not with --engine=script):\n"
    "      --context        choose each character's reading from the words\n"
    "                       around it (行走 xíng zǒu, 银行 yín háng, 东西 dōng xi)\n"
    "                       instead of its one stored reading; only Chinese\n"
    "                       characters are converted\n"
    "      --tone=STYLE     marks (default: zhōng guó), numbers (zhong1 guo2,\n"
    "                       5 for the neutral tone: xi5), none (zhong guo) or\n"
    "                       after-vowel (zho1ng guo2: the digit after the\n"
    "                       letter that carries the mark, none for the neutral tone)\n"
    "      --form=FORM      pinyin (default), initials (zh g), finals (ōng uó),\n"
    "                       first-letters (z g), zhuyin (ㄓㄨㄥ ㄍㄨㄛˊ) or\n"
    "                       wade-giles (chung¹ kuo²); strictly,\n"
    "                       y and w are no initials and finals are written in\n"
    "                       full (yǒu: iǒu, guì: uèi)\n"
    "      --y-w-initials   initials and finals: y and w count as initials\n"
    "                       (yǒu: y ǒu)\n"
    "      --v              write ü as v (lv4, nv3); with --tone=numbers or none\n"
    "      --format=FORMAT  text (default: each character's reading and a space),\n"
    "                       ruby (an HTML page: <ruby>字<rt>zì</rt></ruby>) or\n"
    "                       json (JSON Lines: each line's characters with their\n"
    "                       reading, all their readings and where the reading\n"
    "                       came from); ruby and json read in context\n"
    "      --one-reading    ruby and json with the one stored reading per\n"
    "                       character instead\n"
    "      --tone-colours   ruby: readings coloured by tone (a palette readers\n"
    "                       with colour vision deficiencies tell apart)\n"
    "      --mark-uncertain ruby: underline the readings of characters with\n"
    "                       several readings that no word decided\n"
    "      --title=TEXT     ruby: the page's title (default: the file's name, or\n"
    "                       the first words of standard input)\n"
    "      --character-size=PT  ruby: the characters' size in points, 6 to 96\n"
    "                       (default: 1.5 times the browser's text, 18 in print)\n"
    "      --pinyin-size=PERCENT  ruby: the pinyin's size, 20 to 100 percent of\n"
    "                       the characters' (default 50; never below 9 pt in print)\n"
    "      --by-word        write pinyin as the national orthography does, by\n"
    "                       word: 我们明天去北京。 gives Wǒmen míngtiān qù\n"
    "                       Běijīng. (words joined, names and sentences\n"
    "                       capitalised, Xī'ān, Western punctuation); ruby\n"
    "                       annotates each word, json gives each its written\n"
    "                       form; implies --context\n"
    "      --pinyin-for=LIST  ruby, a worksheet: pinyin only over the characters\n"
    "                       of LIST (or the words that hold one): the characters\n"
    "                       themselves, or @FILE for those of a UTF-8 file\n"
    "      --blank-for=LIST ruby, a worksheet: a write-in box instead of the pinyin\n"
    "                       of LIST's characters (or the words that hold one),\n"
    "                       each marked with a dot below; alone or with\n"
    "                       --pinyin-for\n"
    "      --answer-key     ruby: the text again after a page break, every\n"
    "                       character with its pinyin, the answers highlighted\n"
    "      --worksheet-header  ruby: lines for the pupil's name, class and date\n"
    "      --line-spacing=N ruby: the line height, 1.5 to 4 (default 2.5)\n"
    "      --sandhi         tone changes of 一 and 不 (不是 bú shi, 一样 yí yàng,\n"
    "                       一天 yì tiān); without it they keep yī and bù\n"
    "      --names          read each line as a personal name (class lists):\n"
    "                       surnames as surnames (单 Shàn, 尉迟 Yùchí)\n"
    "      --words=FILE     add or override words: one a line, the word and its\n"
    "                       syllables (词语 cí yǔ, or 词语 ci2 yu3), # comments;\n"
    "                       may be given more than once; implies --context\n"
    "      --no-user-words  leave out the per-user words file,\n"
    "                       $XDG_CONFIG_HOME/lumetra/words.txt, which the\n"
    "                       reading in context uses when it exists\n"
    "Without --context, text output uses the one stored reading of each character.\n"
    "\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 invalid input data, 2 usage error or a malformed\n"
    "words file, 3 input or output error, 4 the script engine failed on a line\n"
    "(or a line was longer than the 100,000 characters it takes).\n";

namespace {

// A whole number from `low` to `high`, written in decimal digits only.
bool Number(const std::string& value, unsigned low, unsigned high, unsigned& out)
{
    // Three digits at most keep std::stoul far from overflow, so it cannot throw here, and the
    // digit test refuses the signs and leading spaces it would accept: "+12" and " 12" fail, while
    // "012" is read as 12.
    if (value.empty() || value.size() > 3 || !std::all_of(value.begin(), value.end(), ::isdigit))
        return false;
    const unsigned n = static_cast<unsigned>(std::stoul(value));
    if (n < low || n > high)
        return false;
    // Written only on success, so a refused value leaves the caller's setting as it was.
    out = n;
    return true;
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which plain char can give for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Finds `value` in one of the tables below, whatever the case of its ASCII letters, and sets `out`
// to the entry beside it. T and N are deduced from the table, so one function serves every
// enumeration. When nothing matches it returns false and leaves `out` alone; the caller writes the
// message.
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

// Names in this table and the ones below must be in lower case: Lookup lowers only what the user
// typed, so an entry with a capital could never match.
constexpr std::pair<const char*, Engine> kEngines[] = {{"native", Engine::Native}, {"script", Engine::Script}};
// Several names may lead to one encoding: cp936, ms936, windows-936, gb2312 and euc-cn all select
// Gbk. The error message in ParseOptions lists just the main names.
constexpr std::pair<const char*, InputEncoding> kEncodings[] = {
    {"auto", InputEncoding::Auto},       {"utf-8", InputEncoding::Utf8},       {"utf8", InputEncoding::Utf8},
    {"gbk", InputEncoding::Gbk},         {"cp936", InputEncoding::Gbk},        {"ms936", InputEncoding::Gbk},
    {"windows-936", InputEncoding::Gbk}, {"gb2312", InputEncoding::Gbk},       {"euc-cn", InputEncoding::Gbk},
    {"utf-16", InputEncoding::Utf16},    {"utf16", InputEncoding::Utf16},      {"utf-16le", InputEncoding::Utf16LE},
    {"utf16le", InputEncoding::Utf16LE}, {"utf-16be", InputEncoding::Utf16BE}, {"utf16be", InputEncoding::Utf16BE}};
constexpr std::pair<const char*, render::ToneStyle> kTones[] = {
    {"marks", render::ToneStyle::Marks},
    {"numbers", render::ToneStyle::Numbers},
    {"none", render::ToneStyle::None},
    {"after-vowel", render::ToneStyle::AfterVowel}};
// Initial and Final are the two forms --y-w-initials may go with, and Whole is the one --by-word
// requires; ParseOptions checks both after its loop.
constexpr std::pair<const char*, render::SyllableForm> kForms[] = {{"pinyin", render::SyllableForm::Whole},
                                                                  {"initials", render::SyllableForm::Initial},
                                                                  {"finals", render::SyllableForm::Final},
                                                                  {"first-letters", render::SyllableForm::FirstLetter},
                                                                  {"zhuyin", render::SyllableForm::Zhuyin},
                                                                  {"wade-giles", render::SyllableForm::WadeGiles}};
// Ruby is the format that the page and worksheet options insist on, through pageOption in
// ParseOptions.
constexpr std::pair<const char*, render::Format> kFormats[] = {
    {"text", render::Format::Text}, {"ruby", render::Format::Ruby}, {"json", render::Format::Json}};
constexpr std::pair<const char*, InvalidInput> kInvalid[] = {{"error", InvalidInput::Error},
                                                             {"replace", InvalidInput::Replace}};

// Options from kContext on choose readings or their style.
enum LongOnly {
    // Starting at 256 keeps these values apart from the characters getopt_long also returns: 'o',
    // 'h', ':' and '?'.
    kEngine = 256,
    kEncoding,
    kInvalidMode,
    kHanOnly,
    kVersion,
    // The position matters: ParseOptions tests c >= kContext to find the options that
    // --engine=script refuses. A new option about readings or their style goes after this one, any
    // other before it.
    kContext,
    kTone,
    kV,
    kFormat,
    kSandhi,
    kOneReading,
    kWords,
    kNoUserWords,
    kNames,
    kToneColours,
    kMarkUncertain,
    kTitle,
    kCharacterSize,
    kPinyinSize,
    kByWord,
    kPinyinFor,
    kBlankFor,
    kAnswerKey,
    kForm,
    kYwInitials,
    kWorksheetHeader,
    kLineSpacing
};

// getopt_long accepts an unambiguous beginning of a name and prefers an exact match, which is why
// --v works beside --version. Both spellings of tone-colours share one value and so one case in
// the switch. The last entry, all null and zero, marks the end for getopt_long; the loops in
// ParseOptions that walk this table test opt.name to pass over it.
constexpr option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                                   {"encoding", required_argument, nullptr, kEncoding},
                                   {"invalid", required_argument, nullptr, kInvalidMode},
                                   {"engine", required_argument, nullptr, kEngine},
                                   {"han-only", no_argument, nullptr, kHanOnly},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, kVersion},
                                   {"context", no_argument, nullptr, kContext},
                                   {"tone", required_argument, nullptr, kTone},
                                   {"v", no_argument, nullptr, kV},
                                   {"format", required_argument, nullptr, kFormat},
                                   {"sandhi", no_argument, nullptr, kSandhi},
                                   {"one-reading", no_argument, nullptr, kOneReading},
                                   {"words", required_argument, nullptr, kWords},
                                   {"no-user-words", no_argument, nullptr, kNoUserWords},
                                   {"names", no_argument, nullptr, kNames},
                                   {"tone-colours", no_argument, nullptr, kToneColours},
                                   {"tone-colors", no_argument, nullptr, kToneColours},
                                   {"mark-uncertain", no_argument, nullptr, kMarkUncertain},
                                   {"title", required_argument, nullptr, kTitle},
                                   {"character-size", required_argument, nullptr, kCharacterSize},
                                   {"pinyin-size", required_argument, nullptr, kPinyinSize},
                                   {"by-word", no_argument, nullptr, kByWord},
                                   {"pinyin-for", required_argument, nullptr, kPinyinFor},
                                   {"blank-for", required_argument, nullptr, kBlankFor},
                                   {"answer-key", no_argument, nullptr, kAnswerKey},
                                   {"form", required_argument, nullptr, kForm},
                                   {"y-w-initials", no_argument, nullptr, kYwInitials},
                                   {"worksheet-header", no_argument, nullptr, kWorksheetHeader},
                                   {"line-spacing", required_argument, nullptr, kLineSpacing},
                                   {nullptr, 0, nullptr, 0}};

} // namespace

// Not for use from two threads at once, since getopt_long works through global variables. `error`
// is written only when the result is nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    // getopt_long takes slot 0 for the program name and starts at slot 1, so a name is put in
    // front of the arguments. The strings are copied because it wants pointers to writable
    // characters, while args is const.
    std::vector<std::string> storage{"lumetra-pinyin"};
    storage.insert(storage.end(), args.begin(), args.end());
    // Filled only once storage has its final size: a later insertion could move the strings and
    // leave these pointers dangling. The closing null is the usual end of an argv and is not
    // counted in argc.
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    Options o;
    // An alias into o, so whatever the switch stores through it is returned with o.
    stream::StreamSettings& set = o.settings;
    std::string readingOption; // the first reading option given, for messages
    // Returns std::nullopt, which converts to the function's result, so each error can be recorded
    // and returned in one statement.
    auto bad = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };
    // getopt keeps its state in globals: start afresh, report nothing itself.
    optind = 0;
    opterr = 0;
    for (;;) {
        // The leading ':' makes a missing argument come back as ':' instead of '?', so the two get
        // different messages. The ':' after o says that -o takes an argument; h takes none. GNU
        // getopt normally moves file names behind the options, so "a.txt --context" still finds
        // --context, unless POSIXLY_CORRECT is set.
        const int c = getopt_long(argc, argv.data(), ":o:h", kLongOptions, nullptr);
        if (c == -1)
            break;
        // optarg is null for an option without an argument, and a std::string must not be built
        // from a null pointer.
        const std::string value = optarg ? optarg : "";
        const std::string given = argv[optind - 1];
        // Errors come back as ':' or '?', both far below kContext, and so are never recorded. The
        // name is taken from the table, not from what was typed: --sand is reported as --sandhi.
        if (c >= kContext && readingOption.empty())
            for (const option& opt : kLongOptions)
                if (opt.name && opt.val == c)
                    readingOption = std::string("--") + opt.name;
        switch (c) {
        case 'o':
            // An empty name is refused here, before anything is opened. A second -o is an error
            // even when it repeats the same name, unlike most options here, where the last one
            // given wins.
            if (value.empty())
                return bad("the output file name is empty");
            if (o.output)
                return bad("multiple output files specified");
            o.output = value;
            break;
        // As in sort: --help and --version act where they stand; what
        // follows them is not read.
        case 'h': o.help = true; return o;
        // Like --help, this returns at once and so skips the checks on combinations after the
        // loop; an error in an earlier option has already been returned by then.
        case kVersion: o.version = true; return o;
        case kHanOnly: set.hanOnly = true; break;
        case kContext: set.context = true; break;
        case kV: set.write.v = true; break;
        case kSandhi: set.read.sandhi = true; break;
        case kOneReading: set.oneReading = true; break;
        case kNoUserWords: set.userWords = false; break;
        case kNames: set.read.names = true; break;
        // Kept in two places, for choosing the readings and for writing them; both must be set
        // together.
        case kByWord: set.read.byWord = set.write.byWord = true; break;
        case kPinyinFor:
        case kBlankFor: {
            // A file's list is read with the inputs, where its errors are
            // the run's; the characters given are checked here.
            const char* option = c == kPinyinFor ? "--pinyin-for" : "--blank-for";
            // The value is stored with its '@', by which CharacterList tells a file from a list of
            // characters. A lone "@" would name an empty path, so it is refused at once.
            if (value.starts_with("@")) {
                if (value.size() == 1)
                    return bad(std::string(option) + "=@ names no file");
                (c == kPinyinFor ? o.pinyinForFile : o.blankForFile) = value;
                break;
            }
            // CharacterList reports by exception and this function by `error`, so the failure is
            // translated here. Only its message is kept; the status it carries is dropped.
            // --pinyin-for=abc ends up here, because it holds no Chinese character.
            try {
                (c == kPinyinFor ? set.write.pinyinFor : set.write.blankFor) = CharacterList(value, option);
            } catch (const stream::Failure& f) {
                return bad(f.message);
            }
            break;
        }
        case kAnswerKey: set.write.answerKey = true; break;
        case kToneColours: set.write.toneColours = true; break;
        case kMarkUncertain: set.write.markUncertain = true; break;
        case kTitle: set.title = value; break;
        case kCharacterSize:
            // The lower limit also keeps an accepted size from being 0, which pageOption below
            // takes to mean that none was given.
            if (!Number(value, 6, 96, set.write.characterPoints))
                return bad("--character-size takes a size in points from 6 to 96, not '" + value + "'");
            break;
        case kPinyinSize:
            if (!Number(value, 20, 100, set.write.pinyinPercent))
                return bad("--pinyin-size takes a percentage from 20 to 100, not '" + value + "'");
            break;
        case kWords:
            if (value.empty())
                return bad("the words file name is empty");
            // Added to the list, not replaced: each --words counts, in the order given.
            set.words.push_back(value);
            break;
        case kTone:
            // A failed Lookup leaves the setting unchanged, but that is never seen, since bad()
            // returns no options at all. The same goes for the other Lookup cases.
            if (!Lookup(value, kTones, set.write.tone))
                return bad("unknown tone style '" + value + "' (marks, numbers, none or after-vowel)");
            break;
        case kForm:
            if (!Lookup(value, kForms, set.write.form))
                return bad("unknown form '" + value +
                           "' (pinyin, initials, finals, first-letters, zhuyin or wade-giles)");
            break;
        case kYwInitials: set.write.ywInitials = true; break;
        case kWorksheetHeader: set.write.worksheetHeader = true; break;
        case kLineSpacing: {
            // One decimal at most: 1.5 to 4.
            unsigned whole = 0, tenth = 0;
            // Kept as whole tenths, so no floating point or locale is involved. "2.5" has its dot
            // at 1 and gives whole 2 and tenth 5, thus 25; "2" has no dot, substr takes all of it,
            // and the result is 20. "1.25" is refused because its size is not dot + 2, and so is
            // "2.", while ".5" fails on its empty whole part.
            const std::size_t dot = value.find('.');
            const bool ok = Number(value.substr(0, dot), 1, 4, whole) &&
                            (dot == std::string::npos ||
                             (value.size() == dot + 2 && Number(value.substr(dot + 1), 0, 9, tenth)));
            // Number can only limit the whole part to 1 to 4, so the real limits are checked on
            // the sum: "1.4" gives 14 and "4.1" gives 41, and both are refused.
            const unsigned tenths = whole * 10 + tenth;
            if (!ok || tenths < 15 || tenths > 40)
                return bad("--line-spacing takes a number from 1.5 to 4, not '" + value + "'");
            set.write.lineSpacingTenths = tenths;
            break;
        }
        case kFormat:
            if (!Lookup(value, kFormats, set.write.format))
                return bad("unknown format '" + value + "' (text, ruby or json)");
            break;
        case kEngine:
            if (!Lookup(value, kEngines, set.engine))
                return bad("unknown engine '" + value + "' (native or script)");
            break;
        case kEncoding:
            if (!Lookup(value, kEncodings, set.encoding))
                return bad("unknown encoding '" + value + "' (auto, utf-8, gbk, utf-16, utf-16le, utf-16be)");
            break;
        case kInvalidMode:
            if (!Lookup(value, kInvalid, set.invalid))
                return bad("unknown --invalid mode '" + value + "' (error or replace)");
            break;
        case ':':
            // A long option is quoted as typed. A short one is named by optopt, where getopt
            // leaves the letter that lacked its argument.
            if (given.starts_with("--"))
                return bad("option '" + given + "' requires an argument");
            return bad(std::string("option requires an argument -- '") + char(optopt) + "'");
        default:
            // For a long option given an argument it does not take, such as --context=x,
            // getopt_long returns '?' and leaves the option's value in optopt, from which the
            // table gives the name. For an unknown or ambiguous long name optopt is 0, and the
            // next message applies.
            if (given.starts_with("--") && optopt != 0)
                for (const option& opt : kLongOptions)
                    if (opt.name && opt.val == optopt)
                        return bad(std::string("option '--") + opt.name + "' doesn't allow an argument");
            if (given.starts_with("--"))
                return bad("unrecognized or ambiguous option '" + given + "'");
            return bad(std::string("invalid option -- '") + char(optopt) + "'");
        }
    }
    // What getopt left over are the inputs, including everything after a "--". With none the list
    // stays empty, which stands for standard input.
    for (int i = optind; i < argc; ++i)
        o.inputs.push_back(argv[i]);
    // kHanOnly comes before kContext in LongOnly, so readingOption never holds it and it needs
    // this check of its own.
    if (set.hanOnly && set.engine == Engine::Script)
        return bad("--han-only cannot be used with --engine=script (the script converts every letter it lists)");
    // What counts is that the option was given, not its value: --tone=marks is refused with the
    // script engine although marks is the default.
    if (!readingOption.empty() && set.engine == Engine::Script)
        return bad(readingOption +
                   " cannot be used with --engine=script (the script writes the window's readings only)");
    // The message names the first conflict found in the order below. --words needs no test of its
    // own there, because it is the only one left once the other three are ruled out.
    if (set.oneReading && (set.context || set.read.names || set.read.byWord || !set.words.empty()))
        return bad(std::string("--one-reading cannot be used with ") +
                   (set.context       ? "--context"
                    : set.read.names  ? "--names"
                    : set.read.byWord ? "--by-word"
                                      : "--words") +
                   " (they read characters in their words)");
    // The first page option in use, in this order, or null. Use is judged from the stored values,
    // not from the command line, so a value equal to the unset one passes as not given:
    // --pinyin-size=50 or an empty --title raises no error with text output. The two lists are
    // looked for both as characters and as a file still to be read. A new page option needs a line
    // here, or it will be accepted silently with the other formats.
    const char* pageOption = !set.write.pinyinFor.empty() || o.pinyinForFile ? "--pinyin-for"
                             : !set.write.blankFor.empty() || o.blankForFile ? "--blank-for"
                             : set.write.answerKey       ? "--answer-key"
                             : set.write.worksheetHeader ? "--worksheet-header"
                             : set.write.lineSpacingTenths ? "--line-spacing"
                             : set.write.toneColours       ? "--tone-colours"
                             : set.write.markUncertain     ? "--mark-uncertain"
                             : !set.title.empty()          ? "--title"
                             : set.write.characterPoints   ? "--character-size"
                             : set.write.pinyinPercent != 50 ? "--pinyin-size"
                                                           : nullptr;
    if (pageOption && set.write.format != render::Format::Ruby)
        return bad(std::string(pageOption) + " needs --format=ruby");
    // The setting concerns how a syllable is divided, so it is accepted only with the two forms
    // that write one part of that division.
    if (set.write.ywInitials && set.write.form != render::SyllableForm::Initial &&
        set.write.form != render::SyllableForm::Final)
        return bad("--y-w-initials needs --form=initials or --form=finals");
    if (set.read.byWord && set.write.form != render::SyllableForm::Whole)
        return bad("--by-word writes whole pinyin (not with --form)");
    if (set.write.v && set.write.tone == render::ToneStyle::Marks)
        return bad("--v needs --tone=numbers or --tone=none (tone marks are written on ü)");
    return o;
}

} // namespace lumetra::cli
