#include "reading/userwords.h"

#include "base/quote.h"
#include "base/systemerror.h"
#include "reading/syllable.h"
#include "text/encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::reading {

namespace {

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == 0x3000;
}

// Decodes the code point at `p` (before `end`); false at invalid UTF-8.
bool Next(const unsigned char*& p, const unsigned char* end, char32_t& c)
{
    // Reads a byte unchecked, so p must be before end. On failure p and c are left as they were.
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

WordsFault Fault(WordsFault::Kind kind)
{
    WordsFault fault;
    fault.kind = kind;
    return fault;
}

UserWordsError Unreadable(const std::string& path, int error)
{
    WordsFault fault;
    fault.file = path;
    fault.error = error;
    return UserWordsError(Escaped(path) + ": " + SystemError(error), fault);
}

// A syllable's first letter as a capital: ASCII, or a vowel with a tone mark.
constexpr std::u32string_view kCapitalMarked = U"ĀÁǍÀĒÉĚÈŌÓǑÒ";
constexpr std::u32string_view kSmallMarked = U"āáǎàēéěèōóǒò";

std::string Count(std::size_t n, const char* noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

} // namespace

UserWords::UserWords(std::shared_ptr<const ReadingTable> table) : table_(std::move(table))
{
    for (std::size_t i = 0; i < table_->SyllableCount(); ++i)
        ids_.emplace(std::string(table_->SyllableName(i)), static_cast<std::uint16_t>(i));
    for (const auto& [traditional, simplified] : table_->SimplifiedForms()) {
        simplified_.emplace(traditional, simplified);
        traditional_[traditional >> 6] |= std::uint64_t{1} << (traditional & 63);
    }
}

bool UserWords::KnownSyllable(std::string_view name) const
{
    if (ids_.find(name) != ids_.end())
        return true;
    // A syllable the table has with another tone is a syllable all the same.
    const std::string_view letters = name.substr(0, name.size() - 1);
    for (std::size_t i = 0; i < table_->SyllableCount(); ++i) {
        const std::string_view s = table_->SyllableName(i);
        if (s.size() == name.size() && s.substr(0, s.size() - 1) == letters)
            return true;
    }
    return false;
}

std::uint16_t UserWords::SyllableId(std::string_view name)
{
    if (const auto it = ids_.find(name); it != ids_.end())
        return it->second;
    if (!KnownSyllable(name) || SyllableCount() >= ReadingTable::kNoSyllable)
        return ReadingTable::kNoSyllable;
    const auto id = static_cast<std::uint16_t>(SyllableCount());
    extra_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

std::pair<std::string, bool> UserWords::Lowered(std::string_view written)
{
    if (written.empty())
        return {};
    std::string rest(written);
    bool capital = false;
    if (rest[0] >= 'A' && rest[0] <= 'Z') {
        rest[0] = static_cast<char>(rest[0] - 'A' + 'a');
        capital = true;
    } else {
        const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
        const Utf8Sequence s = ScanUtf8(p, rest.size());
        const std::size_t at = s.valid ? kCapitalMarked.find(static_cast<char32_t>(s.codePoint)) : std::u32string_view::npos;
        if (at != std::u32string_view::npos) {
            std::string small;
            const auto lower = static_cast<char16_t>(kSmallMarked[at]);
            AppendUtf8(small, &lower, 1);
            rest.replace(0, s.length, small);
            capital = true;
        }
    }
    return {SyllableFromWritten(rest), capital};
}

bool UserWords::Spell(std::string_view field, ReadingTable::WordForm& form, std::size_t before)
{
    // Hyphens and apostrophes part syllables; between them the longest
    // syllables first, going back where the rest cannot be spelled.
    std::size_t at = before;
    bool hyphen = false;
    while (!field.empty()) {
        const std::size_t cut = field.find_first_of("-'\xE2");
        std::string_view part = field.substr(0, cut);
        char mark = 0;
        if (cut == std::string_view::npos) {
            field = {};
        } else if (field[cut] == '\xE2') {
            if (field.substr(cut, 3) != "\xE2\x80\x99") // ’
                return false;
            field.remove_prefix(cut + 3);
            mark = '\'';
        } else {
            mark = field[cut];
            field.remove_prefix(cut + 1);
        }
        // Code point boundaries of the part.
        std::vector<std::size_t> ends;
        const auto* p = reinterpret_cast<const unsigned char*>(part.data());
        for (std::size_t i = 0; i < part.size();) {
            const Utf8Sequence s = p[i] < 0x80 ? Utf8Sequence{p[i], 1, true, false} : ScanUtf8(p + i, part.size() - i);
            if (!s.valid)
                return false;
            i += s.length;
            ends.push_back(i);
        }
        if (part.empty())
            return false;
        // Where the part can be spelled on to its end from, found from the
        // end back; then the longest syllable at each step that leaves
        // such a place (no recursion, however long the field).
        // First as the orthography spells: no syllable inside a part starts
        // with a, o or e (an apostrophe would part it: xīnán is xī nán,
        // xīn'ān two parts); then without that rule (xian for 西安).
        std::vector<std::pair<std::string, bool>> found;
        std::vector<char> ok(part.size() + 1, 0);
        std::vector<std::size_t> starts{0};
        starts.insert(starts.end(), ends.begin(), ends.end());
        auto syllableAt = [&](std::size_t from, std::size_t to, bool strict) -> std::pair<std::string, bool> {
            if (to - from > 24)
                return {};
            auto [syllable, capital] = Lowered(part.substr(from, to - from));
            if (strict && from > 0 && !syllable.empty() &&
                (syllable[0] == 'a' || syllable[0] == 'o' || syllable[0] == 'e'))
                return {};
            if (syllable.empty() || !KnownSyllable(syllable))
                return {};
            return {syllable, capital};
        };
        // The last start within a syllable's length (24 bytes) of start i.
        auto farthest = [&](std::size_t i) {
            std::size_t j = i;
            while (j + 1 < starts.size() && starts[j + 1] - starts[i] <= 24)
                ++j;
            return j;
        };
        for (const bool strict : {true, false}) {
            std::fill(ok.begin(), ok.end(), 0);
            ok[part.size()] = 1;
            for (std::size_t i = starts.size() - 1; i-- > 0;)
                for (std::size_t j = farthest(i); j > i && !ok[starts[i]]; --j)
                    ok[starts[i]] = ok[starts[j]] && !syllableAt(starts[i], starts[j], strict).first.empty();
            if (!ok[0])
                continue;
            for (std::size_t i = 0; starts[i] != part.size();) {
                std::pair<std::string, bool> syllable;
                std::size_t j = farthest(i);
                for (; j > i; --j)
                    if (ok[starts[j]] && !(syllable = syllableAt(starts[i], starts[j], strict)).first.empty())
                        break;
                found.push_back(std::move(syllable));
                i = j;
            }
            break;
        }
        if (found.empty())
            return false;
        for (std::size_t k = 0; k < found.size(); ++k, ++at) {
            const std::uint16_t id = SyllableId(found[k].first);
            if (id == ReadingTable::kNoSyllable)
                return false; // no ids left
            syllables_.push_back(id);
            if (at < 32 && found[k].second)
                form.capitals |= 1u << at;
            if (at < 32 && k == 0 && hyphen)
                form.hyphens |= 1u << at;
        }
        hyphen = mark == '-';
    }
    return !hyphen;
}

void UserWords::Add(std::string_view text, const std::string& name)
{
    // Appending may move text_ and leave the index's views dangling, so it is rebuilt on failure
    // too.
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
    std::vector<std::string_view> fields;
    const std::string shownName = Escaped(name);
    if (text.size() > WordsFault::kMaxFileBytes) {
        WordsFault fault = Fault(WordsFault::FileTooLarge);
        fault.file = name;
        throw UserWordsError(shownName + ": larger than " + std::to_string(WordsFault::kMaxFileBytes >> 20) +
                                 " MiB, the most a words file may hold",
                             fault);
    }
    while (!text.empty()) {
        // Lines end in LF, CR LF or a lone CR.
        const std::size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        const std::size_t next = eol == std::string_view::npos            ? text.size()
                                 : text.substr(eol, 2) == "\r\n" ? eol + 2
                                                                         : eol + 1;
        text.remove_prefix(next);
        ++lineNumber;
        auto fail = [&](const std::string& what, WordsFault fault) {
            fault.file = name;
            fault.line = lineNumber;
            throw UserWordsError(shownName + ":" + std::to_string(lineNumber) + ": " + what, fault);
        };
        if (line.size() > WordsFault::kMaxLineBytes)
            fail("the line is longer than " + std::to_string(WordsFault::kMaxLineBytes) + " bytes",
                 Fault(WordsFault::LineTooLong));
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        // A comment, a line of its own or after the syllables: no word or
        // syllable holds a '#'.
        line = line.substr(0, line.find('#'));
        // Fields between blanks (ASCII ones, CR and the ideographic space).
        fields.clear();
        const auto* p = reinterpret_cast<const unsigned char*>(line.data());
        const auto* end = p + line.size();
        const unsigned char* field = nullptr;
        while (p < end) {
            const unsigned char* at = p;
            char32_t c = 0;
            if (!Next(p, end, c))
                fail("invalid UTF-8", Fault(WordsFault::InvalidUtf8));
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
        if (fields.empty())
            continue;
        const std::size_t start = text_.size();
        auto refuse = [&](const std::string& what, WordsFault fault) {
            text_.resize(start);
            fault.word = fields[0];
            fail(what, fault);
        };
        const auto* w = reinterpret_cast<const unsigned char*>(fields[0].data());
        const auto* wordEnd = w + fields[0].size();
        while (w < wordEnd) {
            const unsigned char* at = w;
            char32_t c = 0;
            Next(w, wordEnd, c);
            if (!table_->Find(c)) {
                WordsFault fault = Fault(WordsFault::NotACharacter);
                fault.item.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(w - at));
                refuse("'" + Escaped(fields[0]) + "': '" + Escaped(fault.item) +
                           "' is not a Chinese character the reading table reads",
                       fault);
            }
            text_ += Simplified(c);
        }
        const std::size_t characters = text_.size() - start;
        if (fields.size() == 1)
            refuse("'" + Escaped(fields[0]) + "' has no reading", Fault(WordsFault::NoReading));
        const std::size_t first = syllables_.size();
        ReadingTable::WordForm form;
        if (fields.size() - 1 == characters) {
            // A syllable per character; capitals start words, as CC-CEDICT
            // writes them (北京大学 Bei3 jing1 Da4 xue2).
            for (std::size_t k = 1; k < fields.size(); ++k) {
                const auto [syllable, capital] = Lowered(fields[k]);
                const std::uint16_t id = syllable.empty() ? ReadingTable::kNoSyllable : SyllableId(syllable);
                if (id == ReadingTable::kNoSyllable) {
                    syllables_.resize(first);
                    WordsFault fault = Fault(WordsFault::UnknownSyllable);
                    fault.item = fields[k];
                    refuse("unknown syllable '" + Escaped(fault.item) + "'", fault);
                }
                syllables_.push_back(id);
                if (capital && k - 1 < 32) {
                    form.capitals |= 1u << (k - 1);
                    if (k > 1)
                        form.spaces |= 1u << (k - 1);
                }
            }
        } else {
            // Words as written (北京大学 Běijīng Dàxué, 一帆风顺
            // yīfān-fēngshùn): each field's syllables, spelled out.
            bool spelled = true;
            for (std::size_t k = 1; k < fields.size() && spelled; ++k) {
                const std::size_t before = syllables_.size() - first;
                spelled = Spell(fields[k], form, before);
                if (!spelled && before == characters) {
                    // The reading is complete and what follows is no
                    // syllable: another entry, or something else, on the
                    // same line.
                    syllables_.resize(first);
                    WordsFault fault = Fault(WordsFault::ExtraField);
                    fault.item = fields[k];
                    refuse("'" + Escaped(fields[k]) + "' after the reading of '" + Escaped(fields[0]) +
                               "' (one word a line)",
                           fault);
                }
                if (spelled && before > 0 && before < 32)
                    form.spaces |= 1u << before;
            }
            // Fields that are no syllables of the word's characters: as
            // many fields as characters were meant.
            if (!spelled || syllables_.size() - first != characters) {
                syllables_.resize(first);
                WordsFault fault = Fault(WordsFault::CountMismatch);
                fault.characters = characters;
                fault.syllables = fields.size() - 1;
                refuse("'" + Escaped(fields[0]) + "' has " + Count(characters, "character") + " but " +
                           Count(fields.size() - 1, "syllable"),
                       fault);
            }
        }
        if (form.capitals || form.spaces || form.hyphens)
            forms_[static_cast<std::uint32_t>(first)] = form;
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
        // One bit per first character: for U+4E2D, 20013 >> 6 is element 312 and 20013 & 63 is bit
        // 45.
        firsts_[word[0] >> 6] |= std::uint64_t{1} << (word[0] & 63);
        longest_ = std::max<std::size_t>(longest_, e.length);
    }
}

void UserWords::AddFile(const std::string& path)
{
    // Any file that can be read, as sort reads its files: a pipe or a
    // process substitution too (a FIFO is waited on until written).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Unreadable(path, errno);
    struct stat st {};
    const int statError = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (statError) {
        ::close(fd);
        throw Unreadable(path, statError);
    }
    // Read to its bounds and no further (a line of /dev/zero, an endless
    // pipe): the longest line, the largest file.
    std::string text;
    char buffer[65536];
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lines = text.size();
        const std::size_t room = std::min(sizeof buffer, WordsFault::kMaxFileBytes + 1 - text.size());
        if (room == 0)
            break;
        const ssize_t n = ::read(fd, buffer, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw Unreadable(path, err);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t i = lines; i < text.size(); ++i)
            if (text[i] == '\n' || text[i] == '\r')
                lineStart = i + 1;
        if (text.size() - lineStart > WordsFault::kMaxLineBytes + 1)
            break; // Parse names the line
    }
    ::close(fd);
    Add(text, path);
}

UserWords::Match UserWords::Search(const char32_t* text, std::size_t n) const
{
    n = std::min(n, longest_);
    // The text in simplified form: on the stack for the words people write.
    char32_t small[64];
    std::u32string large;
    char32_t* simplified = small;
    if (n > std::size(small)) {
        large.resize(n);
        simplified = large.data();
    }
    for (std::size_t i = 0; i < n; ++i)
        simplified[i] = Simplified(text[i]);
    for (std::size_t length = n; length > 0; --length) {
        const auto it = index_.find(std::u32string_view(simplified, length));
        if (it != index_.end())
            return {length, syllables_.data() + it->second};
    }
    return {};
}

std::string UserWords::UserFilePath()
{
    // Only absolute paths count: an unset, empty or relative value falls through to HOME, and if
    // that fails too the result is empty.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/lumetra/words.txt";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/lumetra/words.txt";
    return {};
}

} // namespace lumetra::reading
