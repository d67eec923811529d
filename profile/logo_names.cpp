#include "profile/logo_names.h"

#include "common/text.h"

namespace tervalunx {

namespace {

// A LOGO! block kind, a row each: where its first block lies in the V memory
// of each generation and how many blocks the generation has (0: none).
// Digital blocks are bits from bit 0 of the start byte (I9 is the next
// byte's bit 0), analogue ones 16-bit words. The 0BA7's table from its VM
// mapping, the 0BA8's as LOGO! 8 lays out its process image at byte 1024.
struct LogoBlock {
  const char* Name;
  bool Analogue;
  int Start7, Count7;
  int Start8, Count8;
};
constexpr LogoBlock kLogoBlocks[] = {
    // Longest names first: NAI before NI and AI.
    {"NAI", true, 0, 0, 1262, 32},   {"NAQ", true, 0, 0, 1406, 16},   {"NI", false, 0, 0, 1246, 64},
    {"NQ", false, 0, 0, 1390, 64},   {"AI", true, 926, 8, 1032, 8},   {"AQ", true, 944, 2, 1072, 8},
    {"AM", true, 952, 16, 1118, 64}, {"I", false, 923, 24, 1024, 24}, {"Q", false, 942, 16, 1064, 20},
    {"M", false, 948, 27, 1104, 64},
};
// The V memory a program maps its own values into, in both generations.
constexpr int kLastVByte = 850;

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

ValueMeaning MeaningOf(ValueKind kind, std::int32_t size, const char* type) {
  ValueMeaning meaning;
  meaning.Kind = kind;
  meaning.Size = size;
  meaning.TypeName = type;
  return meaning;
}

}  // namespace

std::optional<LogoGeneration> LogoGenerationOf(const std::string& word) {
  if (word == "0BA7") return LogoGeneration::Ba7;
  if (word == "0BA8") return LogoGeneration::Ba8;
  return std::nullopt;
}

const char* LogoGenerationName(LogoGeneration generation) {
  return generation == LogoGeneration::Ba7 ? "0BA7" : "0BA8";
}

int LogoLastByte(LogoGeneration generation) {
  // 0BA7: AM16 ends it (952 + 2 * 16 - 1); 0BA8: NAQ16 (1406 + 2 * 16 - 1).
  return generation == LogoGeneration::Ba7 ? 983 : 1437;
}

std::optional<TypedAddress> ParseLogoName(const std::string& text, LogoGeneration generation) {
  TypedAddress typed;
  const bool ba7 = generation == LogoGeneration::Ba7;
  for (const LogoBlock& block : kLogoBlocks) {
    const std::string name = block.Name;
    if (text.compare(0, name.size(), name) != 0 || !AllDigits(text.substr(name.size()))) continue;
    const int number = std::stoi(text.substr(name.size()));
    const int count = ba7 ? block.Count7 : block.Count8;
    const int start = ba7 ? block.Start7 : block.Start8;
    typed.Meaning = block.Analogue ? MeaningOf(ValueKind::Signed, 2, "INT") : MeaningOf(ValueKind::Bit, 1, "BOOL");
    if (count == 0) {
      typed.Meaning.Problem = name + " blocks (network " + (block.Analogue ? "analogue " : "") +
                              (name.back() == 'I' ? "inputs" : "outputs") +
                              ") are a LOGO! 0BA8's; for a LOGO! 8 write \"SPS-LOGO...: 0BA8\"";
    } else if (number < 1 || number > count) {
      typed.Meaning.Problem = "a LOGO! " + std::string(LogoGenerationName(generation)) + " has " + name + "1 to " +
                              name + std::to_string(count);
    }
    const int index = typed.Meaning.Problem.empty() ? number - 1 : 0;
    if (block.Analogue) {
      typed.Address = ByteAddress{'D', 1, start + 2 * index};
    } else {
      typed.Address = ByteAddress{'D', 1, start + index / 8};
      typed.Meaning.Bit = index % 8;
    }
    return typed;
  }
  // V memory: V10.3 a bit, VB10 a byte, VW10 a word, VD10 a double word.
  if (text.size() < 2 || text[0] != 'V') return std::nullopt;
  const char letter = text[1];
  const bool bit = letter >= '0' && letter <= '9';
  if (!bit && letter != 'B' && letter != 'W' && letter != 'D') return std::nullopt;
  const std::string rest = text.substr(bit ? 1 : 2);
  const std::size_t point = rest.find('.');
  if (!AllDigits(rest.substr(0, point)) || (point != std::string::npos) != bit) return std::nullopt;
  const int offset = std::stoi(rest.substr(0, point));
  if (bit) {
    const std::string bitText = rest.substr(point + 1);
    if (bitText.size() != 1 || bitText[0] < '0' || bitText[0] > '7') return std::nullopt;
    typed.Meaning = MeaningOf(ValueKind::Bit, 1, "BOOL");
    typed.Meaning.Bit = bitText[0] - '0';
  } else {
    typed.Meaning = letter == 'B'   ? MeaningOf(ValueKind::Plain, 1, "BYTE")
                    : letter == 'W' ? MeaningOf(ValueKind::Signed, 2, "INT")
                                    : MeaningOf(ValueKind::Signed, 4, "DINT");
  }
  const int last = kLastVByte - (typed.Meaning.Kind == ValueKind::Bit ? 0 : typed.Meaning.Size - 1);
  if (offset > last) {
    typed.Meaning.Problem = "the V memory a LOGO! program maps its values into is bytes 0 to 850: " +
                            (bit ? std::string("V") : text.substr(0, 2)) + " goes up to " +
                            (bit ? "V850.7" : text.substr(0, 2) + std::to_string(last)) +
                            "; the blocks' own values have names (I1, AI1, ...)";
  }
  typed.Address = ByteAddress{'D', 1, typed.Meaning.Problem.empty() ? offset : 0};
  return typed;
}

std::string LogoVAddress(const TypedAddress& typed) {
  const std::string offset = std::to_string(typed.Address.Offset);
  if (typed.Meaning.Kind == ValueKind::Bit) return "V" + offset + "." + std::to_string(typed.Meaning.Bit);
  const std::int32_t size = typed.Meaning.Size;
  return std::string(size == 2 ? "VW" : size == 4 ? "VD" : "VB") + offset;
}

}  // namespace tervalunx
