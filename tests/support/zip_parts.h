#pragma once
// Zip containers written with minizip's writing half, for workbooks made in
// the tests.

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip container of the parts, deflated as Excel writes them, or stored
// (method 0).
std::string ZipOf(const Parts& parts, int method = 8);

// The same container as a streaming zip writer leaves it: every entry of the
// central directory states its sizes as 0xFFFFFFFF and gives them in a
// ZIP64 extra field.
std::string WithZip64Sizes(const std::string& zip);

}  // namespace testing_support
