/*
 * Converts single lines through the window's script behind a table of three plain functions, which
 * the exported C function returns. Create prepares the text boxes once, Convert reuses them for
 * each line, and Destroy frees them.
 */
#include "stream/scriptlinesapi.h"

#include "conversion/command.h"
#include "conversion/dictionary.h"
#include "conversion/script.h"
#include "platform/scripthost.h"
#include "platform/textbox.h"
#include "text/encoding.h"

#include <QCoreApplication>

#include <exception>
#include <memory>

namespace lumetra::stream {

// Members are destroyed in reverse order, so the application object outlives the text boxes.
struct ScriptLines {
    std::unique_ptr<QCoreApplication> app;
    StringBox memoJS, memoPY, memoJSMB;
};

namespace {

ScriptLines* Create(std::string& error)
{
    try {
        auto lines = std::make_unique<ScriptLines>();
        if (!QCoreApplication::instance()) {
            // Static because QCoreApplication keeps references to argc and argv for its whole
            // life.
            static int argc = 1;
            static char name[] = "lumetra-pinyin";
            static char* argv[] = {name, nullptr};
            lines->app = std::make_unique<QCoreApplication>(argc, argv);
        }
        ScriptControl::SetTimeLimit(ScriptControl::kNoTimeLimit);
        lines->memoPY.SetText(EmbeddedDictionaryText());
        lines->memoJSMB.SetText(ScriptTemplate());
        // Ownership passes to the caller, who must give the pointer back to Destroy; until here an
        // exception frees everything.
        return lines.release();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

void Destroy(ScriptLines* lines)
{
    delete lines;
}

bool Convert(ScriptLines* lines, std::u16string_view line, std::string& out, std::string& error)
{
    // Every unit is data: QString::fromUtf16 would take a leading U+FEFF or
    // U+FFFE for a byte-order mark.
    const QString text(reinterpret_cast<const QChar*>(line.data()), static_cast<qsizetype>(line.size()));
    QString failure;
    const std::optional<QString> converted =
        TryConvertLineByScript(text, lines->memoJS, lines->memoPY, lines->memoJSMB, failure);
    // On failure `out` is left untouched.
    if (!converted) {
        error = failure.toStdString();
        return false;
    }
    AppendUtf8(out, reinterpret_cast<const char16_t*>(converted->utf16()), static_cast<std::size_t>(converted->size()));
    return true;
}

constexpr ScriptLinesApi kApi{Create, Destroy, Convert};

} // namespace

} // namespace lumetra::stream

// C linkage keeps the name unmangled, so it can be looked up by its plain text at run time.
extern "C" __attribute__((visibility("default"))) const lumetra::stream::ScriptLinesApi* lumetra_script_lines_api()
{
    return &lumetra::stream::kApi;
}
