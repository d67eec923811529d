#include "common/byte_address.h"

namespace tervalunx {

std::string AddressText(const ByteAddress& address, char width, int bit) {
  // A timer or counter by its number: T12, Z5.
  if (IsElementArea(address.Area))
    return std::string(1, address.Area) + std::to_string(address.Offset / AreaOf(address.Area).ElementBytes);
  const std::string offset = std::to_string(address.Offset);
  const std::string bitText = width == 'X' ? "." + std::to_string(bit) : std::string();
  if (address.Area == 'D') return "DB" + std::to_string(address.Db) + ".DB" + width + offset + bitText;
  // E0.3 for a bit: the area letter and the byte, no width letter.
  return std::string(1, address.Area) + (width == 'X' ? std::string() : std::string(1, width)) + offset + bitText;
}

}  // namespace tervalunx
