#include "reading/readingtable.h"

#include "base/systemerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::reading {

static_assert(sizeof(ReadingTable::Character) == 16 && sizeof(ReadingTable::Node) == 12 &&
              sizeof(ReadingTable::Edge) == 8 && sizeof(ReadingTable::Rule) == 16 &&
              sizeof(ReadingTable::PairSlot) == 24);

namespace {

constexpr char kMagic[8] = {'L', 'M', 'R', 'E', 'A', 'D', '1', '\0'};
constexpr std::uint32_t kVersion = 5;
constexpr std::size_t kHeaderSize = 64;

struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t syllableCount, syllableBytes, denseCount, extraCount, nodeCount, childCount, readingCount, ruleBits,
        unknownCost, maxWordLength, denseFirst, pairBits;
};

[[noreturn]] void Bad(const std::string& path, const std::string& why)
{
    throw std::runtime_error("cannot load the reading table '" + path + "': " + why);
}

} // namespace

ReadingTable::~ReadingTable()
{
    if (map_)
        ::munmap(map_, mapSize_);
}

std::shared_ptr<const ReadingTable> ReadingTable::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Bad(path, SystemError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Bad(path, "not a regular file");
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = size >= kHeaderSize ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    const int mapError = errno;
    ::close(fd);
    if (size < kHeaderSize)
        Bad(path, "truncated");
    if (map == MAP_FAILED)
        Bad(path, SystemError(mapError));
    std::shared_ptr<ReadingTable> t(new ReadingTable);
    t->map_ = map;
    t->mapSize_ = size;

    Header h;
    std::memcpy(&h, map, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion)
        Bad(path, "not a reading table of this version");
    const auto* base = static_cast<const unsigned char*>(map);
    std::size_t at = kHeaderSize;
    auto take = [&](std::size_t bytes) -> const unsigned char* {
        if (bytes > size - at)
            Bad(path, "truncated");
        const unsigned char* p = base + at;
        at += (bytes + 7) / 8 * 8;
        at = std::min(at, size);
        return p;
    };
    // Sections: syllable offsets and their text, dense characters, extra
    // characters, nodes, children, word readings, rules; each 8-aligned.
    const std::size_t offsetsBytes = (std::size_t{h.syllableCount} + 1) * 4;
    const unsigned char* syllables = take(offsetsBytes + h.syllableBytes);
    t->syllableOffsets_ = {reinterpret_cast<const std::uint32_t*>(syllables), std::size_t{h.syllableCount} + 1};
    t->syllableText_ = {reinterpret_cast<const char*>(syllables + offsetsBytes), h.syllableBytes};
    t->denseFirst_ = h.denseFirst;
    t->dense_ = {reinterpret_cast<const Character*>(take(h.denseCount * sizeof(Character))), h.denseCount};
    t->extra_ = {reinterpret_cast<const Extra*>(take(h.extraCount * sizeof(Extra))), h.extraCount};
    t->nodes_ = {reinterpret_cast<const Node*>(take(h.nodeCount * sizeof(Node))), h.nodeCount};
    t->children_ = {reinterpret_cast<const Edge*>(take(h.childCount * sizeof(Edge))), h.childCount};
    t->readings_ = {reinterpret_cast<const std::uint16_t*>(take(h.readingCount * 2)), h.readingCount};
    if (h.pairBits > 30 || h.ruleBits > 30)
        Bad(path, "damaged");
    t->rules_ = {reinterpret_cast<const Rule*>(take((std::size_t{1} << h.ruleBits) * sizeof(Rule))),
                 std::size_t{1} << h.ruleBits};
    t->ruleMask_ = (1u << h.ruleBits) - 1;
    t->ruleShift_ = 32 - static_cast<int>(h.ruleBits);
    t->pairs_ = {reinterpret_cast<const PairSlot*>(take((std::size_t{1} << h.pairBits) * sizeof(PairSlot))),
                 std::size_t{1} << h.pairBits};
    t->pairMask_ = (1u << h.pairBits) - 1;
    t->pairFilter_ = {reinterpret_cast<const std::uint64_t*>(take(kPairFilterWords * 8)), kPairFilterWords};
    t->pairShift_ = 32 - static_cast<int>(h.pairBits);
    t->unknownCost_ = static_cast<std::uint16_t>(std::min<std::uint32_t>(h.unknownCost, kNotAWord - 1));
    t->maxWordLength_ = h.maxWordLength;

    // What every lookup starts from is checked here; indices reached from
    // there (nodes, children, readings, rules' syllables) are checked where
    // they are used, so that loading touches little of the table.
    const std::size_t syllableCount = h.syllableCount;
    bool ok = h.nodeCount > 0 && h.maxWordLength >= 1 && h.readingCount >= h.maxWordLength &&
              t->syllableOffsets_[syllableCount] == h.syllableBytes;
    for (std::size_t i = 0; ok && i < syllableCount; ++i)
        ok = t->syllableOffsets_[i] <= t->syllableOffsets_[i + 1];
    auto goodCharacter = [&](const Character& c) {
        return c.childStart <= h.childCount && c.childCount <= h.childCount - c.childStart &&
               (c.syllable < syllableCount || c.syllable == kNoSyllable);
    };
    for (const Character& c : t->dense_)
        ok = ok && goodCharacter(c);
    for (std::size_t i = 0; ok && i < t->extra_.size(); ++i)
        ok = goodCharacter(t->extra_[i].entry) && (i == 0 || t->extra_[i - 1].codePoint < t->extra_[i].codePoint);
    if (!ok)
        Bad(path, "damaged");
    for (const Extra& e : t->extra_)
        if (e.codePoint < 0x110000)
            t->extraBlocks_[e.codePoint >> 8] = true;
    return t;
}

std::shared_ptr<const ReadingTable>
ReadingTable::FromCharacters(const std::vector<std::pair<char32_t, std::string>>& readings)
{
    std::shared_ptr<ReadingTable> t(new ReadingTable);
    std::vector<std::string> names;
    for (const auto& [c, name] : readings)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    char32_t first = 0, last = 0;
    for (const auto& [c, name] : readings) {
        first = first == 0 ? c : std::min(first, c);
        last = std::max(last, c);
    }
    // One owned block laid out as the sections of a file.
    std::string text;
    std::vector<std::uint32_t> offsets{0};
    for (const std::string& n : names) {
        text += n;
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
    }
    const std::size_t denseCount = readings.empty() ? 0 : last - first + 1;
    const std::size_t words = (offsets.size() * 4 + text.size() + 7) / 8 + (denseCount * sizeof(Character) + 7) / 8 +
                              (sizeof(Node) + 7) / 8 + 1;
    t->owned_.assign(words, 0);
    auto* p = reinterpret_cast<unsigned char*>(t->owned_.data());
    std::memcpy(p, offsets.data(), offsets.size() * 4);
    std::memcpy(p + offsets.size() * 4, text.data(), text.size());
    t->syllableOffsets_ = {reinterpret_cast<const std::uint32_t*>(p), offsets.size()};
    t->syllableText_ = {reinterpret_cast<const char*>(p + offsets.size() * 4), text.size()};
    p += (offsets.size() * 4 + text.size() + 7) / 8 * 8;
    auto* dense = reinterpret_cast<Character*>(p);
    for (std::size_t i = 0; i < denseCount; ++i)
        dense[i] = Character{0, 0, 0, 0, 0, kNoSyllable};
    for (const auto& [c, name] : readings) {
        Character& e = dense[c - first];
        if (e.syllable == kNoSyllable) // the first reading listed wins
            e.syllable = static_cast<std::uint16_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin());
    }
    t->denseFirst_ = first;
    t->dense_ = {dense, denseCount};
    p += (denseCount * sizeof(Character) + 7) / 8 * 8;
    auto* node = reinterpret_cast<Node*>(p); // node 0: every character is a word of its own
    *node = Node{0, 0, 0, 0};
    t->nodes_ = {node, 1};
    t->ownedPairs_.resize(1);
    t->pairs_ = t->ownedPairs_;
    t->ownedPairFilter_.assign(kPairFilterWords, 0);
    t->pairFilter_ = t->ownedPairFilter_;
    t->ownedRules_.resize(1);
    t->rules_ = t->ownedRules_;
    return t;
}

const ReadingTable::Character* ReadingTable::FindExtra(char32_t c) const
{
    const auto it =
        std::lower_bound(extra_.begin(), extra_.end(), c, [](const Extra& e, char32_t cp) { return e.codePoint < cp; });
    if (it == extra_.end() || it->codePoint != c || it->entry.syllable == kNoSyllable)
        return nullptr;
    return &it->entry;
}

std::uint16_t ReadingTable::FindSyllable(std::string_view name) const
{
    for (std::size_t i = 0; i < SyllableCount(); ++i)
        if (SyllableName(i) == name)
            return static_cast<std::uint16_t>(i);
    return kNoSyllable;
}

} // namespace lumetra::reading
