/*
 * Builds the script text for one line of input and evaluates it. ScriptLayout joins the dictionary
 * and the template once into a fixed head and tail, and each Assemble puts just the escaped line
 * between them. TryEvalScript then runs such a text in a control it creates for that call.
 * EndlessUnits reads the same dictionary text and tells beforehand which lines the template would
 * never finish.
 */
#include "conversion/script.h"

#include "base/exception.h"
#include "platform/formdescription.h"
#include "platform/scripthost.h"

namespace lumetra {

std::optional<QString> TryEvalScript(const QString& Code, const QString& Expr, QString& error)
{
    try {
        auto control = ScriptControl::Create(QStringLiteral("ScriptControl"));
        control->SetLanguage(QStringLiteral("JavaScript"));
        control->ExecuteStatement(Code);
        return control->Eval(Expr);
    } catch (const Exception& e) {
        error = QString::fromStdString(e.Message());
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown failure");
    }
    return std::nullopt;
}

QString EvalScript(const QString& Code, const QString& Expr)
{
    QString ignored;
    return TryEvalScript(Code, Expr, ignored).value_or(QString());
}

QString StringLiteralBody(QStringView line)
{
    QString out;
    out.reserve(line.size() + 8);
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        // JavaScript before ES2019 takes these two as line ends, which break a string literal just
        // as a bare newline does.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    return out;
}

QString DictionaryPiece(const QString& dictionaryText)
{
    return QStringLiteral("var pydic=\"") + dictionaryText + QStringLiteral("\";");
}

QString LinePiece(QStringView line)
{
    return QStringLiteral("var pystr=\"") + StringLiteralBody(line) + QStringLiteral("\";");
}

ScriptLayout::ScriptLayout(const QString& dictionaryText, const QString& scriptTemplate)
    : head_(DictionaryPiece(dictionaryText) + QStringLiteral("\r\n")),
      tail_(QStringLiteral("\r\n") + scriptTemplate + QStringLiteral("\r\n"))
{
}

const QString& ScriptLayout::Assemble(QStringView line, QString& buffer) const
{
    // resize(0) keeps the capacity, so passing the same buffer for line after line avoids
    // allocating again.
    buffer.resize(0);
    buffer += head_;
    buffer += LinePiece(line);
    buffer += tail_;
    return buffer;
}

QString ScriptLayout::Assemble(QStringView line) const
{
    QString script;
    return Assemble(line, script);
}

EndlessUnits::EndlessUnits(QStringView dictionaryText)
{
    const qsizetype lastComma = dictionaryText.lastIndexOf(QLatin1Char(','));
    // Without a comma lastIndexOf gives -1, so a non-empty text is all tail.
    if (lastComma + 1 == dictionaryText.size())
        return; // the usual case: the text ends with a comma
    endless_.resize(0x10000);
    std::vector<bool> seen(0x10000);
    for (qsizetype i = lastComma + 1; i < dictionaryText.size(); ++i)
        seen[dictionaryText[i].unicode()] = true;
    // A unit after the last comma never ends only when that is its first
    // occurrence.
    for (qsizetype i = 0; i <= lastComma; ++i)
        seen[dictionaryText[i].unicode()] = false;
    // For "中a,国b" the tail holds 国 and b, both new, but b is 98, so just 国 is marked. In "国a,国b"
    // the earlier 国 has cleared it.
    for (qsizetype i = lastComma + 1; i < dictionaryText.size(); ++i) {
        const char16_t c = dictionaryText[i].unicode();
        if (seen[c] && c > 200)
            any_ = endless_[c] = true;
    }
}

char16_t EndlessUnits::FirstIn(QStringView line) const
{
    // endless_ stays empty when the constructor returns early, so any_ must be tested before
    // indexing.
    if (any_)
        for (const QChar c : line)
            if (endless_[c.unicode()])
                return c.unicode();
    // Units up to 200 are never marked, so 0 cannot be mistaken for a find.
    return 0;
}

QString ScriptTemplate()
{
    // Read once: the embedded description does not change.
    static const QString text =
        FormDescription::Load(QStringLiteral("TForm1")).InitialText(QStringLiteral("Memo_JSMB"));
    return text;
}

} // namespace lumetra
