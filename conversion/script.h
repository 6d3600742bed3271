#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace lumetra {

// Runs Code in a fresh script host object (ProgID "ScriptControl", language
// "JavaScript") and returns the value of Expr as text. Any failure (no host,
// a syntax or run-time error, a run past the host's time limit, a value that
// is not text) gives empty text; nothing is shown.
QString EvalScript(const QString& Code, const QString& Expr);
// The same, telling a failure from an empty value: nullopt on failure, with
// `error` set to the host's message.
std::optional<QString> TryEvalScript(const QString& Code, const QString& Expr, QString& error);

// `line` written as the body of a double-quoted script string literal:
// backslash, double quote, CR, LF, U+2028 and U+2029 escaped, every other
// code unit unchanged.
QString StringLiteralBody(QStringView line);

// The first two pieces of the assembled script (without their CR LF):
// "var pydic=\"<dictionary text>\";" and "var pystr=\"<line, escaped>\";".
// The dictionary text is placed unchanged.
QString DictionaryPiece(const QString& dictionaryText);
QString LinePiece(QStringView line);

// A line's whole script, laid out in this one place: the dictionary piece,
// the line piece and the template, each followed by CR LF, as the three are
// added to Memo_JS. What surrounds the line is built once for many lines.
class ScriptLayout {
public:
    ScriptLayout(const QString& dictionaryText, const QString& scriptTemplate);
    // `line`'s script, built in `buffer`, which keeps its capacity from line
    // to line.
    const QString& Assemble(QStringView line, QString& buffer) const;
    QString Assemble(QStringView line) const;

private:
    QString head_, tail_;
};

// Lines on which the script template never ends with a given dictionary
// text: the template looks up each unit above 200 that occurs in the text
// and copies from its first occurrence up to the next comma; where no comma
// follows that occurrence, its loop reads past the end of the text for ever.
// Only a dictionary changed by hand lacks such a comma.
class EndlessUnits {
public:
    explicit EndlessUnits(QStringView dictionaryText);
    // The first unit of `line` on which the template would never end, or 0.
    char16_t FirstIn(QStringView line) const;

private:
    std::vector<bool> endless_; // per code unit
    bool any_ = false;
};

// The script template: the initial text of the window's Memo_JSMB.
QString ScriptTemplate();

} // namespace lumetra
