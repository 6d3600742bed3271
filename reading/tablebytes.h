#pragma once

// The table file's bytes as the loader reads them (reading/readingtable.h):
// its checksum, and a table written on a machine of the other byte order
// turned into this machine's. The engine's own; the layout is
// reading/tableformat.h's.

#include "reading/tableformat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumetra::reading {

constexpr std::uint32_t Swapped(std::uint32_t v)
{
    return (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
}

// A value written in the other byte order, in this machine's.
template <class T>
inline T Turned(T v)
{
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    std::reverse(b, b + sizeof v);
    std::memcpy(&v, b, sizeof v);
    return v;
}

// XXH3 (64 bits) of a header whose checksum is zero, then the rest of the
// table after it.
std::uint64_t Checksum(const format::Header& zeroed, const unsigned char* base, std::size_t size);

// A table written on a machine of the other byte order, its integers
// turned to this machine's in place, record by record, by the sizes of
// each section's fields; checked by its checksum first, which is then
// made again for the turned bytes (the loader checks it). Bytes that are
// no whole table of the other order are left as they are, for the loader
// to refuse. Null when done or left; else what is wrong ("damaged
// (checksum)").
const char* ToMachineOrder(unsigned char* base, std::size_t size);

} // namespace lumetra::reading
