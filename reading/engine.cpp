#include "reading/engine.h"

#include "base/programpath.h"
#include "reading/readingtable.h"
#include "reading/userwords.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::reading {

std::string DefaultTablePath(const char* selfLink)
{
    if (const std::string folder = ProgramFolder(selfLink); !folder.empty()) {
        // A name there is the table the program means, even a link that
        // leads nowhere: opening it then says why ("Too many levels of
        // symbolic links"), rather than another path being reported missing.
        const std::string beside = folder + "../share/lumetra/readings.dat";
        struct stat st {};
        if (::lstat(beside.c_str(), &st) == 0)
            return beside;
    }
    return LUMETRA_INSTALLED_TABLE;
}

std::shared_ptr<const ReadingTable> OpenTable(const std::string& path, bool shared)
{
    try {
        return ReadingTable::Open(path.empty() ? DefaultTablePath() : path, shared);
    } catch (const std::runtime_error& e) {
        throw EngineError(EngineError::Kind::Unreadable, e.what());
    }
}

std::shared_ptr<const ReadingTable> TableOfRule(const std::function<std::u16string_view(char16_t)>& rule)
{
    return ReadingTable::FromRule(rule);
}

std::string UserWordsPath()
{
    return UserWords::UserFilePath();
}

std::shared_ptr<const UserWords> LoadUserWords(const std::shared_ptr<const ReadingTable>& table,
                                               const std::vector<std::string>& files, bool userFile)
{
    // The per-user file first: a later entry wins, and what the user names
    // on the command line is the later word.
    std::vector<std::string> all;
    if (userFile) {
        const std::string own = UserWords::UserFilePath();
        struct stat st {};
        if (!own.empty() && ::stat(own.c_str(), &st) == 0)
            all.push_back(own);
    }
    all.insert(all.end(), files.begin(), files.end());
    if (all.empty())
        return nullptr;
    auto words = std::make_shared<UserWords>(table);
    for (const std::string& file : all) {
        try {
            words->AddFile(file);
        } catch (const UserWordsError& e) {
            EngineError error(e.unreadable ? EngineError::Kind::Unreadable : EngineError::Kind::Malformed, e.what());
            error.words = e.fault;
            throw error;
        }
    }
    return words;
}

} // namespace lumetra::reading
