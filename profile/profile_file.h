#pragma once
// The profile: its key lines fill ProfileSettings, selected symbol lines fill
// the ChannelTable (each entry led by its 10-character sort key).

#include <cstdint>
#include <functional>
#include <string>

#include "profile/channel_table.h"
#include "profile/typed_value.h"

namespace tervalunx {

// Connection settings of the profile. Texts hold at most 99 characters.
struct ProfileSettings {
  std::string IpAddress;            // PLC address as written; ConnectionAddressOf gives what is dialled
  std::string Rack;                 // text; converted to a number before connecting
  std::string Slot;                 // text; converted to a number before connecting
  std::string PlcType;              // exactly "LOGO!" selects LOGO! mode (IsLogo)
  std::string LocalTsap;            // "hh.hh" form, LOGO! mode only
  std::string RemoteTsap;           // "hh.hh" form, LOGO! mode only
  std::string ProfileName;          // shown in the "SNS Params: " trace line
  std::string Description;          // shown in the closing summary
  std::int16_t ConnectionType = 1;  // 1 PG, 2 OP, 3 S7 Basic, 0 other letter
  bool SingleReads = false;         // "SPS-Reads..: Single": one request per byte, no batches
  bool TypedValues = false;         // "SPS-Values.: Typed": bits, words, types, units, limits (ChannelListOf)
  std::string LogoModel;            // "SPS-LOGO...: " word, trimmed: 0BA7 or 0BA8 ("" none: 0BA8)
};

// LOGO! mode: the type is exactly "LOGO!" (case, blanks and all).
inline bool IsLogo(const ProfileSettings& settings) {
  return settings.PlcType == "LOGO!";
}

// The keys whose value a run needs and the settings lack ("IP-Addr....: ",
// "SPS-Rack...: ", "SPS-Slot...: "; the address not when Host= gives it):
// with any of them the sensor prints error 1007 and reads nothing.
std::vector<std::string> MissingSettings(const ProfileSettings& settings, bool hostGiven);

// A typed line's address as the profile's settings read it: in a LOGO!
// profile a LOGO! name (I1, AI1, V10.3) is its DB1 address, and with the
// generation's key line an S7 address must lie in its V memory; in an S7
// profile a LOGO! name is the line's error. Nothing when the address has no
// typed form.
std::optional<TypedAddress> TypedAddressIn(const std::string& entry, const ProfileSettings& settings);

// What ReadProfile leaves: the settings and the raw table, in file order.
struct Profile {
  ProfileSettings Settings;
  ChannelSlots Table;  // entries led by their sort keys; kEmptySlot after the last
  // Every selected symbol line, taken into the table or not, from its 3rd
  // character and whole as read, in file order: a typed profile's channels,
  // whose meaning words may stand past the table entry's 99 characters.
  std::vector<std::string> SymbolLines;
};

// Reads the profile at a Windows-form path with the ParameterLine's
// selection word and area filter. A file that cannot be opened or read, or
// one larger than kMaxProfileBytes, is an UnhandledFailure.
Profile ReadProfile(const std::string& path, const std::string& selectionWord, const std::string& areaFilter);

// The same over profile bytes held in memory.
Profile ReadProfileFromText(const std::string& bytes, const std::string& selectionWord, const std::string& areaFilter);

// The channels a run reads, of a profile whose table is sorted and stripped:
// the table's as DecodeChannels gives them; in a typed profile also its
// typed lines, every channel with the meaning of its words, in the order by
// area (E, A, M, data blocks by number, the CPU last), then byte offset, a
// byte's bits after it, then file order.
ChannelList ChannelListOf(const Profile& profile);

// What a line holds past the characters kept of it (kProfileLineChars): the
// words its rules look for anywhere in the whole line.
struct BeyondCut {
  bool SelectionWord = false;  // the selection word occurs there (or straddles the cut)
  bool Dbb = false;            // "DBB" occurs there
};

// The table entry for one symbol line, or "" when the line is rejected.
std::string SymbolEntry(const std::string& line, const std::string& selectionWord, const std::string& areaFilter,
                        BeyondCut beyond = {});

// The symbol-line rules in the order they are tested; a line is accepted when
// none fails.
enum class SymbolRule {
  Accepted,
  NotASymbolLine,     // does not begin with "* "
  BitAddress,         // a digit right after the area letter (E0.3)
  NotSelected,        // the selection word does not occur in the line
  OtherArea,          // another area than the area word asks for
  NoDataBlockNumber,  // "* DB" not followed by a digit
  NotAnAreaLetter,    // third character not E, A, M or D
  NoDbb,              // a data-block line without "DBB"
  NotAByte,           // fourth character not B (MW10, a word)
};
SymbolRule FirstFailedSymbolRule(const std::string& line, const std::string& selectionWord,
                                 const std::string& areaFilter, BeyondCut beyond = {});

// Rules 3 and 4 alone: the selection word and the area word choose the line.
bool IsSelected(const std::string& line, const std::string& selectionWord, const std::string& areaFilter,
                BeyondCut beyond = {});

// Reads the profile at a Windows-form path line by line, each cut to
// kProfileLineChars, with what lies beyond the cut for the symbol-line rules.
void ForEachProfileLine(const std::string& path, const std::string& selectionWord,
                        const std::function<void(const std::string&, BeyondCut)>& each);

// The twelve keys, 13 characters each (the nine of the format and ours,
// SPS-Reads.., SPS-Values. and SPS-LOGO...); the key a line begins with, or
// null.
constexpr const char* kProfileKeys[] = {
    "IP-Addr....: ", "SPS-Rack...: ", "SPS-Slot...: ", "SPS-Type...: ", "SPS-ConTyp.: ", "SPS-Local..: ",
    "SPS-Remote.: ", "SPS-Profile: ", "Description: ", "SPS-Reads..: ", "SPS-Values.: ", "SPS-LOGO...: "};
const char* ProfileKeyOf(const std::string& line);

}  // namespace tervalunx
