#pragma once

#include <string>
#include <string_view>

namespace lumetra::stream {

// What lumetra-pinyin needs to convert lines through the window's script
// (--engine=script). It lives in a module of its own, loaded only by such a
// run, so that the native paths start without Qt. One object serves one
// thread, which creates, uses and destroys it.
struct ScriptLines;
struct ScriptLinesApi {
    // The embedded dictionary and the window's template behind a script
    // host with no time limit (the script always ends on that dictionary, so
    // a long line only takes long), and an application object when the
    // process has none. Null with `error` set when that fails.
    ScriptLines* (*create)(std::string& error);
    void (*destroy)(ScriptLines*);
    // Converts one line (UTF-16, every unit data, no line feed) as the
    // "查询" command does and appends the result, in UTF-8, to `out`; false
    // with `error` set to the host's message when the script failed.
    bool (*convert)(ScriptLines*, std::u16string_view line, std::string& out, std::string& error);
};

} // namespace lumetra::stream

// The module's one entry point.
extern "C" const lumetra::stream::ScriptLinesApi* lumetra_script_lines_api();
