#include "scripthost.h"

#include "exception.h"

#include <QJSEngine>
#include <QJSValue>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumetra {

namespace {

std::atomic<bool> gAvailable{true};
std::atomic<long long> gTimeLimitMs{20000};

// Interrupts the engine if the guarded evaluation outlives the time limit.
class Watchdog {
public:
    explicit Watchdog(QJSEngine& engine)
        : thread_([this, &engine, limit = std::chrono::milliseconds(gTimeLimitMs.load())] {
              std::unique_lock lock(mutex_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                  engine.setInterrupted(true);
                  fired_ = true;
              }
          })
    {
    }
    ~Watchdog() { Stop(); }
    // Returns true when the evaluation was interrupted.
    bool Stop()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

QJSValue Run(QJSEngine& engine, const QString& code)
{
    Watchdog watchdog(engine);
    QStringList exceptionTrace;
    QJSValue result = engine.evaluate(code, QString(), 1, &exceptionTrace);
    if (watchdog.Stop()) {
        engine.setInterrupted(false);
        throw Exception(QStringLiteral("Script interrupted: time limit exceeded"));
    }
    // A thrown value need not be an Error object; the stack trace tells.
    if (result.isError() || !exceptionTrace.isEmpty())
        throw Exception(result.toString());
    return result;
}

} // namespace

ScriptControl::ScriptControl() : engine_(std::make_unique<QJSEngine>()) {}
ScriptControl::~ScriptControl() = default;

std::unique_ptr<ScriptControl> ScriptControl::Create(const QString& progId)
{
    if (progId.compare(QStringLiteral("ScriptControl"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Invalid class string"));
    if (!gAvailable.load())
        throw Exception(QStringLiteral("Class not registered"));
    return std::unique_ptr<ScriptControl>(new ScriptControl());
}

void ScriptControl::SetLanguage(const QString& language)
{
    if (language.compare(QStringLiteral("JavaScript"), Qt::CaseInsensitive) != 0 &&
        language.compare(QStringLiteral("JScript"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Unsupported script language: %1").arg(language));
    languageSet_ = true;
}

void ScriptControl::ExecuteStatement(const QString& code)
{
    if (!languageSet_)
        throw Exception(QStringLiteral("Script language not set"));
    Run(*engine_, code);
}

QString ScriptControl::Eval(const QString& expression)
{
    if (!languageSet_)
        throw Exception(QStringLiteral("Script language not set"));
    const QJSValue value = Run(*engine_, expression);
    if (value.isUndefined())
        return QString();
    if (value.isNull())
        throw Exception(QStringLiteral("Invalid use of Null"));
    return value.toString();
}

void ScriptControl::SetAvailable(bool available) { gAvailable = available; }
void ScriptControl::SetTimeLimit(std::chrono::milliseconds limit) { gTimeLimitMs = limit.count(); }
std::chrono::milliseconds ScriptControl::TimeLimit() { return std::chrono::milliseconds(gTimeLimitMs.load()); }

} // namespace lumetra
