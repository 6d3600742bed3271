#include "command.h"
#include "dictionary.h"
#include "script.h"
#include "scripthost.h"
#include "testsupport.h"
#include "textbox.h"

#include <gtest/gtest.h>

using namespace lumetra;
using namespace std::chrono_literals;

namespace {

struct Boxes {
    explicit Boxes(const QString& memo1, const QString& dictionary = EmbeddedDictionaryText())
        : Memo1(memo1), Memo_JS(QStringLiteral("Memo_JS\r\n")), Memo_PY(dictionary), Memo_JSMB(ScriptTemplate())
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
    EXPECT_EQ(ScriptTemplate().size(), 427);
    EXPECT_TRUE(ScriptTemplate().startsWith(QStringLiteral("function trans(){\r\n\t//var con='中国人';\r\n")));
    EXPECT_TRUE(ScriptTemplate().endsWith(QStringLiteral("return trans=str;\r\n}\r\n\r\n")));
    EXPECT_EQ(StringLiteralBody(QStringLiteral("a\\b\"c\rd\ne\u2028f\u2029g\tá")),
              QStringLiteral("a\\\\b\\\"c\\rd\\ne\\u2028f\\u2029g\tá"));
}

TEST(ConversionCommand, ConvertsEachLineOfTheInputBox)
{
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

    EXPECT_EQ(Boxes(three, QStringLiteral("Memo_PY\r\n")).Run(), empty) << "dictionary text with a line break";
    EXPECT_EQ(Boxes(three, QString()).Run(), (QStringList{QStringLiteral("中"), QStringLiteral("ab"), QStringLiteral("文")}))
        << "empty dictionary text";

    const auto saved = ScriptControl::TimeLimit();
    ScriptControl::SetTimeLimit(200ms);
    EXPECT_EQ(Boxes(QStringLiteral("中\r\nab"), QStringLiteral("中zhong")).Run(), (QStringList{QString(), QStringLiteral("ab")}))
        << "no comma after the first occurrence: the script is interrupted";
    ScriptControl::SetTimeLimit(saved);
}
