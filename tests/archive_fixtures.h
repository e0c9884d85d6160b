// Archives for the tests, made in the test: LZH members written byte by byte (stored,
// -lh0-, or compressed, -lh5-, under the level-1 header the archivers of the time wrote),
// and ZIP and tar files made by Python's zipfile and tarfile modules, as a user's tools
// would make them.
#pragma once

#include <cstdint>
#include <string>

#include "tests/lzh_writer.h"
#include "tests/test_support.h"

inline std::string le16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

inline uint16_t lzh_crc16(const std::string& data) {
  uint16_t crc = 0;
  for (char ch : data) {
    crc ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k)
      crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// One member whose `packed` bytes follow the header; an archive is its members one after
// the other and a zero byte.
inline std::string lzh_member_packed(const char* method, const std::string& name,
                                     const std::string& data, const std::string& packed) {
  std::string body = method + le32(static_cast<uint32_t>(packed.size())) +
                     le32(static_cast<uint32_t>(data.size())) + le32(0x28A54000) + '\x20' + '\x01' +
                     static_cast<char>(name.size()) + name + le16(lzh_crc16(data)) + 'M' + le16(0);
  unsigned sum = 0;
  for (char ch : body) sum += static_cast<unsigned char>(ch);
  return std::string(1, static_cast<char>(body.size())) + static_cast<char>(sum & 0xFF) + body +
         packed;
}

// One stored member.
inline std::string lzh_member(const std::string& name, const std::string& data) {
  return lzh_member_packed("-lh0-", name, data, data);
}

// One member compressed with -lh5-.
inline std::string lzh5_member(const std::string& name, const std::string& data) {
  return lzh_member_packed("-lh5-", name, data, lh5_compress(data));
}

// Runs a Python program in `dir`; false (with its errors in `err`) when it fails.
inline bool run_python_in(const std::string& dir, const std::string& program, std::string& err) {
  RunResult r = run_program({"/usr/bin/python3", "-c",
                             "import os\nos.chdir(" + std::string("'") + dir + "')\n" + program});
  err = r.err;
  return r.status == 0;
}
