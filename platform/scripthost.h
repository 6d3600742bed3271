#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace lumetra {

struct ScriptEngine;

// The script host: an automation-style object created by ProgID, with a
// Language property and ExecuteStatement / Eval methods, over QJSEngine in a
// module loaded on first use (as an unregistered host, Create fails when
// the module cannot be loaded).
//
// Each object is a fresh engine with only the ECMAScript built-ins in its
// global scope: no console, no timers, no host objects, so a script reaches
// no file, network or process. Every failure (unknown ProgID, host
// unavailable, unsupported language, syntax or run-time error, a run that
// exceeds the time limit) raises lumetra::Exception.
class ScriptControl {
public:
    // Accepts the ProgID "ScriptControl" (case-insensitive).
    static std::unique_ptr<ScriptControl> Create(const QString& progId);
    ~ScriptControl();

    // "JavaScript" or "JScript" (case-insensitive); anything else fails.
    void SetLanguage(const QString& language);
    void ExecuteStatement(const QString& code);
    // The value of the expression, converted to text (undefined gives empty
    // text; null cannot be converted and fails).
    QString Eval(const QString& expression);

    // Makes a fresh engine ready on this thread, so that this thread's next
    // Create costs nothing; the engine is created, used and destroyed on
    // this thread. DropPreparedEngine destroys one left unused.
    static void PrepareEngine();
    static void DropPreparedEngine();
    // From now on, an object released on this thread keeps its engine until
    // this thread's next PrepareEngine or DropPreparedEngine, which destroy
    // it (on this thread), so that a result can be handed on first.
    static void DeferReleaseOnThisThread();

    // As if the host were unregistered: Create fails while this is false.
    static void SetAvailable(bool available);
    // An ExecuteStatement or Eval still running after this long is
    // interrupted and fails; kNoTimeLimit lets it run to its end. One
    // long-lived watchdog thread guards every evaluation of the process.
    // Default 30 s, a backstop only: a line of the window (a displayed row,
    // a few hundred code units at most) converts in milliseconds even on a
    // loaded machine, the command recognises the scripts that would never
    // end before it runs them, and the window can cancel a run at any time.
    static constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();
    static void SetTimeLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds TimeLimit();

    // An engine of the module the host loads (see scriptengineapi.h).
    struct EngineDeleter {
        void operator()(ScriptEngine* engine) const;
    };
    using EnginePtr = std::unique_ptr<ScriptEngine, EngineDeleter>;

private:
    explicit ScriptControl(EnginePtr engine);
    EnginePtr engine_;
    bool languageSet_ = false;
};

} // namespace lumetra
