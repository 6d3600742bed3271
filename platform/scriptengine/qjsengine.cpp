/*
 * Wraps a QJSEngine behind a table of plain function pointers, handed out through one C function.
 * The opaque ScriptEngine pointer is the QJSEngine itself, cast on the way out and back again on
 * each call.
 */
#include "platform/scriptengineapi.h"

#include <QJSEngine>
#include <QJSValue>
#include <QStringList>

namespace lumetra {

namespace {

QJSEngine* Engine(ScriptEngine* e)
{
    return reinterpret_cast<QJSEngine*>(e);
}

ScriptEngine* Create()
{
    return reinterpret_cast<ScriptEngine*>(new QJSEngine);
}

void Destroy(ScriptEngine* e)
{
    delete Engine(e);
}

ScriptEngineApi::Outcome Evaluate(ScriptEngine* e, const QString& code, QString& text)
{
    QStringList exceptionTrace;
    // The 1 is the number given to the first line in reported positions. An Error object that the
    // script merely returns also counts as a failure, while a thrown 5 is noticed only through the
    // trace.
    const QJSValue result = Engine(e)->evaluate(code, QString(), 1, &exceptionTrace);
    // A thrown value need not be an Error object; the stack trace tells.
    if (result.isError() || !exceptionTrace.isEmpty()) {
        text = result.toString();
        return ScriptEngineApi::Error;
    }
    if (result.isUndefined())
        return ScriptEngineApi::Undefined;
    if (result.isNull())
        return ScriptEngineApi::Null;
    text = result.toString();
    return ScriptEngineApi::Value;
}

void SetInterrupted(ScriptEngine* e, bool interrupted)
{
    Engine(e)->setInterrupted(interrupted);
}

constexpr ScriptEngineApi kApi{Create, Destroy, Evaluate, SetInterrupted};

} // namespace

} // namespace lumetra

extern "C" __attribute__((visibility("default"))) const lumetra::ScriptEngineApi* lumetra_script_engine_api()
{
    return &lumetra::kApi;
}
