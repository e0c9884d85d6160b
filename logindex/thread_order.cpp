#include "logindex/thread_order.h"

#include <algorithm>
#include <new>

#include "logindex/message_threads.h"

namespace {

// The titles listed, each with the first of its listed children and its next listed
// sibling, children in file order.
struct Tree {
  std::vector<uint32_t> first_child;
  std::vector<uint32_t> next_sibling;
  std::vector<uint32_t> roots;
};

Tree make_tree(const std::vector<uint32_t>& parents, const std::vector<uint32_t>& listed,
               const std::vector<uint32_t>& place) {
  const size_t n = parents.size();
  Tree t;
  t.first_child.assign(n, NOT_LISTED);
  t.next_sibling.assign(n, NOT_LISTED);
  std::vector<uint32_t> last_child(n, NOT_LISTED);
  for (const uint32_t i : listed) {
    const uint32_t p = parents[i];
    if (p == NO_PARENT || p >= n || place[p] == NOT_LISTED) {
      t.roots.push_back(i);
      continue;
    }
    if (last_child[p] == NOT_LISTED)
      t.first_child[p] = i;
    else
      t.next_sibling[last_child[p]] = i;
    last_child[p] = i;
  }
  return t;
}

}  // namespace

ThreadOrder make_thread_order(const std::vector<uint32_t>& parents,
                              const std::vector<uint32_t>* listed) {
  ThreadOrder o;
  try {
    const size_t n = parents.size();
    std::vector<uint32_t> all;
    if (!listed) {
      all.resize(n);
      for (uint32_t i = 0; i < n; ++i) all[i] = i;
      listed = &all;
    }
    // Listed titles are marked first; their places are given as the order is made.
    o.place.assign(n, NOT_LISTED);
    for (const uint32_t i : *listed)
      if (i < n) o.place[i] = 0;
    const Tree t = make_tree(parents, *listed, o.place);
    o.depth.assign(n, 0);
    o.size.assign(n, 0);
    o.titles.reserve(listed->size());
    std::vector<uint32_t> stack;
    for (const uint32_t root : t.roots) {
      const size_t first = o.titles.size();
      stack.push_back(root);
      while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        o.place[i] = static_cast<uint32_t>(o.titles.size());
        o.titles.push_back(i);
        // Children go on the stack last first, so that they come out in file order.
        const size_t mark = stack.size();
        for (uint32_t c = t.first_child[i]; c != NOT_LISTED; c = t.next_sibling[c]) {
          o.depth[c] = o.depth[i] + 1;
          stack.push_back(c);
        }
        std::reverse(stack.begin() + static_cast<long>(mark), stack.end());
      }
      o.size[root] = static_cast<uint32_t>(o.titles.size() - first);
    }
  } catch (const std::bad_alloc&) {
    return ThreadOrder{};
  }
  return o;
}
