// Large blocks of the program's memory on transparent huge pages.
//
// The tool holds a whole file several times over (its bytes, its text, the converted text, the
// output), and on virtual machines the first touch of each fresh 4 KiB page costs a few
// microseconds: for a 64 MiB form file that is most of the run. Blocks from kLargeBlock bytes
// on are mapped on their own, aligned to a huge page and marked for huge pages, which takes
// 512 times fewer faults. Everything else goes to malloc as usual.
#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;
constexpr std::size_t kSlots = 64;

// The live large blocks: where each begins (huge-page aligned) and the length of its mapping.
std::atomic<std::uintptr_t> blockStarts[kSlots];
std::size_t blockLengths[kSlots];

void* MapLarge(std::size_t size) {
    if (size > SIZE_MAX - 2 * kHugePage) return nullptr;  // malloc refuses it as well
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    // Map one huge page more than needed and trim, so that the block starts on a huge page.
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (raw + kHugePage - 1) / kHugePage * kHugePage;
    if (start > raw) munmap(mapped, start - raw);
    if (start + length < raw + length + kHugePage) {
        munmap(reinterpret_cast<void*>(start + length), raw + length + kHugePage - start - length);
    }
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        std::uintptr_t empty = 0;
        if (blockStarts[slot].compare_exchange_strong(empty, start)) {
            blockLengths[slot] = length;
            return reinterpret_cast<void*>(start);
        }
    }
    munmap(reinterpret_cast<void*>(start), length);  // no slot left: malloc takes it
    return nullptr;
}

// Unmaps p when it is a large block; false when it is not one.
bool UnmapLarge(void* p) {
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    if (start == 0 || start % kHugePage != 0) return false;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if (blockStarts[slot].load() == start) {
            const std::size_t length = blockLengths[slot];
            blockStarts[slot].store(0);
            munmap(p, length);
            return true;
        }
    }
    return false;
}

}  // namespace

// The other forms of new and delete (arrays, nothrow, sized) end in these two.
void* operator new(std::size_t size) {
    if (size >= kLargeBlock) {
        if (void* block = MapLarge(size)) return block;
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    if (!UnmapLarge(p)) std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
