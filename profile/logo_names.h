#pragma once
// A LOGO!'s own names in a typed LOGO! profile: its blocks (I1, Q1, M1, AI1,
// AQ1, AM1 and on a 0BA8 NI1, NQ1, NAI1, NAQ1) and its V memory as LOGO!Soft
// shows it (V10.3, VB10, VW10, VD10). A LOGO! serves its V memory as data
// block 1: each name is a DB1 address, at the start byte of its generation.

#include <optional>
#include <string>

#include "profile/typed_value.h"

namespace tervalunx {

// The key line of the generation: "0BA7" or "0BA8" (without it 0BA8, which
// the 8.x modules answer as too).
constexpr const char* kLogoGenerationKey = "SPS-LOGO...: ";

// The generation a key line's word names; nothing for any other word.
enum class LogoGeneration { Ba7, Ba8 };
std::optional<LogoGeneration> LogoGenerationOf(const std::string& word);
const char* LogoGenerationName(LogoGeneration generation);

// A line's address (the text before its first ":") as a LOGO! name: the DB1
// address it reads with its default meaning (a bit for a digital block, an
// INT for an analogue one; V memory as its letter says), or the meaning's
// Problem when the number is past what the generation has. Nothing when the
// text is no LOGO! name.
std::optional<TypedAddress> ParseLogoName(const std::string& text, LogoGeneration generation);

// "V923.0", "VW926": the V-memory address a DB1 address is, as LOGO!Soft
// writes it (a bit, or a byte, word or double word by the meaning's size).
std::string LogoVAddress(const TypedAddress& typed);

// The end of a generation's V memory as the blocks lay it out: the last byte
// a DB1 address may read in a profile of that generation.
int LogoLastByte(LogoGeneration generation);

}  // namespace tervalunx
