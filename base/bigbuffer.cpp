/*
 * Maps anonymous memory aligned to 2 MiB, so that the kernel can back it with huge pages, and
 * unmaps it on destruction. A move empties the source, which leaves one owner for each mapping.
 */
#include "base/bigbuffer.h"

#include <cstdint>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace lumetra {

namespace {

constexpr std::size_t kHuge = std::size_t{2} << 20;

} // namespace

BigBuffer::BigBuffer(std::size_t size) : size_(size)
{
    // Rounded up to whole huge pages: 3 MiB becomes 4 MiB, and 6 MiB are mapped at first. The test
    // below catches sums that wrap around.
    mapped_ = (size + kHuge - 1) / kHuge * kHuge;
    if (mapped_ < size || mapped_ + kHuge < mapped_)
        throw std::bad_alloc();
    // Over-allocated by a huge page, aligned to one, the rest given back.
    void* area = ::mmap(nullptr, mapped_ + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    auto* const start =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(area) + kHuge - 1) / kHuge * kHuge);
    // If the area starts 0.5 MiB past a boundary, 1.5 MiB go back in front and 0.5 MiB behind.
    const auto before = static_cast<std::size_t>(start - static_cast<char*>(area));
    if (before)
        ::munmap(area, before);
    if (kHuge - before)
        ::munmap(start + mapped_, kHuge - before);
    ::madvise(start, mapped_, MADV_HUGEPAGE);
    data_ = start;
}

BigBuffer::~BigBuffer()
{
    if (data_)
        ::munmap(data_, mapped_);
}

BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{
}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept
{
    // Self-assignment would otherwise unmap the buffer it keeps.
    if (this != &other) {
        if (data_)
            ::munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void BigBuffer::Seal()
{
    if (data_)
        ::mprotect(data_, mapped_, PROT_READ);
}

} // namespace lumetra
