#pragma once

#include <QString>

namespace lumetra {

// What the script host needs of a script engine. The engine (Qt's
// QJSEngine) lives in a module of its own, loaded on first use, so that a
// program that runs no script does not load Qt's QML libraries at start.
// Every engine is created, used and destroyed on one thread;
// setInterrupted may be called from any thread.
struct ScriptEngine;
struct ScriptEngineApi {
    enum Outcome { Value, Undefined, Null, Error };
    ScriptEngine* (*create)();
    void (*destroy)(ScriptEngine*);
    // Evaluates `code`; `text` gets the value as text, or the error's.
    Outcome (*evaluate)(ScriptEngine*, const QString& code, QString& text);
    void (*setInterrupted)(ScriptEngine*, bool);
};

} // namespace lumetra

// The module's one entry point.
extern "C" const lumetra::ScriptEngineApi* lumetra_script_engine_api();
