/*
 * Cuts decoded UTF-16 text into lines and runs each through a script engine that lives in a
 * separately loaded module. Feed gathers text in pending_ until a line feed completes it, and
 * Convert turns pending_ into UTF-8 for the sink and empties it. Begin resets this state, so it
 * must precede the first Feed of an input; a last line without a line feed goes out through Flush
 * or the eof flag.
 */
#include "stream/scriptpath.h"

#include "base/programpath.h"
#include "stream/scriptlinesapi.h"

namespace lumetra::stream {

namespace {

constexpr std::size_t kScriptLineLimit = 100000; // UTF-16 code units

const ScriptLinesApi& ScriptLinesModule()
{
    // Static, so the text outlives the first call: a failed load is not tried again, and later
    // calls throw with the same message.
    static std::string error;
    static const ScriptLinesApi* const api = [] {
        return static_cast<const ScriptLinesApi*>(LoadModuleEntry(
            LUMETRA_SCRIPT_LINES_BESIDE, LUMETRA_SCRIPT_LINES_INSTALLED, "lumetra_script_lines_api", error));
    }();
    if (!api)
        throw Failure{kScriptError, "cannot load the script engine: " + error};
    return *api;
}

} // namespace

ScriptPath::ScriptPath() : api_(ScriptLinesModule())
{
    std::string error;
    lines_ = api_.create(error);
    // Throwing here skips the destructor, so destroy is not called with a null object.
    if (!lines_)
        throw Failure{kScriptError, "the script engine failed: " + error};
}

ScriptPath::~ScriptPath()
{
    api_.destroy(lines_);
}

void ScriptPath::Begin(const std::string& name)
{
    name_ = name;
    line_ = 0;
    pending_.clear();
}

void ScriptPath::Feed(std::u16string_view units, bool eof, Sink& out)
{
    std::size_t from = 0;
    for (std::size_t lf; (lf = units.find(u'\n', from)) != std::u16string_view::npos; from = lf + 1) {
        pending_.append(units, from, lf - from);
        Convert(out, true);
    }
    pending_.append(units, from);
    // An unfinished line is checked on every feed, so input without line feeds cannot pile up in
    // pending_.
    Check();
    if (eof && !pending_.empty())
        Convert(out, false);
}

void ScriptPath::Flush(Sink& out)
{
    if (!pending_.empty())
        Convert(out, false);
}

void ScriptPath::Check() const
{
    if (pending_.size() > kScriptLineLimit)
        throw Failure{kScriptError, name_ + ":" + std::to_string(line_ + 1) +
                                        ": the line is too long for the script engine (more than " +
                                        std::to_string(kScriptLineLimit) + " characters)"};
}

void ScriptPath::Convert(Sink& out, bool lineFeed)
{
    // Must run before the increment, since Check reports line_ + 1: after two lines, an overlong
    // third is named as 3.
    Check();
    ++line_;
    bytes_.clear();
    std::string error;
    if (!api_.convert(lines_, pending_, bytes_, error))
        throw Failure{kScriptError, name_ + ":" + std::to_string(line_) + ": the script engine failed: " + error};
    if (lineFeed)
        bytes_.push_back('\n');
    out.Write(bytes_);
    pending_.clear();
}

} // namespace lumetra::stream
