#pragma once

#include "reading/engine.h"
#include "render/options.h"
#include "text/encoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::stream {

using reading::ReadingTable;
using render::Format;
using render::ToneStyle;

// Exit statuses of the conversion tool. They are the tool's: this layer is
// its own, and the engine below has its own error (reading::EngineError),
// which the tool maps to these and the window to messages.
enum Status { kOk = 0, kBadData = 1, kUsageError = 2, kIoError = 3, kScriptError = 4 };

// Ends a run with a status; an empty message prints nothing. A failure that
// concerns one input only (`fatal` false) ends that input; the others still
// run.
struct Failure {
    Status status;
    std::string message;
    bool fatal = true;
};

// Where converted text goes. Write throws Failure.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
    void Write(std::string_view s) { Write(s.data(), s.size()); }
};

inline constexpr const char* kStandardInput = "(standard input)";

enum class Engine { Native, Script };
enum class InvalidInput { Error, Replace };

struct StreamSettings {
    Engine engine = Engine::Native;
    InputEncoding encoding = InputEncoding::Auto;
    InvalidInput invalid = InvalidInput::Error;
    bool hanOnly = false;    // the window's rule on the dictionary's heads only
    bool context = false;    // readings chosen in context
    bool oneReading = false; // the window's one reading per character, also for pages and JSON
    reading::ReadOptions read;   // sandhi, names
    render::WriteOptions write;  // tone style, ü as v, text, ruby or JSON, page options
    std::string table;       // the reading table for `context`; empty: reading::DefaultTablePath()
    std::vector<std::string> words; // the user's words files (--words)
    std::string title;              // a page's title; empty: its first input's name or first words
    bool userWords = true;          // the per-user words file too, when there is one

    // Whether readings are chosen in context: asked for, or implied by
    // reading names, by words of the user's, or by a page or JSON (unless
    // the one reading per character is asked for).
    bool InContext() const
    {
        return context || read.names || read.byWord || !words.empty() || (write.format != Format::Text && !oneReading);
    }
    // Whether the output is today's rule as it stands (the window's
    // dictionary, tone marks, plain text); otherwise the reading engine
    // writes it: in context, or from the window's one reading per character.
    bool WindowRule() const
    {
        return !InContext() && write.tone == ToneStyle::Marks && !write.v && write.format == Format::Text &&
               write.form == render::SyllableForm::Whole && !read.sandhi;
    }
};

// Converts byte streams as lumetra-pinyin does: the encoding from the
// settings or a byte-order mark, lines kept (N in, N out), UTF-8 out. A
// stream is read in large pieces; on UTF-8 big pieces are converted on as
// many threads as there are CPUs to run them (up to four), with the output
// in order. Failures throw Failure: invalid data (file, line, column, bytes
// and offset), an unreadable input (not fatal), a line the script engine
// failed on or that is too long for it (over 100,000 UTF-16 code units).
class StreamConverter {
public:
    explicit StreamConverter(const StreamSettings& settings);
    ~StreamConverter();
    StreamConverter(const StreamConverter&) = delete;
    StreamConverter& operator=(const StreamConverter&) = delete;

    // `name` names the input in messages, kStandardInput for standard
    // input (a page is then titled by its first words, else by the name).
    void ConvertFile(int fd, const std::string& name, Sink& out);
    // Ends the output (the closing part of an HTML page); call once, after
    // the last input.
    void Finish(Sink& out);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lumetra::stream
