/*
 * Drives ScriptControl the way a caller would: create a host by name, choose a language, execute
 * statements, then evaluate an expression whose result comes back as text. Failures are expected
 * as Exception, which Fails turns into a bool; an exception of another type passes through it and
 * fails the test. Availability and the time limit are static, so the tests that change them put
 * them back before they end.
 */
#include "base/exception.h"
#include "platform/scripthost.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

using namespace lumetra;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<ScriptControl> JavaScriptHost()
{
    auto host = ScriptControl::Create(QStringLiteral("ScriptControl"));
    host->SetLanguage(QStringLiteral("JavaScript"));
    return host;
}

template <typename F>
bool Fails(F&& f)
{
    try {
        f();
    } catch (const Exception&) {
        return true;
    }
    return false;
}

} // namespace

TEST(ScriptControl, CreationAndLanguage)
{
    EXPECT_TRUE(ScriptControl::Create(QStringLiteral("ScriptControl")));
    EXPECT_TRUE(ScriptControl::Create(QStringLiteral("scriptcontrol")));
    EXPECT_TRUE(Fails([] { ScriptControl::Create(QStringLiteral("Shell.Application")); }));

    // This switch is not tied to one object: left off, the creations further down would fail too.
    ScriptControl::SetAvailable(false);
    EXPECT_TRUE(Fails([] { ScriptControl::Create(QStringLiteral("ScriptControl")); }));
    ScriptControl::SetAvailable(true);

    // Language names match without regard to case, as the two spellings of JScript show; an empty
    // name is refused like an unknown one.
    for (const char* ok : {"JavaScript", "JScript", "jscript"})
        EXPECT_FALSE(Fails([&] {
            ScriptControl::Create(QStringLiteral("ScriptControl"))->SetLanguage(QString::fromLatin1(ok));
        })) << ok;
    for (const char* bad : {"VBScript", ""})
        EXPECT_TRUE(Fails([&] {
            ScriptControl::Create(QStringLiteral("ScriptControl"))->SetLanguage(QString::fromLatin1(bad));
        })) << bad;
    EXPECT_TRUE(Fails([] { ScriptControl::Create(QStringLiteral("ScriptControl"))->Eval(QStringLiteral("1")); }))
        << "no language set";
}

TEST(ScriptControl, StatementsThenEvaluation)
{
    auto host = JavaScriptHost();
    // What a statement declares stays in the host's scope for later calls: f reads a, so f() gives
    // "中" followed by "文".
    host->ExecuteStatement(QStringLiteral("var a=\"中\";\r\nfunction f(){return a+'文';}\r\n"));
    EXPECT_EQ(host->Eval(QStringLiteral("f()")), QStringLiteral("中文"));
    EXPECT_EQ(host->Eval(QStringLiteral("6*7")), QStringLiteral("42"));
    // An undefined result is an empty string, while null is among the failures in the next test.
    EXPECT_EQ(host->Eval(QStringLiteral("undefined")), QString());
}

TEST(ScriptControl, EveryScriptFailureRaises)
{
    const char* failing[][2] = {
        {"var x=\"unterminated;", "x"},   // syntax error
        {"", "nosuchname"},               // reference error
        {"", "(function(){throw 1;})()"}, // a thrown non-error value
        {"throw \"x\";", "1"},            // thrown at top level
        {"", "null"},                     // null has no text form
    };
    for (const auto& [statement, expression] : failing) {
        auto host = JavaScriptHost();
        // A row passes whichever of the two calls raises; if the statement does, the expression is
        // never evaluated.
        EXPECT_TRUE(Fails([&] {
            host->ExecuteStatement(QString::fromUtf8(statement));
            host->Eval(QString::fromUtf8(expression));
        })) << statement
            << " / " << expression;
    }
}

TEST(ScriptControl, EachObjectStartsWithAnEmptyScopeAndNoHostObjects)
{
    JavaScriptHost()->ExecuteStatement(QStringLiteral("var leaked=1;"));
    auto host = JavaScriptHost();
    // typeof yields "undefined" for an undeclared name instead of throwing, so a missing name can
    // be probed without a reference error.
    EXPECT_EQ(host->Eval(QStringLiteral("typeof leaked")), QStringLiteral("undefined"));
    for (const char* name :
         {"console", "print", "require", "XMLHttpRequest", "Qt", "gc", "setTimeout", "importScripts"})
        EXPECT_EQ(host->Eval(QStringLiteral("typeof ") + QString::fromLatin1(name)), QStringLiteral("undefined"))
            << name;
}

TEST(ScriptControl, RunawayScriptIsInterrupted)
{
    const auto saved = ScriptControl::TimeLimit();
    // Both endless loops run until this limit, so it is kept short. A failed EXPECT does not leave
    // the test, so the saved limit is still restored.
    ScriptControl::SetTimeLimit(100ms);
    auto host = JavaScriptHost();
    EXPECT_TRUE(Fails([&] { host->ExecuteStatement(QStringLiteral("while(true){}")); }));
    EXPECT_TRUE(Fails([&] { host->Eval(QStringLiteral("(function(){for(;;);})()")); }));
    EXPECT_EQ(host->Eval(QStringLiteral("1+1")), QStringLiteral("2")) << "the object is usable afterwards";
    ScriptControl::SetTimeLimit(saved);
}
