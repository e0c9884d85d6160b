/*
 * Keeps blocks in one process-wide table, where lookups by handle go through find_block and a
 * stale or out-of-range handle comes back as null. Freed slots are reused lowest first, so an old
 * handle may later name a different block.
 */
#include "text/memory_blocks.h"

#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "text/text_stream.h"

namespace {

struct Block {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  size_t text_length = 0;
};

// Slot i holds the block of handle i + 1; a null slot is free.
std::vector<std::unique_ptr<Block>> g_blocks;

Block* find_block(BlockHandle handle) {
  if (handle == 0 || handle > g_blocks.size()) return nullptr;
  return g_blocks[handle - 1].get();
}

}  // namespace

BlockHandle alloc_block(size_t n) {
  if (n / 16 >= std::numeric_limits<size_t>::max() / 16) return 0;
  // One unit more than n / 16, even for exact multiples: 51200 gives 3201 units, 51216 bytes.
  const size_t size = (n / 16 + 1) * 16;
  size_t slot = 0;
  while (slot < g_blocks.size() && g_blocks[slot]) ++slot;
  // Slot 65534 yields the last handle, 65535; the next would wrap to 0.
  if (slot >= std::numeric_limits<BlockHandle>::max()) return 0;
  auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
  if (!block) return 0;
  block->bytes.reset(new (std::nothrow) char[size]());
  if (!block->bytes) return 0;
  block->size = size;
  if (slot == g_blocks.size()) g_blocks.emplace_back();
  g_blocks[slot] = std::move(block);
  return static_cast<BlockHandle>(slot + 1);
}

int free_block(BlockHandle handle) {
  if (!find_block(handle)) return 0;
  // Emptied in place, because erasing a middle slot would renumber later handles; only free slots
  // at the end are dropped.
  g_blocks[handle - 1].reset();
  while (!g_blocks.empty() && !g_blocks.back()) g_blocks.pop_back();
  return 1;
}

char* block_data(BlockHandle handle) {
  Block* b = find_block(handle);
  return b ? b->bytes.get() : nullptr;
}

size_t block_size(BlockHandle handle) {
  Block* b = find_block(handle);
  return b ? b->size : 0;
}

size_t block_text_length(BlockHandle handle) {
  Block* b = find_block(handle);
  return b ? b->text_length : 0;
}

size_t load_file_to_block(const std::string& name, size_t maximum, BlockHandle handle) {
  Block* b = find_block(handle);
  if (!b) return 0;
  // Cleared first, so a failed load reports no text instead of the previous length.
  b->text_length = 0;
  TextStream file;
  if (!file.open(name, StreamMode::Read)) return 0;
  const size_t want = maximum < b->size ? maximum : b->size;
  const size_t got = want ? file.read_raw(b->bytes.get(), want) : 0;
  if (file.error()) return 0;
  b->text_length = got;
  return got;
}
