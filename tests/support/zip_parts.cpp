#include "tests/support/zip_parts.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

namespace testing_support {

namespace {

std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void Put(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string LittleEndianBytes(std::uint64_t value, int width) {
  std::string bytes(static_cast<std::size_t>(width), '\0');
  Put(bytes, 0, value, width);
  return bytes;
}

}  // namespace

std::string ZipOf(const Parts& parts, int method) {
  TempDir dir;
  const std::string path = dir.path() + "/book.xlsx";
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, text] : parts) {
    zip_fileinfo info{};
    EXPECT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size())), ZIP_OK);
    EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string WithZip64Sizes(const std::string& zip) {
  // The end record: the central directory's size at 12, its offset at 16.
  const std::size_t end = zip.rfind("PK\x05\x06");
  EXPECT_NE(end, std::string::npos);
  const std::size_t start = static_cast<std::size_t>(LittleEndian(zip, end + 16, 4));
  std::string directory;
  for (std::size_t at = start; at < end && zip.compare(at, 4, "PK\x01\x02") == 0;) {
    const std::size_t nameLength = LittleEndian(zip, at + 28, 2), extraLength = LittleEndian(zip, at + 30, 2),
                      commentLength = LittleEndian(zip, at + 32, 2);
    std::string entry = zip.substr(at, 46 + nameLength);
    const std::uint64_t compressed = LittleEndian(entry, 20, 4), uncompressed = LittleEndian(entry, 24, 4);
    Put(entry, 20, 0xFFFFFFFF, 4);
    Put(entry, 24, 0xFFFFFFFF, 4);
    // Tag 1, 16 bytes: the uncompressed size, then the compressed one.
    const std::string zip64 = LittleEndianBytes(1, 2) + LittleEndianBytes(16, 2) + LittleEndianBytes(uncompressed, 8) +
                              LittleEndianBytes(compressed, 8);
    Put(entry, 30, extraLength + zip64.size(), 2);
    entry += zip.substr(at + 46 + nameLength, extraLength) + zip64 +
             zip.substr(at + 46 + nameLength + extraLength, commentLength);
    directory += entry;
    at += 46 + nameLength + extraLength + commentLength;
  }
  std::string record = zip.substr(end);
  Put(record, 12, directory.size(), 4);
  return zip.substr(0, start) + directory + record;
}

}  // namespace testing_support
