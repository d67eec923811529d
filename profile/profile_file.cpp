#include "profile/profile_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>

#include "common/text.h"
#include "common/text_lines.h"
#include "platform/file_lines.h"
#include "profile/logo_names.h"

namespace tervalunx {

namespace {

bool IsDigit(const std::string& c) {
  return c.size() == 1 && c[0] >= '0' && c[0] <= '9';
}

// The text keys; each value is characters 14 to 112 of the line, untrimmed.
struct TextKey {
  const char* Key;
  std::string ProfileSettings::*Field;
};
constexpr TextKey kTextKeys[] = {
    {"IP-Addr....: ", &ProfileSettings::IpAddress},   {"SPS-Rack...: ", &ProfileSettings::Rack},
    {"SPS-Slot...: ", &ProfileSettings::Slot},        {"SPS-Type...: ", &ProfileSettings::PlcType},
    {"SPS-Local..: ", &ProfileSettings::LocalTsap},   {"SPS-Remote.: ", &ProfileSettings::RemoteTsap},
    {"SPS-Profile: ", &ProfileSettings::ProfileName}, {"Description: ", &ProfileSettings::Description},
};

void TakeKeyLine(const std::string& line, ProfileSettings& settings) {
  const std::string key = Copy(line, 1, 13);
  if (key == kTypedValuesKey) {
    // Ours: values with meaning (profile/typed_value.h).
    settings.TypedValues = Trim(Copy(line, 14, 99)) == kTypedValuesWord;
    return;
  }
  if (key == kLogoGenerationKey) {
    // Ours: the LOGO! generation whose names a typed LOGO! profile uses.
    settings.LogoModel = Trim(Copy(line, 14, 99));
    return;
  }
  if (key == "SPS-Reads..: ") {
    // Ours, for a PLC that misbehaves with multi-item requests.
    settings.SingleReads = Trim(Copy(line, 14, 99)) == "Single";
    return;
  }
  if (key == "SPS-ConTyp.: ") {
    // One letter: P 1, O 2, S 3, anything else (or nothing) 0.
    settings.ConnectionType = static_cast<std::int16_t>(Pos(Copy(line, 14, 1), "POS"));
    return;
  }
  for (const TextKey& text : kTextKeys) {
    if (key == text.Key) {
      settings.*text.Field = Copy(line, 14, 99);
      return;
    }
  }
}

class ProfileBuilder {
 public:
  ProfileBuilder(const std::string& selectionWord, const std::string& areaFilter)
      : selectionWord_(selectionWord), areaFilter_(areaFilter) {
    profile_.Table.fill(kEmptySlot);
  }

  void Take(const std::string& line, BeyondCut beyond) {
    TakeKeyLine(line, profile_.Settings);
    // Past a full table further lines are passed over; they are still read
    // for their key lines.
    if (TableFull(count_)) return;
    std::string entry = SymbolEntry(line, selectionWord_, areaFilter_, beyond);
    if (!entry.empty()) {
      profile_.Table[count_++] = std::move(entry);
      profile_.SymbolLines.push_back(Copy(line, 3, 999));
    } else if (StartsWith(line, "* ") && IsSelected(line, selectionWord_, areaFilter_, beyond) &&
               others_ < kWalkedSlots) {
      ++others_;  // a line the byte rules pass over: read only by a typed profile
      profile_.SymbolLines.push_back(Copy(line, 3, 999));
    }
  }

  Profile Finish() {
    std::string& type = profile_.Settings.PlcType;
    if (Copy(type, 1, 5) == "S7 - ") type = "S7-" + Copy(type, 6, 99);
    return std::move(profile_);
  }

 private:
  const std::string& selectionWord_;
  const std::string& areaFilter_;
  Profile profile_;
  std::size_t count_ = 0;   // lines taken into the table
  std::size_t others_ = 0;  // selected lines the byte rules pass over
};

}  // namespace

namespace {

// Rule 3: the selection word occurs in the line (anywhere, past the kept
// characters too), or it is exactly "All".
bool HasSelectionWord(const std::string& line, const std::string& selectionWord, BeyondCut beyond) {
  return selectionWord == "All" || Contains(line, selectionWord) || (beyond.SelectionWord && !selectionWord.empty());
}

// Rule 4: the area word's letter, when there is one.
bool InFilteredArea(const std::string& line, const std::string& areaFilter) {
  return areaFilter.empty() || Copy(line, 3, 1) == areaFilter;
}

}  // namespace

bool IsSelected(const std::string& line, const std::string& selectionWord, const std::string& areaFilter,
                BeyondCut beyond) {
  return HasSelectionWord(line, selectionWord, beyond) && InFilteredArea(line, areaFilter);
}

SymbolRule FirstFailedSymbolRule(const std::string& line, const std::string& selectionWord,
                                 const std::string& areaFilter, BeyondCut beyond) {
  const std::string letter = Copy(line, 3, 1);
  const bool dataBlock = StartsWith(line, "* DB");
  if (!StartsWith(line, "* ")) return SymbolRule::NotASymbolLine;
  if (IsDigit(Copy(line, 4, 1))) return SymbolRule::BitAddress;
  if (!HasSelectionWord(line, selectionWord, beyond)) return SymbolRule::NotSelected;
  if (!InFilteredArea(line, areaFilter)) return SymbolRule::OtherArea;
  if (dataBlock && !IsDigit(Copy(line, 5, 1))) return SymbolRule::NoDataBlockNumber;
  if (letter.empty() || !IsByteLineArea(letter[0])) return SymbolRule::NotAnAreaLetter;
  if (dataBlock && !Contains(line, "DBB") && !beyond.Dbb) return SymbolRule::NoDbb;
  if (Copy(line, 4, 1) != "B") return SymbolRule::NotAByte;
  return SymbolRule::Accepted;
}

const char* ProfileKeyOf(const std::string& line) {
  const std::string key = Copy(line, 1, 13);
  for (const char* known : kProfileKeys) {
    if (key == known) return known;
  }
  return nullptr;
}

std::string SymbolEntry(const std::string& line, const std::string& selectionWord, const std::string& areaFilter,
                        BeyondCut beyond) {
  if (FirstFailedSymbolRule(line, selectionWord, areaFilter, beyond) != SymbolRule::Accepted) return std::string();
  const std::string letter = Copy(line, 3, 1);
  // The colon is searched in characters 5 to 103 only.
  const std::string searched = Copy(line, 5, 99);
  const std::size_t colon = Pos(":", searched);
  const std::string address = colon == 0 ? std::string() : Copy(searched, 1, static_cast<long long>(colon) - 1);
  const std::string padded = "00000000" + address;
  const std::string sortKey = AreaOf(letter[0]).TableKey + Copy(padded, static_cast<long long>(padded.size()) - 7, 8);
  return sortKey + Copy(line, 3, 999);
}

namespace {

// The words a profile line's rules look for anywhere in it, in the order
// BeyondOf reads them back.
std::vector<std::string> WatchedWords(const std::string& selectionWord) {
  return {selectionWord, "DBB"};
}

BeyondCut BeyondOf(const TextLineReader& reader) {
  return BeyondCut{reader.Seen(0), reader.Seen(1)};
}

}  // namespace

void ForEachProfileLine(const std::string& path, const std::string& selectionWord,
                        const std::function<void(const std::string&, BeyondCut)>& each) {
  platform::ForEachFileLine(
      path, kProfileLineChars, WatchedWords(selectionWord),
      [&](const std::string& line, const TextLineReader& reader) {
        each(line, BeyondOf(reader));
        return true;
      },
      kMaxProfileBytes, "profile");
}

Profile ReadProfile(const std::string& path, const std::string& selectionWord, const std::string& areaFilter) {
  ProfileBuilder builder(selectionWord, areaFilter);
  ForEachProfileLine(path, selectionWord,
                     [&](const std::string& line, BeyondCut beyond) { builder.Take(line, beyond); });
  return builder.Finish();
}

Profile ReadProfileFromText(const std::string& bytes, const std::string& selectionWord, const std::string& areaFilter) {
  ProfileBuilder builder(selectionWord, areaFilter);
  std::size_t at = 0;
  TextLineReader reader(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
      },
      kProfileLineChars);
  reader.Watch(WatchedWords(selectionWord));
  std::string line;
  while (reader.Next(line)) builder.Take(line, BeyondOf(reader));
  return builder.Finish();
}

std::optional<TypedAddress> TypedAddressIn(const std::string& entry, const ProfileSettings& settings) {
  const std::string text = entry.substr(0, entry.find(':'));
  const std::optional<LogoGeneration> generation =
      LogoGenerationOf(settings.LogoModel.empty() ? "0BA8" : settings.LogoModel);
  std::optional<TypedAddress> logo = ParseLogoName(text, generation.value_or(LogoGeneration::Ba8));
  if (!IsLogo(settings)) {
    std::optional<TypedAddress> typed = TypedAddressOfEntry(entry);
    if (typed || !logo) return typed;
    logo->Meaning.Problem = text +
                            " is a LOGO!'s name: it is read in a LOGO! profile (\"SPS-Type...: LOGO!\"); an S7 "
                            "CPU's inputs, outputs and flags are E0.0, A0.0, M0.0";
    return logo;
  }
  if (logo) {
    if (!generation)
      logo->Meaning.Problem =
          "\"SPS-LOGO...: " + settings.LogoModel + "\" names no LOGO! generation: write 0BA7 or 0BA8";
    return logo;
  }
  std::optional<TypedAddress> typed = TypedAddressOfEntry(entry);
  if (!typed || settings.LogoModel.empty() || !generation || !typed->Meaning.Problem.empty() ||
      typed->Meaning.Kind == ValueKind::CpuState)
    return typed;
  const int last = LogoLastByte(*generation);
  if (typed->Address.Area != 'D' || typed->Address.Db != 1) {
    typed->Meaning.Problem = std::string(
        "a LOGO! serves its V memory as DB1 alone: write its name (I1, AI1, V10.3) or "
        "DB1.DBX, DBB, DBW, DBD");
  } else if (typed->Address.Offset + std::max<std::int32_t>(typed->Meaning.Size, 1) - 1 > last) {
    typed->Meaning.Problem = "past the V memory of a LOGO! " + std::string(LogoGenerationName(*generation)) +
                             " (DB1 bytes 0 to " + std::to_string(last) + ")";
  }
  return typed;
}

namespace {

// A typed line as a channel; nothing when its address has no typed form
// (then it is passed over, as every such line of an untyped profile).
std::optional<Channel> TypedChannelOf(const std::string& entry, const ProfileSettings& settings) {
  const std::optional<TypedAddress> typed = TypedAddressIn(entry, settings);
  if (!typed) return std::nullopt;
  Channel channel;
  channel.Address = typed->Address;
  channel.AreaName = typed->Meaning.Kind == ValueKind::CpuState ? "CPU" : AreaOf(typed->Address.Area).ByteName;
  channel.Entry = entry;
  // A byte line's name is what its table entry keeps, as in a profile
  // without the key line; its meaning words come from the whole line.
  const std::string named = typed->Meaning.Kind == ValueKind::Plain ? LeadingBytes(entry, 99) : entry;
  channel.Name = NameOfEntry(named);
  channel.Meaning = typed->Meaning;
  ApplyMeaningWords(entry, channel.Meaning);
  if (channel.Meaning.Problem.empty()) channel.Meaning.Problem = MeaningWordsInTheName(entry);
  return channel;
}

// The typed order: area, data block, byte offset, the byte before its bits.
ChannelOrderKey OrderOf(const Channel& channel) {
  const ValueMeaning& meaning = channel.Meaning;
  return ChannelOrder(channel.Address, meaning.Kind == ValueKind::Bit ? meaning.Bit : -1,
                      meaning.Kind == ValueKind::CpuState);
}

}  // namespace

std::vector<std::string> MissingSettings(const ProfileSettings& settings, bool hostGiven) {
  std::vector<std::string> missing;
  if (settings.IpAddress.empty() && !hostGiven) missing.push_back("IP-Addr....: ");
  if (settings.Rack.empty()) missing.push_back("SPS-Rack...: ");
  if (settings.Slot.empty()) missing.push_back("SPS-Slot...: ");
  return missing;
}

ChannelList ChannelListOf(const Profile& profile) {
  ChannelList list = DecodeChannels(profile.Table);
  if (!profile.Settings.TypedValues) return list;
  // A typed profile's channels come from the whole lines, bytes included;
  // the table still gives the entry at which the run ends, if any.
  list.Channels.clear();
  list.PassedOver.clear();
  for (const std::string& entry : profile.SymbolLines) {
    if (list.Channels.size() >= kWalkedSlots) break;
    if (std::optional<Channel> channel = TypedChannelOf(entry, profile.Settings))
      list.Channels.push_back(std::move(*channel));
  }
  std::stable_sort(list.Channels.begin(), list.Channels.end(),
                   [](const Channel& a, const Channel& b) { return OrderOf(a) < OrderOf(b); });
  return list;
}

}  // namespace tervalunx
