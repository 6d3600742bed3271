#include "reading/userwords.h"

#include "base/systemerror.h"
#include "text/encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::reading {

namespace {

// The letter a tone-marked vowel stands for, and its tone.
struct Marked {
    char32_t c;
    char letter;
    int tone;
};
constexpr Marked kMarked[] = {
    {U'ā', 'a', 1}, {U'á', 'a', 2}, {U'ǎ', 'a', 3}, {U'à', 'a', 4}, {U'ē', 'e', 1}, {U'é', 'e', 2}, {U'ě', 'e', 3},
    {U'è', 'e', 4}, {U'ī', 'i', 1}, {U'í', 'i', 2}, {U'ǐ', 'i', 3}, {U'ì', 'i', 4}, {U'ō', 'o', 1}, {U'ó', 'o', 2},
    {U'ǒ', 'o', 3}, {U'ò', 'o', 4}, {U'ū', 'u', 1}, {U'ú', 'u', 2}, {U'ǔ', 'u', 3}, {U'ù', 'u', 4}, {U'ǖ', 'v', 1},
    {U'ǘ', 'v', 2}, {U'ǚ', 'v', 3}, {U'ǜ', 'v', 4}, {U'ḿ', 'm', 2}, {U'ń', 'n', 2}, {U'ň', 'n', 3}, {U'ǹ', 'n', 4},
};
// Combining marks after a letter (decomposed text): macron, acute, caron, grave.
int CombiningTone(char32_t c)
{
    switch (c) {
    case 0x0304: return 1;
    case 0x0301: return 2;
    case 0x030C: return 3;
    case 0x0300: return 4;
    default: return 0;
    }
}

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == 0x3000;
}

// Decodes the code point at `p` (before `end`); false at invalid UTF-8.
bool Next(const unsigned char*& p, const unsigned char* end, char32_t& c)
{
    if (*p < 0x80) {
        c = *p++;
        return true;
    }
    const Utf8Sequence s = ScanUtf8(p, static_cast<std::size_t>(end - p));
    if (!s.valid)
        return false;
    c = s.codePoint;
    p += s.length;
    return true;
}

// A syllable as written in a words file (UTF-8, valid), in the table's
// form ("ci2") in `out`, or empty when it is not one: letters (ü, v or u:
// for ü), at most one tone mark, or a final tone digit 1-5.
void Normalise(std::string_view written, std::string& out)
{
    out.clear();
    int tone = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(written.data());
    const auto* end = p + written.size();
    while (p < end) {
        char32_t c = 0;
        Next(p, end, c);
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        if (c >= U'a' && c <= U'z') {
            if (c == U'u' && p < end && *p == ':') {
                out += 'v';
                ++p;
                continue;
            }
            out += static_cast<char>(c);
        } else if (c == U'ü' || c == U'Ü') {
            out += 'v';
        } else if (c == 0x0308 && !out.empty() && out.back() == 'u') {
            out.back() = 'v'; // u and a combining diaeresis
        } else if (c >= U'1' && c <= U'5' && p == end && tone == 0) {
            tone = static_cast<int>(c - U'0');
        } else if (const int combining = CombiningTone(c); combining && !out.empty() && tone == 0) {
            tone = combining;
        } else {
            const auto* m = std::find_if(std::begin(kMarked), std::end(kMarked),
                                         [c](const Marked& k) { return k.c == c; });
            if (m == std::end(kMarked) || tone != 0) {
                out.clear();
                return;
            }
            out += m->letter;
            tone = m->tone;
        }
    }
    if (!out.empty())
        out += static_cast<char>('0' + (tone == 0 ? 5 : tone));
}

std::string Utf8(const std::u32string& s)
{
    std::string out;
    for (const char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

UserWords::UserWords(std::shared_ptr<const ReadingTable> table) : table_(std::move(table))
{
    for (std::size_t i = 0; i < table_->SyllableCount(); ++i)
        ids_.emplace(std::string(table_->SyllableName(i)), static_cast<std::uint16_t>(i));
}

std::uint16_t UserWords::SyllableId(std::string_view name)
{
    if (const auto it = ids_.find(name); it != ids_.end())
        return it->second;
    // A syllable the table has with another tone is a syllable all the same.
    const std::string_view letters = name.substr(0, name.size() - 1);
    bool known = false;
    for (std::size_t i = 0; i < table_->SyllableCount() && !known; ++i) {
        const std::string_view s = table_->SyllableName(i);
        known = s.size() == name.size() && s.substr(0, s.size() - 1) == letters;
    }
    if (!known || SyllableCount() >= ReadingTable::kNoSyllable)
        return ReadingTable::kNoSyllable;
    const auto id = static_cast<std::uint16_t>(SyllableCount());
    extra_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

void UserWords::Add(std::string_view text, const std::string& name)
{
    try {
        Parse(text, name);
    } catch (...) {
        Reindex(); // what was read before still works
        throw;
    }
    Reindex();
}

void UserWords::Parse(std::string_view text, const std::string& name)
{
    std::size_t lineNumber = 0;
    std::string syllable;
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        ++lineNumber;
        auto fail = [&](const std::string& what) {
            throw UserWordsError(name + ":" + std::to_string(lineNumber) + ": " + what);
        };
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        // Fields between blanks (ASCII ones, CR and the ideographic space).
        fields.clear();
        const auto* p = reinterpret_cast<const unsigned char*>(line.data());
        const auto* end = p + line.size();
        const unsigned char* field = nullptr;
        while (p < end) {
            const unsigned char* at = p;
            char32_t c = 0;
            if (!Next(p, end, c))
                fail("invalid UTF-8");
            if (IsBlank(c)) {
                if (field)
                    fields.emplace_back(reinterpret_cast<const char*>(field), static_cast<std::size_t>(at - field));
                field = nullptr;
            } else if (!field) {
                field = at;
            }
        }
        if (field)
            fields.emplace_back(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
        if (fields.empty() || fields[0][0] == '#')
            continue;
        const std::size_t start = text_.size();
        auto refuse = [&](const std::string& what) {
            text_.resize(start);
            fail(what);
        };
        const auto* w = reinterpret_cast<const unsigned char*>(fields[0].data());
        const auto* wordEnd = w + fields[0].size();
        while (w < wordEnd) {
            char32_t c = 0;
            Next(w, wordEnd, c);
            if (!table_->Find(c))
                refuse("'" + std::string(fields[0]) + "': '" + Utf8(std::u32string(1, c)) +
                       "' is not a Chinese character the reading table reads");
            text_ += c;
        }
        const std::size_t characters = text_.size() - start;
        if (fields.size() == 1)
            refuse("'" + std::string(fields[0]) + "' has no reading");
        if (fields.size() - 1 != characters)
            refuse("'" + std::string(fields[0]) + "' has " + std::to_string(characters) + " characters but " +
                   std::to_string(fields.size() - 1) + " syllables");
        const std::size_t first = syllables_.size();
        for (std::size_t k = 1; k < fields.size(); ++k) {
            Normalise(fields[k], syllable);
            const std::uint16_t id = syllable.empty() ? ReadingTable::kNoSyllable : SyllableId(syllable);
            if (id == ReadingTable::kNoSyllable) {
                syllables_.resize(first);
                refuse("unknown syllable '" + std::string(fields[k]) + "'");
            }
            syllables_.push_back(id);
        }
        entries_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(characters),
                            static_cast<std::uint32_t>(first)});
    }
}

void UserWords::Reindex()
{
    // The index views text_, which is complete now; a later entry of the
    // same word replaces an earlier one.
    index_.clear();
    index_.reserve(entries_.size());
    for (const Entry& e : entries_) {
        const std::u32string_view word(text_.data() + e.start, e.length);
        index_.insert_or_assign(word, e.syllables);
        firsts_[word[0] >> 6] |= std::uint64_t{1} << (word[0] & 63);
        longest_ = std::max<std::size_t>(longest_, e.length);
    }
}

void UserWords::AddFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw UserWordsError(path + ": " + SystemError(errno), true);
    struct stat st {};
    const int statError = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (statError || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw UserWordsError(path + ": " + (statError ? SystemError(statError) : "not a regular file"), true);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw UserWordsError(path + ": " + SystemError(err), true);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    Add(text, path);
}

UserWords::Match UserWords::Search(const char32_t* text, std::size_t n) const
{
    for (std::size_t length = std::min(n, longest_); length > 0; --length) {
        const auto it = index_.find(std::u32string_view(text, length));
        if (it != index_.end())
            return {length, syllables_.data() + it->second};
    }
    return {};
}

std::string UserWords::UserFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/lumetra/words.txt";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/lumetra/words.txt";
    return {};
}

} // namespace lumetra::reading
