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

// A syllable as written in a words file, in the table's form ("ci2"), or
// empty when it is not one: letters (ü, v or u: for ü), at most one tone
// mark, or a final tone digit 1-5.
std::string Normalise(const std::u32string& written)
{
    std::string letters;
    int tone = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        char32_t c = written[i];
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        if (c >= U'a' && c <= U'z') {
            if (c == U'u' && i + 1 < written.size() && written[i + 1] == U':') {
                letters += 'v';
                ++i;
                continue;
            }
            letters += static_cast<char>(c);
        } else if (c == U'ü' || c == U'Ü') {
            letters += 'v';
        } else if (c == 0x0308 && !letters.empty() && letters.back() == 'u') {
            letters.back() = 'v'; // u and a combining diaeresis
        } else if (c >= U'1' && c <= U'5' && i + 1 == written.size() && tone == 0) {
            tone = static_cast<int>(c - U'0');
        } else if (const int combining = CombiningTone(c); combining && !letters.empty() && tone == 0) {
            tone = combining;
        } else {
            const auto* m = std::find_if(std::begin(kMarked), std::end(kMarked),
                                         [c](const Marked& k) { return k.c == c; });
            if (m == std::end(kMarked) || tone != 0)
                return {};
            letters += m->letter;
            tone = m->tone;
        }
    }
    if (letters.empty())
        return {};
    return letters + static_cast<char>('0' + (tone == 0 ? 5 : tone));
}

std::u32string Decode(std::string_view line, bool& valid)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* end = p + line.size();
    valid = true;
    while (p < end) {
        if (*p < 0x80) {
            out += *p++;
            continue;
        }
        const Utf8Sequence s = ScanUtf8(p, static_cast<std::size_t>(end - p));
        if (!s.valid) {
            valid = false;
            return out;
        }
        out += s.codePoint;
        p += s.length;
    }
    return out;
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

std::uint16_t UserWords::SyllableId(const std::string& name)
{
    if (const auto it = ids_.find(name); it != ids_.end())
        return it->second;
    // A syllable the table has with another tone is a syllable all the same.
    const std::string letters = name.substr(0, name.size() - 1);
    bool known = false;
    for (std::size_t i = 0; i < table_->SyllableCount() && !known; ++i) {
        const std::string_view s = table_->SyllableName(i);
        known = s.size() == name.size() && s.substr(0, s.size() - 1) == letters;
    }
    if (!known || SyllableCount() >= ReadingTable::kNoSyllable)
        return ReadingTable::kNoSyllable;
    const auto id = static_cast<std::uint16_t>(SyllableCount());
    extra_.push_back(name);
    ids_.emplace(name, id);
    return id;
}

void UserWords::Add(std::string_view text, const std::string& name)
{
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view raw = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        ++lineNumber;
        auto fail = [&](const std::string& what) {
            throw UserWordsError(name + ":" + std::to_string(lineNumber) + ": " + what);
        };
        bool valid = true;
        std::u32string line = Decode(raw, valid);
        if (!valid)
            fail("invalid UTF-8");
        if (lineNumber == 1 && !line.empty() && line[0] == 0xFEFF)
            line.erase(0, 1);
        std::vector<std::u32string> fields;
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            std::size_t j = i;
            while (j < line.size() && !IsBlank(line[j]))
                ++j;
            if (j > i)
                fields.emplace_back(line, i, j - i);
            i = j;
        }
        if (fields.empty() || fields[0][0] == U'#')
            continue;
        const std::u32string& word = fields[0];
        for (const char32_t c : word)
            if (!table_->Find(c))
                fail("'" + Utf8(word) + "': '" + Utf8(std::u32string(1, c)) +
                     "' is not a Chinese character the reading table reads");
        if (fields.size() == 1)
            fail("'" + Utf8(word) + "' has no reading");
        if (fields.size() - 1 != word.size())
            fail("'" + Utf8(word) + "' has " + std::to_string(word.size()) + " characters but " +
                 std::to_string(fields.size() - 1) + " syllables");
        std::vector<std::uint16_t> syllables;
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const std::string normal = Normalise(fields[k]);
            const std::uint16_t id = normal.empty() ? ReadingTable::kNoSyllable : SyllableId(normal);
            if (id == ReadingTable::kNoSyllable)
                fail("unknown syllable '" + Utf8(fields[k]) + "'");
            syllables.push_back(id);
        }
        if (const auto it = index_.find(word); it != index_.end()) {
            words_[it->second] = std::move(syllables);
            continue;
        }
        const std::u32string& stored = texts_.emplace_back(word);
        index_.emplace(stored, words_.size());
        words_.push_back(std::move(syllables));
        firsts_[stored[0] >> 6] |= std::uint64_t{1} << (stored[0] & 63);
        longest_ = std::max(longest_, stored.size());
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
            return {length, words_[it->second].data()};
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
