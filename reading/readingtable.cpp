#include "reading/readingtable.h"

#include "base/systemerror.h"
#include "reading/syllable.h"
#include "reading/tablebytes.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::reading {

namespace {

// Throws in every case, so the code after a failed check may use the checked value without an else
// branch.
[[noreturn]] void Bad(const std::string& path, const std::string& why)
{
    throw std::runtime_error("cannot load the reading table '" + path + "': " + why);
}

// Closes the descriptor on every way out of Open, the throws of Bad and Load among them.
struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

// A table's header against the size of what holds it: checked before the
// rest is read, so that a file that is no table costs one read.
void CheckHeader(const format::Header& h, std::uint64_t size, const std::string& path)
{
    using namespace format;
    if (std::memcmp(h.magic, kMagic, sizeof h.magic) != 0)
        Bad(path, "not a reading table");
    // (A table of the other byte order is turned when it is read whole.)
    const bool turned = h.byteOrder == Swapped(kByteOrder);
    // In a table of the other byte order the header's own numbers are turned too, so size and
    // version are turned before they are compared.
    const std::uint64_t fileSize = turned ? Turned(h.fileSize) : h.fileSize;
    if ((turned ? Turned(h.version) : h.version) != kVersion || (h.byteOrder != kByteOrder && !turned))
        Bad(path, "not a reading table of this version (" + std::to_string(kVersion) + ")");
    // The size must match exactly. With a header that says 1200, a file of 1000 bytes is truncated
    // and one of 1300 is damaged.
    if (fileSize != size)
        Bad(path, fileSize > size ? "truncated" : "damaged (longer than its header says)");
}

} // namespace

// Maps the file when `shared` is set and its byte order is the machine's; otherwise reads a copy.
// A table of the other byte order is copied even when `shared` is set, since its numbers are
// turned in place and the mapping is read-only.
std::shared_ptr<const ReadingTable> ReadingTable::Open(const std::string& path, bool shared)
{
    // Not blocking: a FIFO in the table's place is refused, never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        Bad(path, SystemError(errno));
    // Made only after the test of fd, so that it never closes -1.
    Closer closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        Bad(path, SystemError(errno));
    // Opening a directory for reading succeeds, so the error is named here rather than left to a
    // later read.
    if (S_ISDIR(st.st_mode))
        Bad(path, SystemError(EISDIR));
    if (!S_ISREG(st.st_mode))
        Bad(path, "not a regular file");
    if (st.st_size < static_cast<off_t>(sizeof(format::Header)))
        Bad(path, "truncated");
    format::Header header;
    for (;;) {
        // Read at offset 0 without moving the file position. A signal that interrupts the read
        // starts it again; fewer bytes than a header count as truncation.
        const ssize_t n = ::pread(fd, &header, sizeof header, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Bad(path, SystemError(errno));
        if (static_cast<std::size_t>(n) < sizeof header)
            Bad(path, "truncated");
        break;
    }
    CheckHeader(header, static_cast<std::uint64_t>(st.st_size), path);
    if (static_cast<std::uint64_t>(st.st_size) > std::uint64_t{1} << 32)
        Bad(path, "too large to be a reading table");
    const auto size = static_cast<std::size_t>(st.st_size);
    if (shared && header.byteOrder == format::kByteOrder) {
        // Mapped, its pages the page cache's: one copy for every process.
        void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (m == MAP_FAILED)
            Bad(path, SystemError(errno));
        // Owns the mapping from here on, so a throw from Load unmaps it. The mapping does not need
        // the descriptor, which closes when Open returns.
        std::shared_ptr<void> mapping(m, [size](void* p) { ::munmap(p, size); });
        std::shared_ptr<ReadingTable> t = Load(static_cast<const unsigned char*>(m), size, path);
        t->mapping_ = std::move(mapping);
        return t;
    }
    // Read into memory of its own, in huge pages where the system gives
    // them (see BigBuffer): fewer TLB misses as the reader jumps about the
    // table, and a file rewritten or cut while a run reads it cannot reach
    // the copy.
    BigBuffer copy(size);
    auto* const start = reinterpret_cast<unsigned char*>(copy.get());
    // One read may give fewer bytes than asked for, so the loop goes on from where the last one
    // stopped.
    for (std::size_t have = 0; have < size;) {
        const ssize_t n = ::pread(fd, start + have, size - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Bad(path, SystemError(errno));
        // The file became shorter after fstat. Without this test the loop would never end, as
        // `have` would no longer grow.
        if (n == 0)
            Bad(path, "truncated while it was read");
        have += static_cast<std::size_t>(n);
    }
    // Works on the bytes in place, so it comes before Seal and before Load, whose checksum and
    // views are over the bytes in machine order.
    if (const char* why = ToMachineOrder(start, size))
        Bad(path, why);
    copy.Seal();
    std::shared_ptr<ReadingTable> t = Load(start, size, path);
    // The views Load set point at `start`, so the table has to take over this very buffer, not
    // another copy of it.
    t->copy_ = std::move(copy);
    return t;
}

// Makes a table from a copy of `bytes`, which the caller may drop afterwards. `name` stands where
// a path would in messages.
std::shared_ptr<const ReadingTable> ReadingTable::FromBytes(std::string_view bytes, const std::string& name)
{
    // Allocated as 64-bit words because Load reads records in place and some sections need 8-byte
    // alignment. The size is rounded up: 20 bytes take 3 words.
    std::unique_ptr<std::uint64_t[]> data(new std::uint64_t[(bytes.size() + 7) / 8]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    if (const char* why = ToMachineOrder(reinterpret_cast<unsigned char*>(data.get()), bytes.size()))
        Bad(name, why);
    std::shared_ptr<ReadingTable> t = Load(reinterpret_cast<const unsigned char*>(data.get()), bytes.size(), name);
    t->data_ = std::move(data);
    return t;
}

// Checks the whole table and sets its views into `base`, which must be aligned to 8 bytes and in
// machine order. The result does not own the bytes: the caller has to attach them before it lets
// the table go. The checks run in an order in which each one may index by what earlier ones have
// bounded.
std::shared_ptr<ReadingTable> ReadingTable::Load(const unsigned char* base, std::size_t size, const std::string& path)
{
    using namespace format;
    Header h;
    if (size < sizeof h)
        Bad(path, "truncated");
    std::memcpy(&h, base, sizeof h);
    CheckHeader(h, size, path);
    std::uint64_t check = h.checksum;
    // The checksum cannot cover its own value, so it is computed over a header with that field set
    // to zero.
    h.checksum = 0;
    if (Checksum(h, base, size) != check)
        Bad(path, "damaged (checksum)");

    // From here on the bytes are as the generator wrote them; still, every
    // count, offset and index is checked before it is used, in 64 bits.
    auto damaged = [&](const char* what) { Bad(path, std::string("damaged (") + what + ")"); };
    if (h.sectionCount != kSectionCount || sizeof h + std::uint64_t{kSectionCount} * sizeof(SectionEntry) > size)
        damaged("sections");
    SectionEntry sections[kSectionCount];
    std::memcpy(sections, base + sizeof h, sizeof sections);
    std::uint64_t end = sizeof h + sizeof sections;
    auto section = [&](Section s, std::size_t recordSize, std::size_t align) -> std::pair<const void*, std::size_t> {
        const SectionEntry& e = sections[s];
        // Sections may have gaps between them but may not overlap or run backwards. The offset is
        // tested before it is subtracted from the size, and the count is compared with a quotient
        // so that no product can overflow: with 1000 bytes, offset 200 and records of 16, at most
        // 50 records pass.
        if (e.offset < end || e.offset % align != 0 || e.offset > size || e.count > (size - e.offset) / recordSize)
            damaged("sections");
        end = e.offset + e.count * recordSize;
        return {base + e.offset, static_cast<std::size_t>(e.count)};
    };
    std::shared_ptr<ReadingTable> t(new ReadingTable);
    t->name_ = path;
    // Each call moves `end` forward, so these calls must stay in the order in which the sections
    // lie in the table.
    auto [offsets, offsetCount] = section(kSyllableOffsets, 4, 4);
    auto [text, textSize] = section(kSyllableText, 1, 1);
    auto [dense, denseCount] = section(kDense, sizeof(Character), 4);
    auto [extra, extraCount] = section(kExtra, sizeof(Extra), 4);
    auto [cells, cellCount] = section(kCells, sizeof(Cell), 8);
    auto [readings, readingCount] = section(kWordReadings, 2, 2);
    auto [infos, infoCount] = section(kCharInfo, sizeof(CharInfo), 4);
    auto [charReadings, charReadingCount] = section(kCharReadings, 2, 2);
    auto [rules, ruleCount] = section(kRules, sizeof(Rule), 4);
    auto [ruleFilter, ruleFilterCount] = section(kRuleFilter, 8, 8);
    auto [simplifiedOf, simplifiedOfCount] = section(kSimplifiedOf, 4, 4);
    auto [forms, formCount] = section(kWordForms, sizeof(format::WordForm), 4);
    auto [readingFlags, readingFlagCount] = section(kCharReadingFlags, 1, 1);
    auto [models, modelCount] = section(kModelHeads, sizeof(ModelHead), 4);
    auto [weights, weightCount] = section(kModelWeights, sizeof(ModelWeight), 8);
    auto [alternatives, alternativeCount] = section(kWordAlternatives, 2, 2);
    t->syllableOffsets_ = {static_cast<const std::uint32_t*>(offsets), offsetCount};
    t->syllableText_ = {static_cast<const char*>(text), textSize};
    t->dense_ = {static_cast<const Character*>(dense), denseCount};
    t->extra_ = {static_cast<const Extra*>(extra), extraCount};
    t->cells_ = {static_cast<const Cell*>(cells), cellCount};
    t->readings_ = {static_cast<const std::uint16_t*>(readings), readingCount};
    t->infos_ = {static_cast<const CharInfo*>(infos), infoCount};
    t->charReadings_ = {static_cast<const std::uint16_t*>(charReadings), charReadingCount};
    t->rules_ = {static_cast<const Rule*>(rules), ruleCount};
    t->ruleFilter_ = {static_cast<const std::uint64_t*>(ruleFilter), ruleFilterCount};
    t->simplifiedOf_ = {static_cast<const std::uint32_t*>(simplifiedOf), simplifiedOfCount};
    t->forms_ = {static_cast<const format::WordForm*>(forms), formCount};
    t->readingFlags_ = {static_cast<const std::uint8_t*>(readingFlags), readingFlagCount};
    t->models_ = {static_cast<const ModelHead*>(models), modelCount};
    t->weights_ = {static_cast<const ModelWeight*>(weights), weightCount};
    t->alternatives_ = {static_cast<const std::uint16_t*>(alternatives), alternativeCount};
    t->bytes_ = {base, size};

    // Header numbers.
    if (offsetCount < 1 || offsetCount - 1 >= kNoSyllable)
        damaged("syllables");
    const std::size_t syllables = offsetCount - 1;
    t->syllableCount_ = syllables;
    // The first test guards the subtraction in the second, which would wrap for a start beyond the
    // last code point.
    if (h.denseFirst >= 0x110000 || denseCount > 0x110000 - h.denseFirst)
        damaged("dense range");
    t->denseFirst_ = h.denseFirst;
    if (h.unknownCost >= kNotAWord)
        damaged("unknown cost");
    t->unknownCost_ = static_cast<std::uint16_t>(h.unknownCost);
    if (h.givenOneCost > kNotAName || h.givenTwoCost > kNotAName)
        damaged("name costs");
    t->givenOneCost_ = h.givenOneCost;
    t->givenTwoCost_ = h.givenTwoCost;
    // No word is longer than the list of word readings, which keeps the subtraction for startBound
    // below from wrapping.
    if (h.maxWordLength < 1 || h.maxWordLength > 256 || h.maxWordLength > readingCount)
        damaged("longest word");
    t->maxWordLength_ = h.maxWordLength;
    // The rules fill a hash table of exactly a power of two slots. With 10 bits there are 1024
    // slots, the mask is 1023 and the shift 22, which leaves the top ten bits of a 32-bit hash.
    // The bounds on ruleBits keep these shifts defined.
    if (h.ruleBits < 1 || h.ruleBits > 30 || ruleCount != std::size_t{1} << h.ruleBits)
        damaged("rules");
    t->ruleMask_ = (1u << h.ruleBits) - 1;
    t->ruleShift_ = 32 - static_cast<int>(h.ruleBits);
    // Any base plus any code lies within the cells.
    if (h.codeCount < 1 || h.codeCount > 0x10000 || h.codeCount > cellCount)
        damaged("cells");
    // With 1000 cells and 300 codes the last base is 700, and 700 plus the highest code, 299, is
    // cell 999.
    const std::uint64_t lastBase = cellCount - h.codeCount;
    if (ruleFilterCount != std::size_t{1} << kRuleFilterWordBits)
        damaged("rule filter");
    // Entry 0 stands for no information of its own, but CharacterReadings still forms a reference
    // to it, so it must exist.
    if (infoCount < 1)
        damaged("character readings");

    // Syllables: names of printable ASCII, in order.
    for (std::size_t i = 0; i < syllables; ++i)
        if (t->syllableOffsets_[i] > t->syllableOffsets_[i + 1])
            damaged("syllables");
    if (t->syllableOffsets_[0] != 0 || t->syllableOffsets_[syllables] != textSize)
        damaged("syllables");
    for (const char c : t->syllableText_)
        if (c <= ' ' || c > '~')
            damaged("syllables");

    // Every index, where it points. Each loop only gathers, without
    // branches, whether a record is out of range (or the largest value);
    // the verdict comes after it.
    auto badSyllable = [&](std::uint16_t s) { return s >= syllables; };
    // kNoSyllable is allowed: such an entry is there but has no reading. The kHasModel bit is
    // taken out before the rule kinds are tested; modelMarks checks it later, once the models are
    // known.
    auto badCharacter = [&](const Character& c) {
        return (c.stateBase > lastBase) | (c.code >= h.codeCount) | (c.info >= infoCount) | (c.wordClass >= 16) |
               ((c.script & ~(kScriptMask | kNameStart | kGivenName)) != 0) | ((c.script & kScriptMask) == kScriptMask) | (badSyllable(c.syllable) & (c.syllable != kNoSyllable)) |
               ((c.ruleKinds & ~kHasModel) >> kRuleKindCount != 0);
    };
    bool bad = false;
    for (const Character& c : t->dense_)
        bad |= badCharacter(c);
    if (bad)
        damaged("characters");
    for (std::size_t i = 0; i < extraCount; ++i) {
        const Extra& e = t->extra_[i];
        // Code points must rise strictly, as FindExtra searches them by halves. The upper bound
        // also keeps the block index on the next line at 0x10FF or below.
        if (badCharacter(e.entry) || e.codePoint >= 0x110000 || (i > 0 && t->extra_[i - 1].codePoint >= e.codePoint))
            damaged("characters");
        t->extraBlocks_[e.codePoint >> 8] = true;
    }
    // A cell of three characters or more is read by where its syllables
    // start, a shorter one by its syllables.
    // (Over the cells' 32-bit words as the fields lie in them, each cell's
    // fields compared with their bounds in signed 32-bit lanes: loops the
    // compiler takes four cells at a time with the baseline's SSE2, for the
    // largest part of the table's checks at start.)
    static_assert(sizeof(Cell) == 16 && kCellBaseBits == 24 && kCellLongShift == 62 && kCellSyllableBits == 11);
    // The cell's last 64-bit field is read as two 32-bit words, so which of words 2 and 3 holds
    // its low half depends on the byte order.
    constexpr std::size_t kLow = std::endian::native == std::endian::little ? 2 : 3, kHigh = 5 - kLow;
    // The comparison is signed, so a larger limit is cut to the largest signed value. This loses
    // nothing: the values compared are masked to 24 bits or fewer.
    auto bound = [](std::uint64_t most) { return static_cast<std::int32_t>(std::min<std::uint64_t>(most, 0x7FFFFFFF)); };
    // The largest base; where the syllables of a longer word may start; a
    // syllable (-1: none may be).
    const std::int32_t baseBound = bound(lastBase);
    if (h.maxWordLength > readingCount)
        damaged("cells");
    // Leaves room for the longest word after any start. With 5000 readings and words of up to 8
    // characters, the last start is 4992, whose readings end at 4999.
    const std::int32_t startBound = bound(readingCount - h.maxWordLength);
    const std::int32_t syllableBound = static_cast<std::int32_t>(bound(syllables)) - 1;
    std::uint32_t over = 0;
    const auto* const word = reinterpret_cast<const std::uint32_t*>(t->cells_.data());
    for (std::size_t i = 0; i < t->cells_.size(); ++i) {
        const std::uint32_t check = word[4 * i], base = word[4 * i + 1], low = word[4 * i + kLow],
                            high = word[4 * i + kHigh];
        // All ones for a cell in use and zero for an empty one, so that what lies in empty cells
        // is not judged.
        const std::uint32_t used = 0u - static_cast<std::uint32_t>(check != kEmptyCell);
        const std::uint32_t longer = (0u - (high >> (kCellLongShift - 32) & 1u)) & used, shorter = used & ~longer;
        const auto above = [](std::uint32_t value, std::int32_t most) {
            return 0u - static_cast<std::uint32_t>(static_cast<std::int32_t>(value) > most);
        };
        over |= above(base & 0xFFFFFFu, baseBound) & used;
        over |= above(low & 0x3FFFFFu, startBound) & longer;
        // The two syllables of a shorter word lie side by side, 11 bits each: 10249 is 5 * 2048 +
        // 9, which gives syllables 5 and 9.
        over |= (above(low >> 11 & 0x7FFu, syllableBound) | above(low & 0x7FFu, syllableBound)) & shorter;
    }
    bad = over != 0;
    if (bad)
        damaged("cells");
    std::uint16_t largest = 0;
    for (const std::uint16_t s : t->readings_)
        largest = std::max(largest, s);
    // If the largest id is in range, all are. An empty list is left out because its largest would
    // be 0, which is out of range in a table without syllables.
    if (readingCount != 0 && badSyllable(largest))
        damaged("word readings");
    // The flags run parallel to the readings: CharacterReadings takes the same stretch of both.
    if (readingFlagCount != charReadingCount)
        damaged("character readings");
    // The model number counts from 1, with 0 for none, so modelCount itself is valid. The start
    // and count are added in 64 bits so that the sum cannot wrap.
    for (const CharInfo& info : t->infos_)
        bad |= (std::uint64_t{info.readingStart} + info.readingCount > charReadingCount) |
               (info.commonCount > info.readingCount) | (info.model > modelCount) |
               (badSyllable(info.surname) & (info.surname != kNoSyllable));
    largest = 0;
    for (const std::uint16_t s : t->charReadings_)
        largest = std::max(largest, s);
    if (bad || (charReadingCount != 0 && badSyllable(largest)))
        damaged("character readings");
    // A character's rule gives a syllable, a word's where its reading
    // starts among the alternatives.
    for (const Rule& r : t->rules_) {
        const bool word = (r.key & 0xFFFFFF) >= kWordKeyBase;
        // A rule with key 0 is an empty slot and is not judged. The key's top 8 bits are the
        // rule's kind, its low 24 the character or word. A word's rule must leave room for the
        // longest word after its start.
        bad |= (r.key != 0) & ((word ? std::uint64_t{r.syllable} + h.maxWordLength > alternativeCount
                                     : badSyllable(r.syllable)) |
                               ((r.key >> 24) >= kRuleKindCount));
    }
    if (bad)
        damaged("rules");
    largest = 0;
    for (const std::uint16_t s : t->alternatives_)
        largest = std::max(largest, s);
    if (alternativeCount != 0 && badSyllable(largest))
        damaged("word alternatives");
    if (simplifiedOfCount % 2 != 0)
        damaged("script pairs");
    // A flat list of pairs, the entries at even places rising strictly.
    for (std::size_t i = 0; i < simplifiedOfCount; i += 2)
        bad |= (t->simplifiedOf_[i] >= 0x110000) | (t->simplifiedOf_[i + 1] >= 0x110000) |
               (i > 0 && t->simplifiedOf_[i - 2] >= t->simplifiedOf_[i]);
    if (bad)
        damaged("script pairs");
    for (std::size_t i = 0; i < formCount; ++i) {
        const format::WordForm& f = t->forms_[i];
        const bool word = f.key >= kWordKeyBase;
        // A key is either a code point or a word's node above kWordKeyBase. Node 0 is refused too,
        // since taking 1 from it wraps to a huge number.
        bad |= (word ? f.key - kWordKeyBase - 1 >= (std::uint64_t{1} << kCellNodeBits) - 1 : f.key >= 0x110000) |
               (f.flags > (kSurnameFlag | kVerbFlag)) | (i > 0 && t->forms_[i - 1].key >= f.key);
    }
    if (bad)
        damaged("word forms");
    // Models: each over its own slots, with an empty one (so that a lookup
    // ends), its classes syllables; each named by its character's CharInfo,
    // and every character marked as having one has one.
    for (std::size_t m = 0; m < modelCount; ++m) {
        const ModelHead& head = t->models_[m];
        bad |= head.weightBits < 1 || head.weightBits > 24 ||
               std::uint64_t{head.weightStart} + (std::uint64_t{1} << head.weightBits) > weightCount ||
               head.classCount < 1 || head.classCount > kModelClasses ||
               (m > 0 && t->models_[m - 1].character >= head.character);
        // Thrown at once, inside the loop, because the class list and the weights below are read
        // by the numbers just checked.
        if (bad)
            damaged("models");
        for (std::size_t k = 0; k < head.classCount; ++k)
            bad |= badSyllable(head.classes[k]);
        bool empty = false;
        for (const ModelWeight& w : t->ModelWeights(head))
            empty |= w.key == kNoFeature;
        // Find and the index into infos_ rely on the character entries having been checked above.
        const Character* c = t->Find(head.character);
        bad |= !empty || !c || c->info == 0 || t->infos_[c->info].model != m + 1;
        if (bad)
            damaged("models");
    }
    // The mark and the model must agree both ways: a mark without a model is damage, and so is a
    // model without a mark.
    auto modelMarks = [&](const Character& c) {
        return ((c.ruleKinds & kHasModel) != 0) != (c.info != 0 && t->infos_[c.info].model != 0);
    };
    for (const Character& c : t->dense_)
        bad |= modelMarks(c);
    for (std::size_t i = 0; i < extraCount; ++i)
        bad |= modelMarks(t->extra_[i].entry);
    if (bad)
        damaged("models");
    return t;
}

// Finds the written form for a key, a code point or a word's key as in the table's forms. A key
// without a form gives a WordForm of defaults.
ReadingTable::WordForm ReadingTable::FormOf(std::uint32_t key) const
{
    if (forms_.empty())
        return {};
    // A hash table over the forms, built on the first call: only writing by
    // word asks.
    std::call_once(formsIndexed_, [this] {
        int bits = 4;
        // At least twice as many slots as forms, so a free slot is always left and every probe
        // ends. 100 forms get 256 slots, 8 bits, and a shift of 24.
        while ((std::size_t{1} << bits) < 2 * forms_.size())
            ++bits;
        formShift_ = 32 - bits;
        formSlots_.assign(std::size_t{1} << bits, 0);
        for (std::size_t i = 0; i < forms_.size(); ++i) {
            std::uint32_t h = (forms_[i].key * format::kHashA) >> formShift_;
            // A taken slot sends the form to the next one, round to the start after the last. The
            // lookup below must hash and step in the same way to find it.
            while (formSlots_[h])
                h = (h + 1) & static_cast<std::uint32_t>(formSlots_.size() - 1);
            // Stored plus one, so that 0 can mean a free slot.
            formSlots_[h] = static_cast<std::uint32_t>(i + 1);
        }
    });
    const auto mask = static_cast<std::uint32_t>(formSlots_.size() - 1);
    for (std::uint32_t h = (key * format::kHashA) >> formShift_; formSlots_[h]; h = (h + 1) & mask) {
        const format::WordForm& f = forms_[formSlots_[h] - 1];
        if (f.key == key)
            return {f.capitals, f.spaces, f.hyphens, f.light, (f.flags & format::kSurnameFlag) != 0,
                    (f.flags & format::kVerbFlag) != 0};
    }
    return {};
}

std::vector<std::pair<char32_t, char32_t>> ReadingTable::SimplifiedForms() const
{
    std::vector<std::pair<char32_t, char32_t>> out;
    for (std::size_t i = 0; i + 1 < simplifiedOf_.size(); i += 2)
        out.emplace_back(simplifiedOf_[i], simplifiedOf_[i + 1]);
    return out;
}

// Builds a table that reads characters one by one, without words or rules. The entries cover the
// whole range from the lowest to the highest character, so its size goes by that range and not by
// the number of readings.
std::shared_ptr<const ReadingTable>
ReadingTable::FromCharacters(const std::vector<std::pair<char32_t, std::string>>& readings)
{
    std::shared_ptr<ReadingTable> t(new ReadingTable);
    // The names, sorted, from the few distinct ones among many characters.
    std::unordered_map<std::string_view, std::uint16_t> ids;
    // The keys are views of the strings in `readings`, which must stay unchanged until the names
    // are copied into `text`.
    for (const auto& [c, name] : readings)
        ids.emplace(name, 0);
    std::vector<std::string_view> names;
    for (const auto& [name, id] : ids)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    // Ids follow the sorted names, so they do not depend on the order of the input or of the hash
    // map: ma1, hao3, ma1 gives hao3 id 0 and ma1 id 1.
    for (std::size_t i = 0; i < names.size(); ++i)
        ids[names[i]] = static_cast<std::uint16_t>(i);

    char32_t first = 0, last = 0;
    for (const auto& [c, name] : readings) {
        first = first == 0 ? c : std::min(first, c);
        last = std::max(last, c);
    }
    // One owned block: syllable offsets and names, dense characters.
    std::string text;
    std::vector<std::uint32_t> offsets{0};
    for (const std::string_view n : names) {
        text += n;
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
    }
    const std::size_t denseCount = readings.empty() ? 0 : last - first + 1;
    // Bytes rounded up to whole 64-bit words, so that the characters start aligned. Three offsets
    // and 7 bytes of text are 19 bytes, so the characters start at byte 24.
    auto words = [](std::size_t bytes) { return (bytes + 7) / 8; };
    const std::size_t total = words(offsets.size() * 4 + text.size()) + words(denseCount * sizeof(Character)) + 1;
    t->data_.reset(new std::uint64_t[total]());
    auto* p = reinterpret_cast<unsigned char*>(t->data_.get());
    std::memcpy(p, offsets.data(), offsets.size() * 4);
    std::memcpy(p + offsets.size() * 4, text.data(), text.size());
    const std::span<const std::uint32_t> syllableOffsets{reinterpret_cast<const std::uint32_t*>(p), offsets.size()};
    const std::string_view syllableText{reinterpret_cast<const char*>(p + offsets.size() * 4), text.size()};
    p += words(offsets.size() * 4 + text.size()) * 8;
    auto* dense = reinterpret_cast<Character*>(p);
    // Zeroed memory would give syllable 0 to the characters in the gaps, so each entry is first
    // marked as having no reading.
    for (std::size_t i = 0; i < denseCount; ++i)
        dense[i] = Character{0, 0, 0, 0, format::kOther, 0, 0, kNoSyllable};
    for (const auto& [c, name] : readings) {
        Character& e = dense[c - first];
        // Where a character is listed twice, its first reading stays.
        if (e.syllable == kNoSyllable)
            e.syllable = ids[name];
    }
    t->CharactersOnly(syllableOffsets, syllableText, first, {dense, denseCount});
    return t;
}

// Asks `rule` about each 16-bit code point except the surrogates, which are no characters by
// themselves. An answer counts as a reading only if it ends in a space with something before it.
std::shared_ptr<const ReadingTable>
ReadingTable::FromRule(const std::function<std::u16string_view(char16_t)>& rule)
{
    std::vector<std::pair<char32_t, std::string>> readings;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        std::u16string_view out = rule(static_cast<char16_t>(c));
        if (out.size() < 2 || out.back() != u' ')
            continue;
        out.remove_suffix(1);
        readings.emplace_back(c, SyllableFromMarked(out));
    }
    return FromCharacters(readings);
}

// Copies nothing: the offsets, text and characters must outlive the table. Load's checks are not
// run on them.
std::shared_ptr<const ReadingTable> ReadingTable::FromConstant(std::span<const std::uint32_t> syllableOffsets,
                                                               std::string_view syllableText, char32_t first,
                                                               std::span<const Character> dense)
{
    std::shared_ptr<ReadingTable> t(new ReadingTable);
    t->CharactersOnly(syllableOffsets, syllableText, first, dense);
    return t;
}

namespace {

// What a table of characters alone has of words and rules: nothing. The
// filter is zeros in memory no one writes.
const format::CharInfo kNoInfo{};
const ReadingTable::Cell kNoCell{format::kEmptyCell, 0, 0}; // base 0 plus code 0
std::uint64_t kNoRuleFilter[std::size_t{1} << format::kRuleFilterWordBits];
const format::Rule kNoRule{};

} // namespace

// Needs at least one offset, as the syllable count is the number of offsets less one. The views
// into word forms stay empty, so FormOf answers with defaults, and the single info entry makes
// CharacterReadings fall back on each character's own syllable.
void ReadingTable::CharactersOnly(std::span<const std::uint32_t> syllableOffsets, std::string_view syllableText,
                                  char32_t first, std::span<const Character> dense)
{
    syllableOffsets_ = syllableOffsets;
    syllableText_ = syllableText;
    syllableCount_ = syllableOffsets.size() - 1;
    denseFirst_ = first;
    dense_ = dense;
    infos_ = {&kNoInfo, 1};
    cells_ = {&kNoCell, 1};
    rules_ = {&kNoRule, 1};
    ruleFilter_ = kNoRuleFilter;
}

const ReadingTable::Character* ReadingTable::FindExtra(char32_t c) const
{
    const auto it = std::lower_bound(extra_.begin(), extra_.end(), c,
                                     [](const format::Extra& e, char32_t cp) { return e.codePoint < cp; });
    // An entry marked kNoSyllable is treated like a missing one, so a caller that gets an entry
    // can count on a reading.
    if (it == extra_.end() || it->codePoint != c || it->entry.syllable == kNoSyllable)
        return nullptr;
    return &it->entry;
}

ReadingTable::Readings ReadingTable::CharacterReadings(const Character& entry) const
{
    const format::CharInfo& info = infos_[entry.info];
    // Without a list of its own, the character has one common reading. The span then points into
    // `entry` itself, so the caller must pass one that outlives the result.
    if (entry.info == 0 || info.readingCount == 0)
        return {{&entry.syllable, 1}, 1, {}};
    return {charReadings_.subspan(info.readingStart, info.readingCount), info.commonCount,
            readingFlags_.empty() ? std::span<const std::uint8_t>{}
                                  : readingFlags_.subspan(info.readingStart, info.readingCount)};
}

// Goes through the names one by one, so it is slow for use per character. An unknown name gives
// kNoSyllable.
std::uint16_t ReadingTable::FindSyllable(std::string_view name) const
{
    for (std::size_t i = 0; i < SyllableCount(); ++i)
        if (SyllableName(i) == name)
            return static_cast<std::uint16_t>(i);
    return kNoSyllable;
}

} // namespace lumetra::reading
