/*
 * Runs the conversion from the input box to the output box, where each line is converted by a
 * script put together from the dictionary text, the line and a template. The main measure is
 * ConvertLineByScript: whether ConvertMemo runs to the end or is cancelled, the lines it leaves
 * and the script in Memo_JS must be those of the line-by-line path. The script host's availability
 * and time limit are shared by the tests, so a test that changes them puts them back.
 */
#include "base/exception.h"
#include "conversion/command.h"
#include "conversion/dictionary.h"
#include "conversion/script.h"
#include "conversion/scriptpool.h"
#include "platform/scripthost.h"
#include "platform/textbox.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace lumetra;
using namespace std::chrono_literals;

namespace {

struct Boxes {
    explicit Boxes(const QString& memo1, const QString& dictionary = EmbeddedDictionaryText())
        : Memo1(memo1),
          Memo_JS(QStringLiteral("Memo_JS\r\n")),
          Memo_PY(dictionary),
          Memo_JSMB(ScriptTemplate())
    {
    }
    QStringList Run()
    {
        ConvertMemo(Memo1, Memo2, Memo_JS, Memo_PY, Memo_JSMB);
        QStringList lines;
        for (int i = 0; i < Memo2.Count(); ++i)
            lines << Memo2.Line(i);
        return lines;
    }
    StringBox Memo1, Memo2, Memo_JS, Memo_PY, Memo_JSMB;
};

} // namespace

TEST(ScriptAssembly, TemplateAndLiteral)
{
    // How the template reads the dictionary: for a character with a code above 200 found in pydic,
    // it copies what follows the first occurrence up to the comma, then adds a space. With the
    // dictionary "中zhong," the input 中a gives "zhong a"; the letter, at code 97, is copied as it
    // is. The empty last entry stands for the blank line the template ends with.
    const QString lines[] = {
        QStringLiteral("function trans(){"),
        QStringLiteral("\t//var con='中国人';"),
        QStringLiteral("\tvar con=pystr;"),
        QStringLiteral("\tvar str='';"),
        QStringLiteral("\tvar s;"),
        QStringLiteral("\tfor(var i=0;i<con.length;i++){"),
        QStringLiteral("\t\tif(pydic.indexOf(con.charAt(i))!=-1&&con.charCodeAt(i)>200){"),
        QStringLiteral("\t\t\ts=1;"),
        QStringLiteral("\t\t\twhile(pydic.charAt(pydic.indexOf(con.charAt(i))+s)!=\",\"){"),
        QStringLiteral("\t\t\t\tstr+=pydic.charAt(pydic.indexOf(con.charAt(i))+s);"),
        QStringLiteral("\t\t\t\ts++;"),
        QStringLiteral("\t\t\t}"),
        QStringLiteral("\t\t\tstr+=\" \";"),
        QStringLiteral("\t\t}"),
        QStringLiteral("\t\telse{"),
        QStringLiteral("\t\t\tstr+=con.charAt(i);"),
        QStringLiteral("\t\t}"),
        QStringLiteral("\t}"),
        QStringLiteral("//document.write(str);"),
        QStringLiteral("return trans=str;"),
        QStringLiteral("}"),
        QString(),
    };
    QString expected;
    for (const QString& line : lines)
        expected += line + QStringLiteral("\r\n");
    EXPECT_EQ(ScriptTemplate(), expected);
    EXPECT_EQ(ScriptTemplate().size(), 427);
    // Escapes the backslash, the double quote and the four JavaScript line terminators, U+2028 and
    // U+2029 among them. A tab and á may stand in a string literal as they are.
    EXPECT_EQ(StringLiteralBody(QStringLiteral("a\\b\"c\rd\ne\u2028f\u2029g\tá")),
              QStringLiteral("a\\\\b\\\"c\\rd\\ne\\u2028f\\u2029g\tá"));
}

TEST(ConversionCommand, ConvertsEachLineOfTheInputBox)
{
    // Quotes and backslashes in a line must survive the trip through the script's string literal,
    // and U+2028 belongs to the line and does not split it.
    const struct {
        QString memo1;
        QStringList memo2;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("中\r\n\r\n文"), {QStringLiteral("zhōng "), QString(), QStringLiteral("wén ")}},
        {QStringLiteral("\"中\"\r\na\\b"), {QStringLiteral("\"zhōng \""), QStringLiteral("a\\b")}},
        {QStringLiteral("x\u2028y"), {QStringLiteral("x\u2028y")}},
    };
    for (const auto& c : cases) {
        Boxes boxes(c.memo1);
        EXPECT_EQ(boxes.Run(), c.memo2) << c.memo1.toStdString();
    }
}

TEST(ConversionCommand, LeavesTheLastScriptInMemoJsAndRepeatsExactly)
{
    Boxes boxes(QStringLiteral("中\r\n文"));
    const QStringList once = boxes.Run();
    const QString memo2 = boxes.Memo2.Text();
    EXPECT_EQ(boxes.Run(), once);
    EXPECT_EQ(boxes.Memo2.Text(), memo2);
    EXPECT_EQ(memo2, QStringLiteral("zhōng \r\nwén \r\n"));
    // Only the last line's script, the one for 文, is left. The dictionary goes in between the
    // quotes just as it is, so its text must be valid inside a string literal.
    EXPECT_EQ(boxes.Memo_JS.Text(), QStringLiteral("var pydic=\"") + boxes.Memo_PY.Text() +
                                        QStringLiteral("\";\r\nvar pystr=\"文\";\r\n") + ScriptTemplate() +
                                        QStringLiteral("\r\n"));
}

TEST(ConversionCommand, FailuresGiveEmptyOrUnchangedLines)
{
    const QString three = QStringLiteral("中\r\nab\r\n文");
    const QStringList empty{QString(), QString(), QString()};

    ScriptControl::SetAvailable(false);
    EXPECT_EQ(Boxes(three).Run(), empty) << "host missing";
    ScriptControl::SetAvailable(true);

    // The line break ends the dictionary's string literal early, so no script parses and even ab,
    // which needs no dictionary, comes out empty.
    EXPECT_EQ(Boxes(three, QStringLiteral("Memo_PY\r\n")).Run(), empty) << "dictionary text with a line break";
    EXPECT_EQ(Boxes(three, QString()).Run(),
              (QStringList{QStringLiteral("中"), QStringLiteral("ab"), QStringLiteral("文")}))
        << "empty dictionary text";

    const auto saved = ScriptControl::TimeLimit();
    // Past the end of the text charAt gives an empty string, which is never the comma the loop
    // waits for, so 中 cannot be finished; ab does not enter that loop.
    ScriptControl::SetTimeLimit(200ms);
    EXPECT_EQ(Boxes(QStringLiteral("中\r\nab"), QStringLiteral("中zhong")).Run(),
              (QStringList{QString(), QStringLiteral("ab")}))
        << "no comma after the first occurrence: the script is interrupted";
    ScriptControl::SetTimeLimit(saved);
}

namespace {

// Random lines over Chinese characters, tone-marked letters, quotes,
// backslashes, U+2028, ASCII and 兙, which the dictionary below lists last
// with no comma after it: lines holding it never end and time out.
QString RandomLines(int count, std::uint32_t seed)
{
    const QString pieces[] = {QStringLiteral("中"),     QStringLiteral("文"),    QStringLiteral("ā"),
                              QStringLiteral("ǚ"),      QStringLiteral("a"),     QStringLiteral(" "),
                              QStringLiteral("\""),     QStringLiteral("\\"),    QStringLiteral("，"),
                              QStringLiteral("\u2028"), QStringLiteral("钓鱼岛")};
    std::mt19937 random(seed);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line;
        // Between 0 and 11 pieces, so empty lines occur too; the fixed seed gives the same lines
        // on each run.
        const int length = int(random() % 12);
        for (int k = 0; k < length; ++k)
            line += pieces[random() % std::size(pieces)];
        if (random() % 25 == 0)
            line += QStringLiteral("兙");
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

TEST(ConversionCommand, ParallelRunEqualsTheSerialPathLineForLine)
{
    const auto saved = ScriptControl::TimeLimit();
    ScriptControl::SetTimeLimit(300ms); // far above a real line, even on a loaded machine
    Boxes boxes(RandomLines(300, 11), EmbeddedDictionaryText() + QStringLiteral("兙x"));
    boxes.Run();
    // A separate box for the serial path, so that its last script can be compared with the one the
    // parallel run left in Memo_JS.
    StringBox serialJs;
    QStringList serial;
    for (int i = 0; i < boxes.Memo1.Count(); ++i)
        serial << ConvertLineByScript(boxes.Memo1.Line(i), serialJs, boxes.Memo_PY, boxes.Memo_JSMB);
    // Put back before the ASSERT below, which leaves the test at once when it fails.
    ScriptControl::SetTimeLimit(saved);

    ASSERT_EQ(boxes.Memo2.Count(), serial.size());
    EXPECT_GT(serial.count(QString()), 5) << "some lines failed";
    for (int i = 0; i < serial.size(); ++i)
        EXPECT_EQ(boxes.Memo2.Line(i), serial[i]) << "line " << i << ": " << boxes.Memo1.Line(i).toStdString();
    EXPECT_EQ(boxes.Memo_JS.Text(), serialJs.Text()) << "Memo_JS holds the last line's script";
}

TEST(ConversionCommand, CancellingKeepsAnExactPrefix)
{
    Boxes boxes(RandomLines(400, 5));
    const int n = boxes.Memo1.Count();
    int calls = 0;
    ConvertMemo(boxes.Memo1, boxes.Memo2, boxes.Memo_JS, boxes.Memo_PY, boxes.Memo_JSMB, [&](int finished, int total) {
        ++calls;
        EXPECT_EQ(total, n);
        // False asks the run to stop. Lines beyond the twentieth may be done by then, so the test
        // sets bounds for the number kept, not an exact count.
        return finished < 20;
    });
    const int kept = boxes.Memo2.Count();
    EXPECT_GE(kept, 20);
    EXPECT_LT(kept, n);
    EXPECT_GT(calls, 0);
    StringBox js;
    for (int i = 0; i < kept; ++i)
        EXPECT_EQ(boxes.Memo2.Line(i), ConvertLineByScript(boxes.Memo1.Line(i), js, boxes.Memo_PY, boxes.Memo_JSMB));
    // After the loop js holds the script of line kept - 1, so a cancelled run must leave the
    // script of the last line it kept, not that of the last input line.
    EXPECT_EQ(boxes.Memo_JS.Text(), js.Text());
}

TEST(ConversionCommand, LinesThatWouldNeverEndAreNotRunAndEveryFailureIsReported)
{
    // Where no comma follows a unit's first occurrence, the template would
    // read past the end of the text for ever: such lines are not run.
    const struct {
        const char* name;
        QString dictionary;
        QString input;
        QStringList output;
        int failed;
        int first;
        QString errorPart;
    } cases[] = {
        {"reading without its comma",
         QStringLiteral("文wen,中zhong"),
         QStringLiteral("文\r\n中文\r\nabc"),
         {QStringLiteral("wen "), QString(), QStringLiteral("abc")},
         1,
         1,
         QStringLiteral("“中”")},
        {"later occurrence without a comma",
         QStringLiteral("中zhong,中x"),
         QStringLiteral("中"),
         {QStringLiteral("zhong ")},
         0,
         -1,
         QString()},
        {"tone-marked letter at the end",
         QStringLiteral("文wā"),
         QStringLiteral("a\r\nā"),
         {QStringLiteral("a"), QString()},
         1,
         1,
         QStringLiteral("“ā”")},
        {"unit the template never looks up",
         QStringLiteral("文wen,x"),
         QStringLiteral("x"),
         {QStringLiteral("x")},
         0,
         -1,
         QString()},
        {"script that does not parse",
         QStringLiteral("中zhong,\r\n"),
         QStringLiteral("中\r\n中"),
         {QString(), QString()},
         2,
         0,
         QStringLiteral("SyntaxError")},
    };
    // In the first case 文 finds wen and its comma, but 中 has no comma behind zhong, so the second
    // line fails and is left empty: one failure, at index 1. In the second, the later 中x does no
    // harm, because indexOf stops at the first 中. In the third, ā has code 257, above 200, so it
    // is looked up like a Chinese character; a and x are below and are copied.
    for (const auto& c : cases) {
        Boxes boxes(c.input, c.dictionary);
        const ConvertReport report =
            ConvertMemo(boxes.Memo1, boxes.Memo2, boxes.Memo_JS, boxes.Memo_PY, boxes.Memo_JSMB);
        QStringList lines;
        for (int i = 0; i < boxes.Memo2.Count(); ++i)
            lines << boxes.Memo2.Line(i);
        EXPECT_EQ(lines, c.output) << c.name;
        // Failed lines count as added too: each leaves an empty line, which keeps output and input
        // lines matched by number.
        EXPECT_EQ(report.added, c.output.size()) << c.name;
        EXPECT_EQ(report.total, c.output.size()) << c.name;
        EXPECT_EQ(report.failed, c.failed) << c.name;
        EXPECT_EQ(report.firstFailed, c.first) << c.name;
        EXPECT_TRUE(report.firstError.contains(c.errorPart)) << c.name << ": " << report.firstError.toStdString();
    }
}

TEST(ConversionCommand, ARunCannotBeNestedAndIsCancelledOnAnyWayOut)
{
    Boxes outer(RandomLines(300, 7));
    bool nestedRefused = false;
    EXPECT_THROW(ConvertMemo(outer.Memo1, outer.Memo2, outer.Memo_JS, outer.Memo_PY, outer.Memo_JSMB,
                             [&](int, int) {
                                 Boxes inner(QStringLiteral("中"));
                                 try {
                                     inner.Run();
                                 } catch (const Exception& e) {
                                     // EXPECT_THROW cannot tell which exception came through, so
                                     // the message is noted here before it is passed on out of the
                                     // outer run.
                                     nestedRefused = e.Message() == "A conversion is already running";
                                     throw;
                                 }
                                 return true;
                             }),
                 Exception);
    EXPECT_TRUE(nestedRefused);
    // The abandoned run gives up its turn: the next one is served in full.
    Boxes next(QStringLiteral("中国\r\nabc"));
    EXPECT_EQ(next.Run(), (QStringList{QStringLiteral("zhōng guó "), QStringLiteral("abc")}));
}

TEST(ScriptPool, BatchesStartedTogetherAreEachServedInFull)
{
    const ScriptLayout layout(EmbeddedDictionaryText(), ScriptTemplate());
    const QStringList lines = RandomLines(60, 9).split(QStringLiteral("\r\n"));
    std::shared_ptr<ScriptBatch> batches[] = {std::make_shared<ScriptBatch>(layout, lines),
                                              std::make_shared<ScriptBatch>(layout, lines)};
    for (const auto& b : batches)
        ScriptPool::Instance().Start(b);
    for (const auto& b : batches) {
        int done = 0;
        // WaitForProgress is given the count already seen and a time of one second; 120 rounds
        // limit the wait to about two minutes a batch, so a stuck batch fails the test and does
        // not hang it.
        for (int wait = 0; wait < 120 && done < b->Size(); ++wait)
            done = b->WaitForProgress(done, 1000ms);
        EXPECT_EQ(done, b->Size()) << "a later batch does not starve an earlier one";
    }
    EXPECT_EQ(batches[0]->Results(0, batches[0]->Size()), batches[1]->Results(0, batches[1]->Size()));
}
