#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace lumetra {

class TextBox;

// One line through the script host as the "查询" command does it: empty
// Memo_JS; add the dictionary piece (reading Memo_PY anew), the line piece
// and the template (reading Memo_JSMB anew); evaluate "trans()" on the whole
// text of Memo_JS. Returns the converted line, or empty text on any failure.
QString ConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY, const TextBox& Memo_JSMB);
// The same, telling a failure (nullopt, `error` set) from an empty result.
std::optional<QString> TryConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                                              const TextBox& Memo_JSMB, QString& error);

// Called on the command's thread at least every 50 ms while lines are
// still being converted (not once they are all done), with the number of lines finished so far (from the first on)
// and the number in all; returning false cancels the run.
using ConvertProgress = std::function<bool(int finished, int total)>;

// What a run of the command did: how many lines it added to Memo2 out of
// how many, and which of them came back empty because their evaluation
// failed (an error, the host's time limit) or was not started (a script
// that would never end).
struct ConvertReport {
    int added = 0;
    int total = 0;
    int failed = 0;
    int firstFailed = -1; // index of the first failed line
    QString firstError;   // and why it failed
};

// The "查询" command: empties Memo2, then converts each of Memo1's lines (as
// Memo1 counts them) as ConvertLineByScript would, and adds the results to
// Memo2 in order, in one step. A line on which the template would never end
// (EndlessUnits) is not run: it gives an empty line, counted as failed.
// Lines are evaluated in parallel on ScriptPool's workers, each in a fresh
// script host object; the dictionary text and the template are read once,
// at the start, so the caller must keep Memo_PY and Memo_JSMB unchanged
// until the command returns. Afterwards Memo2
// holds one line per line of Memo1 and Memo_JS the script of the last line;
// when `progress` cancels, Memo2 holds the lines finished until then, in
// order, and Memo_JS the script of the last of them. The batch is cancelled
// on every way out, an exception from `progress` or the boxes included.
// Calling it again on the same thread while it runs (from `progress`)
// raises Exception (ConvertMemoRunning tells beforehand): a run cannot be
// nested.
ConvertReport ConvertMemo(TextBox& Memo1, TextBox& Memo2, TextBox& Memo_JS, const TextBox& Memo_PY,
                          const TextBox& Memo_JSMB, const ConvertProgress& progress = {});
// Whether ConvertMemo is under way on this thread.
bool ConvertMemoRunning();

} // namespace lumetra
