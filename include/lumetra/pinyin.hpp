// Lumetra's reading engine from C++17: RAII and exceptions over the C
// interface (lumetra/pinyin.h). Header-only: it exports nothing of its own,
// so the C ABI stays the one to keep.
//
//   lumetra::Engine engine;                        // the installed table
//   lumetra::Style style;
//   style.flags = LUMETRA_CONTEXT;
//   lumetra::Session session(engine, style);       // one per thread
//   std::string text = session.Convert("银行行长"); // "yín háng háng zhǎng "
#ifndef LUMETRA_PINYIN_HPP
#define LUMETRA_PINYIN_HPP

#include "lumetra/pinyin.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra {

// A failure of the engine: its status and, for a words file, what and
// where (the C struct, for messages in another language).
class Error : public std::runtime_error {
public:
    explicit Error(const lumetra_error& detail) : std::runtime_error(detail.message), detail_(detail) {}
    explicit Error(lumetra_status status) : std::runtime_error(lumetra_status_text(status)), detail_()
    {
        detail_.struct_size = sizeof detail_;
        detail_.status = status;
    }
    lumetra_status Status() const noexcept { return detail_.status; }
    const lumetra_error& Detail() const noexcept { return detail_; }

private:
    lumetra_error detail_;
};

inline void Check(lumetra_status status)
{
    if (status != LUMETRA_OK)
        throw Error(status);
}

// What to open: the table (empty: the installed one) and words files.
struct Data {
    std::string table;
    std::vector<std::string> wordsFiles;
    std::string wordsText;
    bool userFile = false;
    bool mapTable = false; // shared by the processes that open it (lumetra_data.map_table)
};

// An engine: opened once, shared by any number of threads and sessions.
class Engine {
public:
    Engine() : Engine(Data{}) {}
    explicit Engine(const Data& data)
    {
        std::vector<const char*> files;
        for (const std::string& f : data.wordsFiles)
            files.push_back(f.c_str());
        lumetra_data d{};
        d.struct_size = sizeof d;
        d.table_path = data.table.empty() ? nullptr : data.table.c_str();
        d.words_files = files.data();
        d.words_file_count = files.size();
        d.words_text = data.wordsText.data();
        d.words_text_size = data.wordsText.size();
        d.user_file = data.userFile;
        d.map_table = data.mapTable;
        lumetra_error error{};
        error.struct_size = sizeof error;
        lumetra_engine* engine = nullptr;
        if (lumetra_engine_open(&d, &engine, &error) != LUMETRA_OK)
            throw Error(error);
        engine_.reset(engine, lumetra_engine_close);
    }
    const lumetra_engine* get() const noexcept { return engine_.get(); }

private:
    std::shared_ptr<lumetra_engine> engine_;
};

struct Style : lumetra_style {
    Style() : lumetra_style()
    {
        struct_size = sizeof(lumetra_style);
        tone = LUMETRA_TONE_MARKS;
        form = LUMETRA_FORM_PINYIN;
    }
};

// One character of an annotated text.
struct Char {
    std::string_view text;          // its bytes in the input
    std::size_t begin, end;
    std::optional<std::string> reading; // none: not read
    std::vector<std::string> candidates; // readings in common use, the chosen one first
    lumetra_source source;
    bool wordStart;
};

// One word of a text: the word cut, or by word the written words.
struct Word {
    std::string_view text;
    std::size_t begin, end;
    std::string written;
    lumetra_word_kind kind;
    unsigned wordClass;
};

// A style over an engine: one thread's at a time.
class Session {
public:
    Session(const Engine& engine, const Style& style = Style())
    {
        lumetra_session* s = nullptr;
        Check(lumetra_session_new(engine.get(), &style, &s));
        session_.reset(s);
    }

    std::string Convert(std::string_view text)
    {
        const char* out = nullptr;
        std::size_t size = 0;
        Check(lumetra_convert(session_.get(), text.data(), text.size(), &out, &size));
        return std::string(out, size);
    }

    std::vector<Char> Annotate(std::string_view text)
    {
        const lumetra_char* chars = nullptr;
        std::size_t count = 0;
        Check(lumetra_annotate(session_.get(), text.data(), text.size(), &chars, &count));
        std::vector<Char> out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const lumetra_char& c = chars[i];
            Char r{text.substr(c.begin, c.end - c.begin), c.begin, c.end, std::nullopt, {},
                   static_cast<lumetra_source>(c.source), c.word_start != 0};
            if (c.reading)
                r.reading.emplace(c.reading, c.reading_size);
            for (std::uint32_t k = 0; k < c.candidate_count; ++k) {
                std::size_t size = 0;
                const char* candidate = lumetra_candidate(session_.get(), c.first_candidate + k, &size);
                r.candidates.emplace_back(candidate, size);
            }
            out.push_back(std::move(r));
        }
        return out;
    }

    std::vector<Word> Words(std::string_view text)
    {
        const lumetra_word* words = nullptr;
        std::size_t count = 0;
        Check(lumetra_words(session_.get(), text.data(), text.size(), &words, &count));
        std::vector<Word> out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const lumetra_word& w = words[i];
            out.push_back({text.substr(w.begin, w.end - w.begin), w.begin, w.end,
                           std::string(w.written, w.written_size), static_cast<lumetra_word_kind>(w.kind),
                           w.word_class});
        }
        return out;
    }

    // A key whose byte order is the texts' order by reading.
    std::string SortKey(std::string_view text)
    {
        const char* key = nullptr;
        std::size_t size = 0;
        Check(lumetra_sort_key(session_.get(), text.data(), text.size(), &key, &size));
        return std::string(key, size);
    }
    int Compare(std::string_view a, std::string_view b)
    {
        int result = 0;
        Check(lumetra_compare(session_.get(), a.data(), a.size(), b.data(), b.size(), &result));
        return result;
    }
    // Where `query` finds `text` by its readings (bytes), if it does.
    std::optional<std::pair<std::size_t, std::size_t>> Match(std::string_view text, std::string_view query)
    {
        int matched = 0;
        std::uint32_t begin = 0, end = 0;
        Check(lumetra_match(session_.get(), text.data(), text.size(), query.data(), query.size(), &matched, &begin,
                            &end));
        if (!matched)
            return std::nullopt;
        return std::make_pair(std::size_t{begin}, std::size_t{end});
    }

private:
    struct Free {
        void operator()(lumetra_session* s) const noexcept { lumetra_session_free(s); }
    };
    std::unique_ptr<lumetra_session, Free> session_;
};

} // namespace lumetra

#endif
