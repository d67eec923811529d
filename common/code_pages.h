#pragma once
// Text in a Windows code page, as STEP 7 and TIA Portal write their exports
// on a PC with that code page, read as UTF-8.

#include <optional>
#include <string>

namespace tervalunx {

constexpr int kUtf8CodePage = 65001;

// The code page a name gives: "1250", "cp1251", "windows-1253", "utf-8",
// ...; nothing for a name none of the known ones has.
std::optional<int> CodePageNamed(const std::string& name);

// The text, written in `codePage` (1250, 1251, 1252, 1253 or kUtf8CodePage),
// as UTF-8; in UTF-8 text a byte of a broken sequence becomes U+FFFD.
std::string FromCodePage(const std::string& text, int codePage);

}  // namespace tervalunx
