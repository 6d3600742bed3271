#pragma once

#include <cstddef>

namespace lumetra {

// Memory for a big buffer (a megabyte or more), in 2 MiB pages where the
// system gives them: touching it costs a fault per 2 MiB instead of one per
// 4 KiB, which on a virtual machine is most of what a fresh buffer costs.
// Not cleared: only what is written is touched. Throws std::bad_alloc.
class BigBuffer {
public:
    BigBuffer() = default;
    explicit BigBuffer(std::size_t size);
    ~BigBuffer();
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    char* get() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    // No more writes: the pages become read-only.
    void Seal();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;    // as asked
    std::size_t mapped_ = 0; // rounded up to whole huge pages
};

} // namespace lumetra
