/*
 * Runs scripts on engines from a separately loaded module and turns their failures into
 * exceptions. Create takes the thread's prepared engine or makes one; SetLanguage must succeed
 * before ExecuteStatement or Eval, which both go through Run. Run registers the engine with the
 * watchdog thread, evaluates, unregisters it and then judges the outcome. Spare and retired
 * engines are kept per thread, while availability and the time limit are atomics shared by the
 * whole process.
 */
#include "platform/scripthost.h"

#include "base/exception.h"
#include "base/programpath.h"
#include "platform/scriptengineapi.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

namespace lumetra {

namespace {

std::atomic<bool> gAvailable{true};
std::atomic<long long> gTimeLimitMs{30000};

// The engine module beside the program, else the installed one; null when
// neither loads.
const ScriptEngineApi* LoadApi()
{
    // Loaded once, on the first call, and the result is kept even when it is null, so a failed
    // load is not tried again in this process.
    static const ScriptEngineApi* const api = [] {
        std::string ignored;
        return static_cast<const ScriptEngineApi*>(LoadModuleEntry(
            LUMETRA_SCRIPT_ENGINE_BESIDE, LUMETRA_SCRIPT_ENGINE_INSTALLED, "lumetra_script_engine_api", ignored));
    }();
    return api;
}

const ScriptEngineApi& Api()
{
    const ScriptEngineApi* api = LoadApi();
    if (!api)
        throw Exception("Class not registered");
    return *api;
}

ScriptControl::EnginePtr NewEngine()
{
    return ScriptControl::EnginePtr(Api().create());
}

// Interrupts every guarded evaluation that outlives its deadline. One thread
// for the whole process, started on first use.
class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    static Watchdog& Instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    // Ids start at 1, which leaves 0 free for Run to mean that no guard was set. The changed
    // lastId_ is what makes Loop leave its wait and take the new deadline into account.
    std::uint64_t Arm(ScriptEngine& engine, Clock::time_point deadline)
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = ++lastId_;
        guarded_.emplace(id, Guarded{&engine, deadline, false});
        cv_.notify_one();
        return id;
    }
    // Ends the guard (the engine is not touched after this); true when the
    // evaluation was interrupted.
    bool Disarm(std::uint64_t id)
    {
        // Loop sets the interrupt under the same mutex, so from here on the engine is either
        // already interrupted or will not be touched. The id must come from Arm and be given once,
        // as the entry is used without a check.
        std::lock_guard lock(mutex_);
        const auto it = guarded_.find(id);
        const bool fired = it->second.fired;
        guarded_.erase(it);
        return fired;
    }

private:
    struct Guarded {
        ScriptEngine* engine;
        Clock::time_point deadline;
        bool fired;
    };

    Watchdog() : thread_([this](std::stop_token stop) { Loop(stop); }) {}

    // Each round interrupts what is overdue and finds the nearest deadline left. With deadlines 5
    // s and 30 s away it sleeps 5 s, fires the first, then sleeps about 25 s more. Disarm sends no
    // wake-up: at worst the thread wakes for a deadline that is gone and goes back to sleep.
    void Loop(std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            auto next = Clock::time_point::max();
            const auto now = Clock::now();
            for (auto& [id, g] : guarded_) {
                if (g.fired)
                    continue;
                if (g.deadline <= now) {
                    Api().setInterrupted(g.engine, true);
                    g.fired = true;
                } else {
                    next = std::min(next, g.deadline);
                }
            }
            const std::uint64_t seen = lastId_;
            const auto armed = [&] { return lastId_ != seen; };
            if (next == Clock::time_point::max())
                cv_.wait(lock, stop, armed);
            else
                cv_.wait_until(lock, stop, next, armed);
        }
    }

    std::mutex mutex_;
    std::condition_variable_any cv_;
    std::map<std::uint64_t, Guarded> guarded_;
    std::uint64_t lastId_ = 0;
    std::jthread thread_; // last: stopped and joined before the rest goes
};

ScriptEngineApi::Outcome Run(ScriptEngine& engine, const QString& code, QString& text)
{
    const std::chrono::milliseconds limit(gTimeLimitMs.load());
    std::uint64_t guard = 0;
    if (limit != ScriptControl::kNoTimeLimit)
        guard = Watchdog::Instance().Arm(engine, Watchdog::Clock::now() + limit);
    const ScriptEngineApi::Outcome outcome = Api().evaluate(&engine, code, text);
    // Disarm comes first, since only then can the watchdog no longer set the flag that is cleared
    // here. An evaluation that ends just after its deadline may still count as interrupted, and
    // its result is then dropped.
    if (guard && Watchdog::Instance().Disarm(guard)) {
        Api().setInterrupted(&engine, false);
        throw Exception("Script interrupted: time limit exceeded");
    }
    if (outcome == ScriptEngineApi::Error)
        throw Exception(text.toStdString());
    return outcome;
}

} // namespace

// Per thread: a fresh engine made ahead of need, and a used one whose
// destruction was put off.
static thread_local ScriptControl::EnginePtr tPrepared;
static thread_local ScriptControl::EnginePtr tRetired;
static thread_local bool tDeferRelease = false;

void ScriptControl::EngineDeleter::operator()(ScriptEngine* engine) const
{
    Api().destroy(engine);
}

ScriptControl::ScriptControl(EnginePtr engine) : engine_(std::move(engine))
{
}
ScriptControl::~ScriptControl()
{
    // Moving into tRetired destroys an engine already waiting there, so a thread keeps at most
    // one. Without deferral the engine is destroyed with the member.
    if (tDeferRelease)
        tRetired = std::move(engine_);
}

std::unique_ptr<ScriptControl> ScriptControl::Create(const QString& progId)
{
    if (progId.compare(QStringLiteral("ScriptControl"), Qt::CaseInsensitive) != 0)
        throw Exception("Invalid class string");
    if (!gAvailable.load())
        throw Exception("Class not registered");
    // The move leaves tPrepared null, so no two objects share an engine.
    EnginePtr engine = tPrepared ? std::move(tPrepared) : NewEngine();
    return std::unique_ptr<ScriptControl>(new ScriptControl(std::move(engine)));
}

void ScriptControl::SetLanguage(const QString& language)
{
    if (language.compare(QStringLiteral("JavaScript"), Qt::CaseInsensitive) != 0 &&
        language.compare(QStringLiteral("JScript"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Unsupported script language: %1").arg(language).toStdString());
    languageSet_ = true;
}

void ScriptControl::ExecuteStatement(const QString& code)
{
    if (!languageSet_)
        throw Exception("Script language not set");
    QString ignored;
    Run(*engine_, code, ignored);
}

QString ScriptControl::Eval(const QString& expression)
{
    if (!languageSet_)
        throw Exception("Script language not set");
    QString text;
    switch (Run(*engine_, expression, text)) {
    case ScriptEngineApi::Undefined: return QString();
    case ScriptEngineApi::Null: throw Exception("Invalid use of Null");
    // Only Value gets here, as Run has already thrown on Error.
    default: return text;
    }
}

void ScriptControl::PrepareEngine()
{
    tRetired.reset();
    // Tests LoadApi instead of calling Api, so a module that cannot be loaded raises nothing here;
    // Create reports it.
    if (!tPrepared && LoadApi())
        tPrepared = NewEngine();
}

void ScriptControl::DropPreparedEngine()
{
    tRetired.reset();
    tPrepared.reset();
}

void ScriptControl::DeferReleaseOnThisThread()
{
    tDeferRelease = true;
}

void ScriptControl::SetAvailable(bool available)
{
    gAvailable = available;
}
void ScriptControl::SetTimeLimit(std::chrono::milliseconds limit)
{
    gTimeLimitMs = limit.count();
}
std::chrono::milliseconds ScriptControl::TimeLimit()
{
    return std::chrono::milliseconds(gTimeLimitMs.load());
}

} // namespace lumetra
