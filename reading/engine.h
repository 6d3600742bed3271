#pragma once

// The reading engine's face for the programs that use it (the tool, the
// window): what it reads from, where that lies, how it fails, and the
// options that change readings. Nothing here shows how the table is laid
// out.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetra::reading {

class ReadingTable;
class UserWords;

// Options that change which readings are chosen (how they are written is
// the writers' concern).
struct ReadOptions {
    // The tone changes of 一 and 不 (reading/sandhi.h).
    bool sandhi = false;
    // Each run of characters is a personal name: its surname (a compound
    // one when the dictionary lists it as a name) reads as it does after
    // 姓, the given name character by character.
    bool names = false;
    // Divides the words into written words, as pinyin is written by word
    // (reading/orthography.h): ReadLine::spelling.
    bool byWord = false;
    // Finds the personal names in running text (reading/names.h); off only
    // where the rules are fitted on what the chooser reads (tools/train).
    bool findNames = true;
};

// What is wrong with a words file, for messages in any language.
struct WordsFault {
    enum Kind {
        Unreadable,      // the file cannot be read: `error` is errno
        InvalidUtf8,     // the line is not UTF-8
        NotACharacter,   // `item` (in `word`) is no character the table reads
        NoReading,       // `word` has no syllables
        CountMismatch,   // `word` has `characters` characters but `syllables` syllables
        UnknownSyllable, // `item` is no syllable
        ExtraField,      // `item` follows the complete reading of `word`: one word a line
        LineTooLong,     // the line is longer than kMaxLineBytes
        FileTooLarge,    // the file is larger than kMaxFileBytes (`line`: where it was)
    } kind = Unreadable;
    // The bounds of a words file (README "The user's words").
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr std::size_t kMaxFileBytes = 16 << 20;
    std::string file;
    std::size_t line = 0; // 1-based; 0 for a file that cannot be read
    std::string word, item;
    std::size_t characters = 0, syllables = 0;
    int error = 0;
};

// What the engine could not open. Its message names the file and why.
class EngineError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable, // a table or words file that cannot be read, or a table that is damaged
        Malformed,  // a words file read but wrong ("FILE:LINE: what is wrong")
    };
    EngineError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
    // For a words file: what is wrong and where, for messages in any
    // language (reading/userwords.h).
    std::optional<WordsFault> words;
};

// The reading table that goes with the running program:
// share/lumetra/readings.dat beside the folder that holds it (the build
// tree or the installed tree) where that name exists, even as a broken
// link, else the installed one. The program is found
// by `selfLink` (a link to it, as /proc gives) or, without that, by the
// name it was started with.
std::string DefaultTablePath(const char* selfLink = "/proc/self/exe");

// Reads and checks the table at `path` (empty: DefaultTablePath()); with
// `shared`, mapped rather than copied (ReadingTable::Open). Throws
// EngineError (Unreadable).
std::shared_ptr<const ReadingTable> OpenTable(const std::string& path, bool shared = false);

// A table that reads each character alone with a window rule's one
// reading: given the rule's output for each UTF-16 code unit, the units
// whose output is a reading in tone marks and a space read as that reading.
std::shared_ptr<const ReadingTable> TableOfRule(const std::function<std::u16string_view(char16_t)>& rule);

// The per-user words file: $XDG_CONFIG_HOME/lumetra/words.txt, or
// ~/.config/lumetra/words.txt (empty when neither can be named).
std::string UserWordsPath();

// The user's words for `table`: the per-user file (UserWords::UserFilePath())
// when `userFile` and it exists, then the files given, each entry replacing
// an earlier one of the same word; null when there is no file. Throws
// EngineError: a file that cannot be read, a malformed line.
std::shared_ptr<const UserWords> LoadUserWords(const std::shared_ptr<const ReadingTable>& table,
                                               const std::vector<std::string>& files, bool userFile);

} // namespace lumetra::reading
