/*
 * Turns a table stored in the other byte order into this machine's, in the caller's buffer, and
 * computes the checksum that guards it. ToMachineOrder first recognises such a table by its header
 * and checks the sum over the bytes as they came. It then reverses each field of the sections, the
 * section entries and the header, and last stores a new sum over the result. Checksum serves both
 * ends, so it takes the header apart from the buffer, with the sum field zeroed in a copy.
 */
#include "reading/tablebytes.h"

#include <xxhash.h>
// XXH3 with the widest vectors this processor has.
#include <xxh_x86dispatch.h>

#include <initializer_list>
#include <new>

namespace lumetra::reading {

namespace {

// Widths must follow the record's layout exactly: {4, 2} reverses bytes 0-3, then 4-5. A width of
// 1 only steps over its byte.
void TurnFields(unsigned char* p, std::initializer_list<std::uint8_t> fields)
{
    for (const std::uint8_t n : fields) {
        std::reverse(p, p + n);
        p += n;
    }
}

} // namespace

std::uint64_t Checksum(const format::Header& zeroed, const unsigned char* base, std::size_t size)
{
    XXH3_state_t* state = XXH3_createState();
    if (!state)
        throw std::bad_alloc();
    XXH3_64bits_reset(state);
    XXH3_64bits_update(state, &zeroed, sizeof zeroed);
    // Needs size to be at least the header's, or the subtraction wraps.
    XXH3_64bits_update(state, base + sizeof zeroed, size - sizeof zeroed);
    const XXH64_hash_t sum = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return sum;
}

const char* ToMachineOrder(unsigned char* base, std::size_t size)
{
    using namespace format;
    Header h;
    if (size < sizeof h + kSectionCount * sizeof(SectionEntry))
        return nullptr;
    std::memcpy(&h, base, sizeof h);
    // The byte order field is compared unturned: 0x01020304 from the other order reads here as
    // 0x04030201. A table already in this machine's order fails this test and returns null
    // untouched.
    if (std::memcmp(h.magic, kMagic, sizeof h.magic) != 0 || h.byteOrder != Swapped(kByteOrder) ||
        Turned(h.version) != kVersion || Turned(h.fileSize) != size || Turned(h.sectionCount) != kSectionCount)
        return nullptr;
    const std::uint64_t stored = Turned(h.checksum);
    // Only the sum is changed; the other fields stay unturned, since the stored sum covers the
    // bytes as written.
    h.checksum = 0;
    if (Checksum(h, base, size) != stored)
        return "damaged (checksum)";
    // The fields of each section's records, in order (tableformat.h).
    using Fields = std::initializer_list<std::uint8_t>;
    static const Fields kCharacter = {4, 2, 2, 2, 1, 1, 2, 2};
    static const Fields kLayouts[kSectionCount] = {
        {4},                                     // kSyllableOffsets
        {1},                                     // kSyllableText
        kCharacter,                              // kDense
        {4, 4, 2, 2, 2, 1, 1, 2, 2},             // kExtra
        {4, 4, 8},                               // kCells
        {2},                                     // kWordReadings
        {4, 2, 2, 2, 2, 2, 2, 2, 2},             // kCharInfo
        {2},                                     // kCharReadings
        {4, 4, 4, 2, 2},                         // kRules
        {8},                                     // kRuleFilter
        {4},                                     // kSimplifiedOf
        {4, 2, 2, 2, 2, 2, 2},                   // kWordForms
        {1},                                     // kCharReadingFlags
        {4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, // kModelHeads
        {8, 2, 2, 2, 2},                         // kModelWeights
        {2},                                     // kWordAlternatives
    };
    static const std::size_t kSizes[kSectionCount] = {4, 1, sizeof(Character), sizeof(Extra), sizeof(Cell), 2,
                                                      sizeof(CharInfo), 2, sizeof(Rule), 8, 4, sizeof(WordForm), 1,
                                                      sizeof(ModelHead), sizeof(ModelWeight), 2};
    SectionEntry sections[kSectionCount];
    std::memcpy(sections, base + sizeof h, sizeof sections);
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const std::uint64_t offset = Turned(sections[s].offset), count = Turned(sections[s].count);
        std::size_t record = 0;
        for (const std::uint8_t n : kLayouts[s])
            record += n;
        // Testing offset first keeps size - offset from wrapping, and dividing avoids an overflow
        // in count * record. With size 1000, offset 904 and 16-byte records, at most 96 / 16 = 6
        // fit.
        if (record != kSizes[s] || offset > size || count > (size - offset) / record)
            return "damaged (sections)";
        if (record > 1)
            for (std::uint64_t i = 0; i < count; ++i)
                TurnFields(base + offset + i * record, kLayouts[s]);
        sections[s] = {offset, count};
    }
    std::memcpy(base + sizeof h, sections, sizeof sections);
    // The magic is characters and keeps its order; the twelve widths cover the header's other 56
    // bytes.
    TurnFields(base + sizeof h.magic, {4, 4, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4});
    std::memcpy(&h, base, sizeof h);
    h.checksum = 0;
    // Has to come after the sections and their entries are written back, as the sum reads them
    // from base.
    h.checksum = Checksum(h, base, size);
    std::memcpy(base, &h, sizeof h);
    return nullptr;
}


} // namespace lumetra::reading
