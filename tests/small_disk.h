// A small file system that fills up, for the tests of what happens when a disk is full:
// a tmpfs of 64 KiB mounted on a scratch directory (this needs root; tests skip without
// it) and unmounted at the end of the scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <sys/mount.h>

#include "tests/test_support.h"

class SmallDisk {
 public:
  SmallDisk() {
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::string file(const std::string& name) const { return dir_.file(name); }

  // Writes a filler file until not one more byte fits. Files written before keep the
  // rest of their last block, so appending to them fails only once that is used up.
  void fill() const {
    const int fd = open(dir_.file("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {}
    while (write(fd, "x", 1) == 1) {}
    close(fd);
  }

 private:
  ScratchDir dir_;
  bool mounted_ = false;
};
