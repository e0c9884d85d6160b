// The titles in thread order: threads in the order of their first message, each message
// followed by its replies (in file order), their replies under them and so on, as a mail
// reader shows a thread. Made from the parents of logindex/message_threads.h, over every
// title or only those of a limited list; a message whose parent is not listed stands as
// the first of a thread of its own there.
//
// Memory: 16 bytes a title while the order is kept (the order, each title's place, its
// depth and the size of the thread it begins); made in one pass, without recursion, for a
// thread of any depth.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t NOT_LISTED = UINT32_MAX;

struct ThreadOrder {
  std::vector<uint32_t> titles;  // place -> title
  std::vector<uint32_t> place;   // title -> place, NOT_LISTED when not listed
  std::vector<uint32_t> depth;   // title -> 0 for the first of a thread, 1 for a reply...
  std::vector<uint32_t> size;    // title -> messages of the thread it begins (0 for a reply)
};

// `parents[i]` is the parent of title i (NO_PARENT for none); `listed`, when not null, the
// titles listed, in file order. Empty on a lack of memory.
ThreadOrder make_thread_order(const std::vector<uint32_t>& parents,
                              const std::vector<uint32_t>* listed);
