#pragma once

#include "reading/readingtable.h"
#include "reading/tableformat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::train {

// A reading table as its sections' bytes (reading/tableformat.h), taken
// from a table read from a file, changed in place or section by section,
// and written again with its checksum: how the trainer adds what it
// learned to the table the dictionaries gave.
class TableFile {
public:
    explicit TableFile(const reading::ReadingTable& table);

    reading::format::Header& Header() { return header_; }
    std::vector<unsigned char>& Section(reading::format::Section s) { return sections_[s]; }
    std::uint64_t& Count(reading::format::Section s) { return counts_[s]; }

    // The record of `table` (the last table Bytes() made, or the one this
    // was taken from) that `record` points to, in this file's sections.
    template <class T>
    T& Record(const reading::ReadingTable& table, const T* record)
    {
        return *reinterpret_cast<T*>(At(table, record, sizeof(T)));
    }

    // The file: header, section entries and sections, each on a 64-byte
    // boundary, the checksum set. Records offsets for Record().
    std::string Bytes();
    // Writes Bytes() to a temporary name beside `path`, then renames it.
    void Write(const std::string& path);

private:
    unsigned char* At(const reading::ReadingTable& table, const void* record, std::size_t size);

    reading::format::Header header_{};
    std::vector<std::vector<unsigned char>> sections_;
    std::vector<std::uint64_t> counts_;
    std::vector<std::uint64_t> offsets_; // of the sections in the file last made
};

} // namespace lumetra::train
