// Memory blocks: pieces of memory of a size fixed at allocation, known by a small handle
// (0 is never a valid handle) and addressed by byte positions from 0. The definition
// files are loaded into such blocks and searched with the lookups of setting_lookup.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using BlockHandle = uint16_t;

// Reserves n / 16 + 1 units of 16 bytes (1 to 16 bytes more than n), zero-filled.
// 0 when the memory is not available or every handle is in use.
BlockHandle alloc_block(size_t n);
// 1 when the block was released, 0 for a handle that names no block.
int free_block(BlockHandle handle);

// The block's bytes and reserved size; nullptr and 0 for a handle that names no block.
char* block_data(BlockHandle handle);
size_t block_size(BlockHandle handle);
// Bytes of loaded text in the block: what the last load_file_to_block put there (0 for
// a block never loaded). The lookups never look past it.
size_t block_text_length(BlockHandle handle);

// Reads up to `maximum` bytes of the file, exactly as stored, into the block from
// position 0 (never more than the block holds). Returns the bytes loaded; 0 when the file
// cannot be opened or read, or is empty. A longer file is cut at the maximum.
size_t load_file_to_block(const std::string& name, size_t maximum, BlockHandle handle);
