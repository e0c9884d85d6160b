// A plain -lh5- compressor for the archive fixtures: greedy matches over an 8 KiB window,
// Huffman tables built from each block's own counts, blocks of at most 4096 codes. It
// aims at a stream the archivers' decoders accept, not at a small one. A stream under
// eight bytes (a file of a few bytes) is not read back by libarchive; archivers store such
// files as they are, and so do the tests.
#pragma once

#include <string>

// The compressed stream of `data`, as it follows a member's header.
std::string lh5_compress(const std::string& data);
