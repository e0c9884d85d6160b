// The threads of the open log: for each message of the title index, the message it
// answers (its parent), as an index into the same index. A message without a parent
// starts a thread; its replies, their replies and so on make the thread.
//
// How a parent is found, by kind:
//   NIFTY (either layout)  the title's reference number names the message answered: the
//                          parent is the nearest earlier message carrying that number
//                          (numbers repeat where a log holds several rooms, or where old
//                          numbers wrap). A reference of all zeros starts a thread.
//   KZ, ABC-NET, Awa-talk  a subject that begins with reply prefixes (reply_prefixes_end)
//                          answers the nearest earlier message whose subject, its reply
//                          prefixes taken off and its blanks trimmed, is the same. A
//                          subject that is empty once they are taken off answers nothing.
//   lyric files            no message has a parent.
// A reference that leads nowhere gives no parent, never an error: a number no earlier
// message carries (missing, or only a later message does), a message's own number, a
// subject without an earlier match, a title line that cannot be read. Several earlier
// messages with the number or the subject: the nearest one. So a parent always lies
// before its message: threads hold no cycle, and walking up from any message ends
// within its index steps.
//
// Memory: the parents take 4 bytes a title, kept until the next build, index scan or
// release. While they are built, a NIFTY log needs a table of its message numbers
// (100,000 entries of 4 bytes, 1,000 for the old layout), and the other kinds a hash
// table of the distinct subjects seen (21 to 64 bytes each, 96 while it grows); both are
// given back at the end. Subjects are told apart by two independent hashes of their
// bytes, of which 96 bits are kept.
//
// The parent rule needs only a key of each title line (thread_key), so the threads are
// built either by the index scan, from the keys of the lines it reads
// (TitleScanHooks::threads), or afterwards by build_message_threads, which reads every
// title line again; both give the same parents.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "logopen/log_kind.h"

constexpr uint32_t NO_PARENT = UINT32_MAX;

// The number of bytes at the start of `subject` (Shift-JIS) that are reply prefixes and
// the blanks around them: "Re", in either case and either width (Ｒｅ), then optionally
// a count ("^2", "[2]", "(2)", marks and digits in either width), then ":" or "：", the
// whole repeated any number of times, with blanks (spaces or full-width spaces) before,
// between and after. 0 when the subject does not begin with one.
size_t reply_prefixes_end(std::string_view subject);

// What the parent rule needs of one title line, in 16 bytes: made from the line alone,
// on any thread.
struct ThreadKey {
  enum Kind : uint64_t {
    NONE = 0,     // answers nothing and is no one's parent (lyric files, unreadable lines)
    NUMBER = 1,   // NIFTY: a holds its number (low half) and the number it answers
    SUBJECT = 2,  // a subject without reply prefixes: a and b are its two hashes
    REPLY = 3,    // a subject with them: the hashes of what is left of it
  };
  static constexpr uint32_t NO_NUMBER = UINT32_MAX;  // in either half of a NUMBER key
  uint64_t a = 0;
  uint64_t b = 0;  // the kind in its lowest two bits, in place of the hash's
  Kind kind() const { return static_cast<Kind>(b & 3); }
};
// The key of a title line of the kind, as one read of the log gives it (the line end may
// be there). Safe on any thread.
ThreadKey thread_key(std::string_view title_line, const LogRules& rules);

// Finds parents for titles handed over one by one in index order.
class ThreadBuilder {
 public:
  explicit ThreadBuilder(const LogRules& rules);
  ~ThreadBuilder();
  ThreadBuilder(const ThreadBuilder&) = delete;
  ThreadBuilder& operator=(const ThreadBuilder&) = delete;
  // The parent of the next title (index: the titles added before), or NO_PARENT.
  // Throws std::bad_alloc when memory runs out.
  uint32_t add(std::string_view title_line) { return add_key(thread_key(title_line, rules_)); }
  // The same for a title whose line could not be read: no parent, and it is no one's.
  uint32_t add_unreadable() { return add_key(ThreadKey{}); }
  // The same from the title's key.
  uint32_t add_key(const ThreadKey& key);
  // The same for the next n titles: their parents into parents[0..n).
  void add_keys(const ThreadKey* keys, size_t n, uint32_t* parents);

 private:
  struct Tables;
  LogRules rules_;
  uint32_t next_ = 0;
  std::unique_ptr<Tables> tables_;
};

// Parent of message i, for i below the count the threads were built for: they are the
// index's when g_titleParents.size() == g_titleCount (every index scan empties them).
extern std::vector<uint32_t> g_titleParents;

// Builds g_titleParents for the g_titleCount titles of the open log (g_logFile, read by
// `rules`), re-reading every title line in file order. False when memory runs out (the
// parents are then released).
bool build_message_threads(const LogRules& rules);
// The threads of the index: those its scan built, else built now. False when memory
// runs out.
bool have_message_threads(const LogRules& rules);
// Gives the parents' memory back.
void release_message_threads();

// The depth of every message in `parents` (whose entries lie before their own index or
// are NO_PARENT): 0 for a message that starts a thread, its parent's depth + 1 else.
std::vector<uint32_t> thread_depths(const std::vector<uint32_t>& parents);
