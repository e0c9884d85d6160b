/*
 * Checks the broadcast channel against real FIFOs and files in a scratch directory. Some tests go
 * through speak() with the environment set, others call broadcast_line() directly to see its
 * result. A FIFO's reader is opened non-blocking before the writes, so the lines collect in the
 * pipe and are read back afterwards. Writes that could hang run inside finishes_within().
 */
#include "speech/speech_broadcast.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "speech/speech_test_support.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// Drains what the pipe holds now. The descriptor must be non-blocking: with a writer still open,
// an empty pipe then gives EAGAIN and ends the loop, where a blocking read would wait.
std::string read_available(int fd) {
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  return got;
}

TEST(SpeechBroadcastFifo, WithAReaderEveryTextArrives) {
  FreshSpeech fresh;
  ScratchDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ScopedEnv speech("TANLOG_SPEECH", "none");
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", fifo.c_str());
  speak(SJ("たいとる:").c_str(), SPEECH_LEVEL_TEXT);
  // The priority bits (0-3) of 0x10 are zero, so the level filter drops this text and no line for
  // it is expected.
  speak("skipped", 0x10);
  speak(SJ("二行目").c_str(), 0x0104);
  EXPECT_EQ(read_available(reader), "0011\tたいとる:\n0104\t二行目\n");
  close(reader);
}

TEST(SpeechBroadcastFifo, WithoutAReaderNothingBlocks) {
  ScratchDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(finishes_within(20, [&] {
    if (broadcast_line(fifo, "nobody listens", SPEECH_LEVEL_TEXT)) _exit(2);
    FreshSpeech fresh;
    ScopedEnv speech("TANLOG_SPEECH", "none");
    ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", fifo.c_str());
    for (int i = 0; i < 10; ++i) speak("nobody listens", SPEECH_LEVEL_TEXT);
  }));

  // A reader that comes later gets the texts from then on; one that leaves is no
  // trouble either (no SIGPIPE, no block).
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(broadcast_line(fifo, "now heard", 0x11));
  EXPECT_EQ(read_available(reader), "0011\tnow heard\n");
  close(reader);
  EXPECT_TRUE(finishes_within(20, [&] {
    if (broadcast_line(fifo, "gone again", 0x11)) _exit(2);
  }));
}

TEST(SpeechBroadcastFifo, AReaderThatStopsReadingNeverBlocks) {
  ScratchDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Far more than a pipe holds: once it is full the lines are dropped, not waited on.
  EXPECT_TRUE(finishes_within(20, [&] {
    std::string text(200, 'x');
    int written = 0;
    for (int i = 0; i < 2000; ++i) written += broadcast_line(fifo, text, 0x11);
    // Zero would mean nothing reached the pipe, 2000 that it never filled, so the full case went
    // untested.
    if (written == 0 || written == 2000) _exit(2);
  }));
  std::string got = read_available(reader);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.substr(0, 5), "0011\t");
  EXPECT_EQ(got.back(), '\n');
  // Four digits, a tab, 200 characters and a newline make 206 bytes, few enough for a pipe to take
  // each write whole or refuse it.
  EXPECT_EQ(got.size() % 206, 0u);  // whole lines only
  close(reader);
}

TEST(SpeechBroadcastFile, AppendsAndSurvivesBadPlaces) {
  ScratchDir dir;
  std::string file = dir.file("bc.txt");
  write_bytes(file, "earlier\n");
  EXPECT_TRUE(broadcast_line(file, "\x83\x65\x83\x58\x83\x67", 0x0011));
  EXPECT_TRUE(broadcast_line(file, "", 0xFFFF));
  EXPECT_EQ(read_bytes(file), "earlier\n0011\tテスト\nFFFF\t\n");
  EXPECT_FALSE(broadcast_line(dir.file("no/such/dir"), "x", 0x11));
  // The device opens normally; it is the write that fails, with ENOSPC.
  EXPECT_FALSE(broadcast_line("/dev/full", "x", 0x11));
  EXPECT_FALSE(broadcast_line(dir.path(), "x", 0x11));
  EXPECT_FALSE(broadcast_line("", "x", 0x11));
}

}  // namespace
