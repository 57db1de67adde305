// The C library's allocator, replaced for this program by one that counts
// the bytes the program holds: every block the process obtains, the
// library's work arrays included, since the library's calls to malloc bind
// to the program's definitions.  glibc's own statistics (mallinfo2) count
// chunks, whose sizes depend on the heap's history; this counts what was
// asked for, so that the same live blocks always give the same number.
//
// Each block carries a 16-byte header in front of it, which keeps the
// alignment malloc guarantees: the size asked for, and the distance back to
// the block that glibc handed out.  Not built under a sanitizer that brings
// an allocator of its own.
#include "counting_malloc.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

// glibc's own allocator entry points: the names are glibc's, not ours.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void *__libc_malloc(std::size_t bytes);
void __libc_free(void *block);
void *__libc_realloc(void *block, std::size_t bytes);
void *__libc_memalign(std::size_t alignment, std::size_t bytes);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

struct Header {
  std::size_t bytes;   // asked for
  std::size_t offset;  // from glibc's block to the caller's
};
constexpr std::size_t header_size = 16;
static_assert(sizeof(Header) == header_size, "the header keeps 16-byte alignment");

std::atomic<std::size_t> live{0};

Header *header_of(void *block) {
  return reinterpret_cast<Header *>(static_cast<char *>(block) - header_size);
}

void *hand_out(void *raw, std::size_t offset, std::size_t bytes) {
  if (raw == nullptr) {
    return nullptr;
  }
  char *block = static_cast<char *>(raw) + offset;
  *header_of(block) = Header{bytes, offset};
  live.fetch_add(bytes, std::memory_order_relaxed);
  return block;
}

bool too_large(std::size_t bytes, std::size_t extra) { return bytes > SIZE_MAX - extra; }

void *aligned(std::size_t alignment, std::size_t bytes) {
  const std::size_t offset = alignment < header_size ? header_size : alignment;
  if (too_large(bytes, offset) || (alignment & (alignment - 1)) != 0) {
    errno = too_large(bytes, offset) ? ENOMEM : EINVAL;
    return nullptr;
  }
  return hand_out(__libc_memalign(offset, bytes + offset), offset, bytes);
}

void *counted(std::size_t bytes) {
  if (too_large(bytes, header_size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return hand_out(__libc_malloc(bytes + header_size), header_size, bytes);
}

}  // namespace

namespace mvt::soak {

std::size_t live_bytes() { return live.load(std::memory_order_relaxed); }

}  // namespace mvt::soak

extern "C" {

void *malloc(std::size_t bytes) { return counted(bytes); }

void free(void *block) {
  if (block == nullptr) {
    return;
  }
  const Header h = *header_of(block);
  live.fetch_sub(h.bytes, std::memory_order_relaxed);
  __libc_free(static_cast<char *>(block) - h.offset);
}

void *calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void *block = counted(count * size);
  if (block != nullptr) {
    std::memset(block, 0, count * size);
  }
  return block;
}

void *realloc(void *block, std::size_t bytes) {
  if (block == nullptr) {
    return malloc(bytes);
  }
  if (bytes == 0) {
    free(block);
    return nullptr;
  }
  const Header h = *header_of(block);
  if (h.offset != header_size) {  // an aligned block: move it
    void *moved = malloc(bytes);
    if (moved != nullptr) {
      std::memcpy(moved, block, h.bytes < bytes ? h.bytes : bytes);
      free(block);
    }
    return moved;
  }
  if (too_large(bytes, header_size)) {
    errno = ENOMEM;
    return nullptr;
  }
  void *raw = __libc_realloc(static_cast<char *>(block) - header_size, bytes + header_size);
  if (raw == nullptr) {
    return nullptr;  // the old block stays, and so does its count
  }
  live.fetch_sub(h.bytes, std::memory_order_relaxed);
  return hand_out(raw, header_size, bytes);
}

void *memalign(std::size_t alignment, std::size_t bytes) { return aligned(alignment, bytes); }

void *aligned_alloc(std::size_t alignment, std::size_t bytes) { return aligned(alignment, bytes); }

int posix_memalign(void **result, std::size_t alignment, std::size_t bytes) {
  if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  void *block = aligned(alignment, bytes);
  if (block == nullptr) {
    return ENOMEM;
  }
  *result = block;
  return 0;
}

void *valloc(std::size_t bytes) { return aligned(4096, bytes); }

void *pvalloc(std::size_t bytes) { return aligned(4096, (bytes + 4095) & ~std::size_t{4095}); }

std::size_t malloc_usable_size(void *block) {
  return block == nullptr ? 0 : header_of(block)->bytes;
}

}  // extern "C"
