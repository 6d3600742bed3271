/*
 * Checks ParseOptions, which takes the arguments without the program's name and returns either an
 * Options value or nothing, with a message in its error argument. The tests cover accepted
 * spellings, the early effect of --help and --version, encoding names, and the exact text of usage
 * errors. Each is a table of command lines run through the parser one at a time, so a new option
 * or rule usually means a new row.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::cli;

// A long option takes its value after = or as the next argument, a short one attached or as the
// next argument. A long name may be cut to a prefix that fits one option only: --enc is enough for
// --encoding, while --e also fits --engine and is refused further down. After -- everything is an
// input, even --help, and a lone - is an input too.
TEST(Options, ParsedAsGetoptLongDoes)
{
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> output;
        std::vector<std::string> inputs;
        // The default lets rows that are not about encodings leave this field out, and checks that
        // the parser then reports Auto.
        InputEncoding encoding = InputEncoding::Auto;
    } cases[] = {
        {{"--output", "F", "a"}, "F", {"a"}},
        {{"--output=F", "a"}, "F", {"a"}},
        {{"-o", "F", "a"}, "F", {"a"}},
        {{"-oF", "a"}, "F", {"a"}},
        {{"a", "--out=F"}, "F", {"a"}}, // abbreviation; options after files
        {{"--enc=gbk", "a"}, std::nullopt, {"a"}, InputEncoding::Gbk},
        {{"--", "-o", "--help"}, std::nullopt, {"-o", "--help"}},
        {{"-", "--encoding", "UTF-16"}, std::nullopt, {"-"}, InputEncoding::Utf16},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<Options> o = ParseOptions(c.args, error);
        // ASSERT and not EXPECT, because the lines below dereference the result, which is empty
        // after an error.
        ASSERT_TRUE(o) << c.args[0] << ": " << error;
        EXPECT_EQ(o->output, c.output) << c.args[0];
        EXPECT_EQ(o->inputs, c.inputs) << c.args[0];
        EXPECT_EQ(o->settings.encoding, c.encoding) << c.args[0];
        EXPECT_FALSE(o->help);
    }
}

// As in sort: --help and --version act where they stand, before any error
// later on the line.
TEST(Options, HelpAndVersionWinOverWhatFollows)
{
    // Parsing stops at the first of the two options it meets. In the last row --context is taken,
    // --version ends the parse, and --help is never reached, so help stays false. The opposite
    // order, a bad option before --help, is among the usage errors below.
    const struct {
        std::vector<std::string> args;
        bool help, version;
    } cases[] = {
        {{"--help", "--frobnicate"}, true, false},
        {{"-h", "--context=yes", "--tone=loud"}, true, false},
        {{"--version", "--engine=script", "--context"}, false, true},
        {{"--context", "--version", "--help"}, false, true},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<Options> o = ParseOptions(c.args, error);
        ASSERT_TRUE(o) << c.args[0] << ": " << error;
        EXPECT_EQ(o->help, c.help) << c.args[0];
        EXPECT_EQ(o->version, c.version) << c.args[0];
    }
}

TEST(Options, EncodingNamesIgnoreCaseAndKnowTheUsualAliases)
{
    // CP936 and GB2312 are both read as GBK. UTF-16 without a byte order is a value of its own,
    // distinct from the LE and BE ones.
    const struct {
        const char* name;
        InputEncoding encoding;
    } cases[] = {
        {"UTF-8", InputEncoding::Utf8},       {"utf8", InputEncoding::Utf8},    {"GBK", InputEncoding::Gbk},
        {"CP936", InputEncoding::Gbk},        {"GB2312", InputEncoding::Gbk},   {"UTF-16LE", InputEncoding::Utf16LE},
        {"utf-16be", InputEncoding::Utf16BE}, {"UTF-16", InputEncoding::Utf16}, {"Auto", InputEncoding::Auto},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto o = ParseOptions({std::string("--encoding=") + c.name}, error);
        ASSERT_TRUE(o) << c.name << ": " << error;
        EXPECT_EQ(o->settings.encoding, c.encoding) << c.name;
    }
}

TEST(Options, UsageErrors)
{
    // Rules between options are checked against the whole line: --engine=script is refused whether
    // it comes before or after the option it clashes with, and in --format=ruby --answer-key
    // --format=json the last format counts, so --answer-key fails. An abbreviated option is named
    // in full once recognised (--han=1 reports --han-only), but quoted as typed when it is not
    // (--e=x).
    const struct {
        std::vector<std::string> args;
        // Being in range is not enough for a number: --line-spacing=2.25 lies between 1.5 and 4
        // and --pinyin-size=+50 means 50, yet both are refused for how they are written.
        std::string error;
    } cases[] = {
        {{"-o"}, "option requires an argument -- 'o'"},
        {{"--output"}, "option '--output' requires an argument"},
        {{"--frobnicate"}, "unrecognized or ambiguous option '--frobnicate'"},
        {{"--e=x"}, "unrecognized or ambiguous option '--e=x'"}, // --encoding or --engine
        {{"-x"}, "invalid option -- 'x'"},
        {{"--encoding=latin1"}, "unknown encoding 'latin1' (auto, utf-8, gbk, utf-16, utf-16le, utf-16be)"},
        {{"--output="}, "the output file name is empty"},
        {{"-o", "a", "-o", "b"}, "multiple output files specified"},
        {{"--han-only", "--engine=script"},
         "--han-only cannot be used with --engine=script (the script converts every letter it lists)"},
        {{"--context", "--engine=script"},
         "--context cannot be used with --engine=script (the script writes the window's readings only)"},
        {{"--engine=script", "--tone", "numbers"},
         "--tone cannot be used with --engine=script (the script writes the window's readings only)"},
        {{"--format=ruby", "--sandhi", "--engine=script"},
         "--format cannot be used with --engine=script (the script writes the window's readings only)"},
        {{"--tone=latin"}, "unknown tone style 'latin' (marks, numbers, none or after-vowel)"},
        {{"--form=ipa"}, "unknown form 'ipa' (pinyin, initials, finals, first-letters, zhuyin or wade-giles)"},
        {{"--y-w-initials"}, "--y-w-initials needs --form=initials or --form=finals"},
        {{"--format=ruby", "--line-spacing=5"}, "--line-spacing takes a number from 1.5 to 4, not '5'"},
        {{"--format=ruby", "--line-spacing=2.25"}, "--line-spacing takes a number from 1.5 to 4, not '2.25'"},
        {{"--format=ruby", "--line-spacing=1.4"}, "--line-spacing takes a number from 1.5 to 4, not '1.4'"},
        {{"--line-spacing=2"}, "--line-spacing needs --format=ruby"},
        {{"--worksheet-header"}, "--worksheet-header needs --format=ruby"},
        {{"--by-word", "--form=zhuyin"}, "--by-word writes whole pinyin (not with --form)"},
        {{"--format=pdf"}, "unknown format 'pdf' (text, ruby or json)"},
        {{"--v"}, "--v needs --tone=numbers or --tone=none (tone marks are written on ü)"},
        {{"--context=yes"}, "option '--context' doesn't allow an argument"},
        {{"--han=1"}, "option '--han-only' doesn't allow an argument"},
        {{"--frobnicate", "--help"}, "unrecognized or ambiguous option '--frobnicate'"}, // before --help: it wins
        {{"--one-reading", "--names"}, "--one-reading cannot be used with --names (they read characters in their words)"},
        {{"--mark-uncertain"}, "--mark-uncertain needs --format=ruby"},
        {{"--pinyin-for=生字"}, "--pinyin-for needs --format=ruby"},
        {{"--format=ruby", "--answer-key", "--format=json"}, "--answer-key needs --format=ruby"},
        {{"--format=ruby", "--blank-for=abc"}, "the character list 'abc' holds no Chinese character"},
        {{"--format=ruby", "--blank-for=，。"}, "the character list '，。' holds no Chinese character"},
        {{"--format=ruby", "--blank-for=@"}, "--blank-for=@ names no file"},
        {{"--by-word", "--one-reading"}, "--one-reading cannot be used with --by-word (they read characters in their words)"},
        {{"--by-word", "--engine=script"},
         "--by-word cannot be used with --engine=script (the script writes the window's readings only)"},
        {{"--title=Lesson 1"}, "--title needs --format=ruby"},
        {{"--character-size=24"}, "--character-size needs --format=ruby"},
        {{"--format=ruby", "--character-size=5"}, "--character-size takes a size in points from 6 to 96, not '5'"},
        {{"--format=ruby", "--pinyin-size=+50"}, "--pinyin-size takes a percentage from 20 to 100, not '+50'"},
        {{"--format=ruby", "--pinyin-size=101"}, "--pinyin-size takes a percentage from 20 to 100, not '101'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, error)) << c.args[0];
        // The whole message is compared, so any change of wording, including the lists of allowed
        // values, must be made in the table as well.
        EXPECT_EQ(error, c.error);
    }
}
