/*
 * Takes a table's file image apart into a header and separate section buffers, and puts it
 * together again with fresh offsets and a checksum. Callers edit the buffers between the two
 * steps. The section offsets link an image to the buffers: the constructor reads them, Bytes()
 * reassigns them, and At() uses them to turn a pointer into an image into a pointer into a buffer.
 * After Bytes(), lookups therefore need a table with the new layout.
 */
#include "tools/train/tablefile.h"

#include <xxhash.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace lumetra::train {

using namespace reading::format;

TableFile::TableFile(const reading::ReadingTable& table)
    : sections_(kSectionCount),
      counts_(kSectionCount),
      offsets_(kSectionCount)
{
    const std::span<const unsigned char> bytes = table.Bytes();
    if (bytes.size() < sizeof(header_) + kSectionCount * sizeof(SectionEntry))
        throw std::runtime_error(table.Name() + ": not a table read from a file");
    std::memcpy(&header_, bytes.data(), sizeof header_);
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        SectionEntry e;
        std::memcpy(&e, bytes.data() + sizeof header_ + s * sizeof e, sizeof e);
        offsets_[s] = e.offset;
        counts_[s] = e.count;
    }
    // A section ends where the next begins (less its padding, which the
    // record size and count leave out).
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const std::uint64_t next = s + 1 < kSectionCount ? offsets_[s + 1] : bytes.size();
        sections_[s].assign(bytes.data() + offsets_[s], bytes.data() + next);
    }
}

unsigned char* TableFile::At(const reading::ReadingTable& table, const void* record, std::size_t size)
{
    const std::span<const unsigned char> bytes = table.Bytes();
    const auto* p = static_cast<const unsigned char*>(record);
    if (p < bytes.data() || p + size > bytes.data() + bytes.size())
        throw std::logic_error("a record outside the table");
    const auto offset = static_cast<std::uint64_t>(p - bytes.data());
    // Searching from the last section down finds the one with the greatest start not above the
    // offset, which relies on ascending offsets. An empty section sharing its start with the next
    // is passed over.
    for (std::size_t s = kSectionCount; s-- > 0;)
        if (offset >= offsets_[s]) {
            if (offset - offsets_[s] + size > sections_[s].size())
                throw std::logic_error("a record past its section");
            return sections_[s].data() + (offset - offsets_[s]);
        }
    throw std::logic_error("a record in the header");
}

std::string TableFile::Bytes()
{
    std::uint64_t at = sizeof header_ + kSectionCount * sizeof(SectionEntry);
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        // The outer remainder keeps an aligned position unchanged: 130 gains 62 and becomes 192,
        // while 128 gains 0.
        at += (64 - at % 64) % 64;
        offsets_[s] = at;
        at += sections_[s].size();
    }
    const std::uint64_t size = at + (8 - at % 8) % 8;
    std::string out(size, '\0');
    header_.fileSize = size;
    // The checksum covers the header too, so its own field must be zero while hashing; the header
    // is copied again afterwards to store the result.
    header_.checksum = 0;
    header_.sectionCount = kSectionCount;
    std::memcpy(out.data(), &header_, sizeof header_);
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const SectionEntry e{offsets_[s], counts_[s]};
        std::memcpy(out.data() + sizeof header_ + s * sizeof e, &e, sizeof e);
        std::memcpy(out.data() + offsets_[s], sections_[s].data(), sections_[s].size());
    }
    header_.checksum = XXH3_64bits(out.data(), out.size());
    std::memcpy(out.data(), &header_, sizeof header_);
    return out;
}

void TableFile::Write(const std::string& path)
{
    const std::string bytes = Bytes();
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes buffered data, so the test below also catches errors that appear only
        // then.
        f.close();
        if (!f) {
            std::remove(tmp.c_str());
            throw std::runtime_error("cannot write " + tmp);
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot rename " + tmp + " to " + path);
    }
}

} // namespace lumetra::train
