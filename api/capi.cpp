// The C interface over the engine (include/lumetra/pinyin.h). Every entry
// catches what the engine throws: no exception leaves this file.

#include "lumetra/pinyin.h"

#include "api/session.h"
#include "reading/engine.h"
#include "reading/readingtable.h"
#include "reading/tableformat.h"
#include "reading/userwords.h"
#include "stream/defaultrule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace lumetra;

// The handle holds only a shared pointer. Each session made from the engine copies that pointer,
// so the tables live until the engine and its last session are both gone, in whichever order they
// are freed.
struct lumetra_engine {
    std::shared_ptr<const api::EngineData> data;
};

// The session sits in the handle by value, so the pointers that the calls below hand out point
// into memory that goes when this struct is deleted.
struct lumetra_session {
    api::Session session;
};

namespace {

// Room counts the closing zero and must be at least 1, since room - 1 would wrap at 0. Longer text
// is cut by bytes: with room 4, "hello" becomes "hel" and the zero.
void CopyText(char* to, std::size_t room, const std::string& from)
{
    const std::size_t n = std::min(room - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Fills what the caller's error struct has room for.
void Report(lumetra_error* error, const lumetra_error& full)
{
    // A null error means the caller wants only the status. A struct_size too small to cover even a
    // size field leaves nothing that could be filled.
    if (!error || error->struct_size < sizeof(std::size_t))
        return;
    // The smaller of the two sizes is copied, so a caller built with a shorter struct gets the
    // leading fields, and one with a longer struct keeps its extra bytes as they were.
    const std::size_t size = std::min(error->struct_size, sizeof full);
    // The copy overwrites struct_size with the library's own size. The caller's value is saved
    // first and put back, so the same struct can be passed again with its true size.
    const std::size_t keep = error->struct_size;
    std::memcpy(error, &full, size);
    error->struct_size = keep;
}

// Fills only the status and message; the value-initialised struct leaves the words fields at zero.
// The status is returned so that callers can fail in one statement.
lumetra_status Fail(lumetra_error* error, lumetra_status status, const std::string& message)
{
    lumetra_error full{};
    full.struct_size = sizeof full;
    full.status = status;
    CopyText(full.message, sizeof full.message, message);
    Report(error, full);
    return status;
}

// Splits engine failures in two: without a words fault the table is to blame, otherwise the
// fault's place and counts are copied out field by field for the caller to show.
lumetra_status FromEngineError(lumetra_error* error, const reading::EngineError& e)
{
    lumetra_error full{};
    full.struct_size = sizeof full;
    CopyText(full.message, sizeof full.message, e.what());
    if (!e.words) {
        full.status = LUMETRA_E_TABLE;
    } else {
        const reading::WordsFault& f = *e.words;
        full.status = f.kind == reading::WordsFault::Unreadable ? LUMETRA_E_WORDS_UNREADABLE : LUMETRA_E_WORDS_MALFORMED;
        // Shifted by one because 0 is what the zeroed struct holds when no words fault is
        // reported. The engine's kind 0 therefore arrives as 1, and both enums must keep the same
        // order.
        full.words_fault = static_cast<lumetra_words_fault>(static_cast<int>(f.kind) + 1);
        CopyText(full.file, sizeof full.file, f.file);
        full.line = static_cast<std::uint32_t>(f.line);
        CopyText(full.word, sizeof full.word, f.word);
        CopyText(full.item, sizeof full.item, f.item);
        full.characters = static_cast<std::uint32_t>(f.characters);
        full.syllables = static_cast<std::uint32_t>(f.syllables);
        full.sys_errno = f.error;
    }
    Report(error, full);
    return full.status;
}

// Runs `body`, turning what it throws into a status.
template <class Body>
lumetra_status Guard(lumetra_error* error, Body&& body)
{
    // A status that the body returns passes through untouched; only exceptions are translated. The
    // order of the handlers matters: std::bad_alloc derives from std::exception, so after it the
    // memory status would never be given.
    try {
        return body();
    } catch (const reading::EngineError& e) {
        return FromEngineError(error, e);
    } catch (const std::bad_alloc&) {
        return Fail(error, LUMETRA_E_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return Fail(error, LUMETRA_E_INTERNAL, e.what());
    } catch (...) {
        return Fail(error, LUMETRA_E_INTERNAL, "unknown failure");
    }
}

// The table installed with the library: $LUMETRA_TABLE, else beside the
// library (its folder, then the data folder as installed relative to the
// library folder), else the installed path.
std::string TablePath(const char* given)
{
    // An empty string counts as not given, here and for the environment variable, so the search
    // goes on to the next place instead of trying to open an empty path.
    if (given && *given)
        return given;
    if (const char* env = std::getenv("LUMETRA_TABLE"); env && *env)
        return env;
    Dl_info info{};
    // Asking for the address of a function in this library yields the path of the binary that
    // contains it, wherever that was loaded from.
    if (::dladdr(reinterpret_cast<void*>(&lumetra_engine_open), &info) && info.dli_fname) {
        std::string folder(info.dli_fname);
        // Keeps the slash: "/opt/lib/libx.so" becomes "/opt/lib/". With no slash, npos + 1 wraps
        // to 0 and the whole name is erased, and the empty folder then skips the lookup beside the
        // library.
        folder.erase(folder.find_last_of('/') + 1);
        const std::string beside = folder + LUMETRA_TABLE_BESIDE;
        struct stat st {};
        if (!folder.empty() && ::lstat(beside.c_str(), &st) == 0)
            return beside;
    }
    return LUMETRA_INSTALLED_TABLE;
}

} // namespace

extern "C" {

// Data may be null, which means the default table, no mapping and no user words. The parts are
// gathered in a shared EngineData and the handle is made last, so an early return or a throw frees
// them and leaves *engine null.
lumetra_status lumetra_engine_open(const lumetra_data* data, lumetra_engine** engine, lumetra_error* error)
{
    if (!engine)
        return Fail(error, LUMETRA_E_ARGUMENT, "no place for the engine");
    *engine = nullptr;
    // A larger size is accepted, as from a caller with a longer struct. A smaller one is refused
    // because the fields read below might lie beyond the caller's memory.
    if (data && data->struct_size < sizeof(lumetra_data))
        return Fail(error, LUMETRA_E_ARGUMENT, "lumetra_data.struct_size is too small");
    if (data && ((data->words_file_count > 0 && !data->words_files) || (data->words_text_size > 0 && !data->words_text)))
        return Fail(error, LUMETRA_E_ARGUMENT, "words given without their data");
    return Guard(error, [&] {
        auto d = std::make_shared<api::EngineData>();
        d->table = reading::OpenTable(TablePath(data ? data->table_path : nullptr), data && data->map_table);
        std::vector<std::string> files;
        for (std::size_t i = 0; data && i < data->words_file_count; ++i) {
            if (!data->words_files[i])
                return Fail(error, LUMETRA_E_ARGUMENT, "a words file's name is null");
            files.emplace_back(data->words_files[i]);
        }
        // The files are read against the table just opened, so the table has to come first. The
        // result may be null, which the next step allows for.
        d->user = reading::LoadUserWords(d->table, files, data && data->user_file);
        if (data && data->words_text_size > 0) {
            // The loaded words are held as const, so the text is added to a copy of them, or to a
            // fresh set over the same table when no files gave any. Words from the files and from
            // the text thus end up in one set.
            auto words = d->user ? std::make_shared<reading::UserWords>(*d->user)
                                 : std::make_shared<reading::UserWords>(d->table);
            try {
                words->Add(std::string_view(data->words_text, data->words_text_size), "(words text)");
            } catch (const reading::UserWordsError& e) {
                // Rewrapped as an EngineError carrying the fault, the form that FromEngineError
                // unpacks, so a wrong line in the text reports its line and word as one in a file
                // does, with "(words text)" for the file name.
                reading::EngineError wrapped(reading::EngineError::Kind::Malformed, e.what());
                wrapped.words = e.fault;
                throw wrapped;
            }
            d->user = std::move(words);
        }
        // Set on every engine, even one with user words, because sessions choose between the two
        // tables later, when their style is known.
        d->window = stream::WindowReadingTable();
        *engine = new lumetra_engine{std::move(d)};
        return LUMETRA_OK;
    });
}

void lumetra_engine_close(lumetra_engine* engine)
{
    // Deleting null does nothing, so closing an engine that failed to open is harmless. Sessions
    // still open keep their own share of the data.
    delete engine;
}

uint32_t lumetra_table_format(const lumetra_engine* engine)
{
    // The number is the format this library was built for, a constant and not something read from
    // the opened table; 0 stands for no engine.
    return engine ? reading::format::kVersion : 0;
}

// There is no error struct here, so the caller learns only the status. *session is nulled before
// the other checks, and stays null on each failure after that.
lumetra_status lumetra_session_new(const lumetra_engine* engine, const lumetra_style* style,
                                   lumetra_session** session)
{
    if (!session)
        return LUMETRA_E_ARGUMENT;
    *session = nullptr;
    if (!engine)
        return LUMETRA_E_ARGUMENT;
    // With no style given, the zeroed struct is the style: no flags, and tone and form at their
    // zero values.
    lumetra_style s{};
    s.struct_size = sizeof s;
    if (style) {
        // Unknown flag bits are refused rather than ignored. The bounds on tone and form matter
        // further on, because the session casts both numbers straight to enums.
        if (style->struct_size < sizeof(lumetra_style) || (style->flags & ~LUMETRA_FLAGS_1_0) ||
            style->tone < LUMETRA_TONE_MARKS || style->tone > LUMETRA_TONE_AFTER_VOWEL ||
            style->form < LUMETRA_FORM_PINYIN || style->form > LUMETRA_FORM_WADE_GILES)
            return LUMETRA_E_ARGUMENT;
        if ((style->flags & LUMETRA_BY_WORD) && style->form != LUMETRA_FORM_PINYIN)
            return LUMETRA_E_ARGUMENT; // by word is written in whole syllables
        s = *style;
    }
    return Guard(nullptr, [&] {
        *session = new lumetra_session{api::Session(engine->data, s)};
        return LUMETRA_OK;
    });
}

void lumetra_session_free(lumetra_session* session)
{
    delete session;
}

lumetra_status lumetra_convert(lumetra_session* session, const char* utf8, size_t size, const char** out,
                               size_t* out_size)
{
    if (!session || !out || !out_size || (!utf8 && size > 0))
        return LUMETRA_E_ARGUMENT;
    return Guard(nullptr, [&] {
        // Null with size 0 is taken as empty text and replaced by "", so a non-null pointer goes
        // on. The result points into the session's buffer, which the next conversion overwrites or
        // replaces.
        const lumetra_status status = session->session.Convert(std::string_view(utf8 ? utf8 : "", size));
        const std::string_view text = session->session.Output();
        *out = status == LUMETRA_OK ? text.data() : nullptr;
        *out_size = status == LUMETRA_OK ? text.size() : 0;
        return status;
    });
}

lumetra_status lumetra_annotate(lumetra_session* session, const char* utf8, size_t size, const lumetra_char** chars,
                                size_t* count)
{
    if (!session || !chars || !count || (!utf8 && size > 0))
        return LUMETRA_E_ARGUMENT;
    return Guard(nullptr, [&] {
        // The array belongs to the session and is refilled by the next call. The line feeds in the
        // text have entries of their own, without a reading.
        const lumetra_status status = session->session.Annotate(std::string_view(utf8 ? utf8 : "", size));
        *chars = status == LUMETRA_OK ? session->session.Chars().data() : nullptr;
        *count = status == LUMETRA_OK ? session->session.Chars().size() : 0;
        return status;
    });
}

const char* lumetra_candidate(const lumetra_session* session, uint32_t index, size_t* size)
{
    if (!session)
        return nullptr;
    // The index counts through the whole list of the last annotation: a character's candidates run
    // from its first_candidate for candidate_count entries. Past the end the result is null and
    // the size 0.
    const std::string* c = session->session.Candidate(index);
    if (size)
        *size = c ? c->size() : 0;
    return c ? c->c_str() : nullptr;
}

lumetra_status lumetra_words(lumetra_session* session, const char* utf8, size_t size, const lumetra_word** words,
                             size_t* count)
{
    if (!session || !words || !count || (!utf8 && size > 0))
        return LUMETRA_E_ARGUMENT;
    return Guard(nullptr, [&] {
        // Both the array and the text its entries point to belong to the session, and the next
        // call rebuilds them.
        const lumetra_status status = session->session.Words(std::string_view(utf8 ? utf8 : "", size));
        *words = status == LUMETRA_OK ? session->session.WordList().data() : nullptr;
        *count = status == LUMETRA_OK ? session->session.WordList().size() : 0;
        return status;
    });
}

lumetra_status lumetra_sort_key(lumetra_session* session, const char* utf8, size_t size, const char** key,
                                size_t* key_size)
{
    if (!session || !key || !key_size || (!utf8 && size > 0))
        return LUMETRA_E_ARGUMENT;
    return Guard(nullptr, [&] {
        // The key has zero bytes between its levels, so it must be compared over key_size bytes; a
        // C string comparison would stop after the letters.
        const lumetra_status status = session->session.SortKey(std::string_view(utf8 ? utf8 : "", size));
        *key = status == LUMETRA_OK ? session->session.Key().data() : nullptr;
        *key_size = status == LUMETRA_OK ? session->session.Key().size() : 0;
        return status;
    });
}

lumetra_status lumetra_compare(lumetra_session* session, const char* a, size_t a_size, const char* b, size_t b_size,
                               int* result)
{
    if (!session || !result || (!a && a_size > 0) || (!b && b_size > 0))
        return LUMETRA_E_ARGUMENT;
    return Guard(nullptr, [&] {
        lumetra_status status = session->session.SortKey(std::string_view(a ? a : "", a_size));
        if (status != LUMETRA_OK)
            return status;
        // Copied because both keys are built in the same session buffer, and the second call
        // overwrites the first. A key pointer obtained earlier from lumetra_sort_key is
        // overwritten too.
        const std::string first = session->session.Key();
        status = session->session.SortKey(std::string_view(b ? b : "", b_size));
        if (status != LUMETRA_OK)
            return status;
        // Bytes compare as unsigned. The key ends with the text itself, so the result is 0 only
        // when both texts are the same bytes, not merely read alike.
        const int c = first.compare(session->session.Key());
        *result = c < 0 ? -1 : c > 0 ? 1 : 0;
        return LUMETRA_OK;
    });
}

lumetra_status lumetra_match(lumetra_session* session, const char* text, size_t size, const char* query,
                             size_t query_size, int* matched, uint32_t* begin, uint32_t* end)
{
    if (!session || !matched || (!text && size > 0) || (!query && query_size > 0))
        return LUMETRA_E_ARGUMENT;
    return Guard(nullptr, [&] {
        // Starts as no match at 0 to 0, which is also what the caller gets when the text is
        // refused or nothing is found. Begin and end are optional and may be null.
        api::Session::Found found;
        const lumetra_status status = session->session.Match(std::string_view(text ? text : "", size),
                                                             std::string_view(query ? query : "", query_size), found);
        *matched = found.matched;
        if (begin)
            *begin = found.begin;
        if (end)
            *end = found.end;
        return status;
    });
}

const char* lumetra_version(void)
{
    return LUMETRA_VERSION_TEXT;
}

const char* lumetra_status_text(lumetra_status status)
{
    // A C caller can pass a number outside the enum; it falls through the switch to the text after
    // it.
    switch (status) {
    case LUMETRA_OK: return "LUMETRA_OK: done";
    case LUMETRA_E_ARGUMENT: return "LUMETRA_E_ARGUMENT: an argument is null, unknown or too small";
    case LUMETRA_E_UTF8: return "LUMETRA_E_UTF8: the text is not UTF-8";
    case LUMETRA_E_TABLE: return "LUMETRA_E_TABLE: the reading table cannot be read";
    case LUMETRA_E_WORDS_UNREADABLE: return "LUMETRA_E_WORDS_UNREADABLE: a words file cannot be read";
    case LUMETRA_E_WORDS_MALFORMED: return "LUMETRA_E_WORDS_MALFORMED: a words file has a wrong line";
    case LUMETRA_E_MEMORY: return "LUMETRA_E_MEMORY: out of memory";
    case LUMETRA_E_INTERNAL: return "LUMETRA_E_INTERNAL: the engine failed";
    }
    return "unknown status";
}

} // extern "C"
