// The profile's settings as the sensor takes them, with the line to write.

#include <algorithm>
#include <cstdio>

#include "check/check_parts.h"
#include "common/text.h"
#include "plc/plc_connection.h"
#include "profile/logo_names.h"

namespace tervalunx::checks {

// `host`: the parameters' Host= word, used instead of the profile's address.
void CheckSettings(const ProfileSettings& s, const HostWord& hostWord, const KeyLines& keyLines, Report& report) {
  const std::optional<std::string>& host = hostWord.Host;
  const bool logo = IsLogo(s);
  report.Line("");
  report.Line("Settings (values as read, between quotes)");
  const struct {
    const char* Key;
    const std::string& Value;
    bool Number;
    const char* Example;
  } required[] = {{"IP-Addr....: ", s.IpAddress, false, "192.168.0.1"},
                  {"SPS-Rack...: ", s.Rack, true, "0"},
                  {"SPS-Slot...: ", s.Slot, true, "2"}};
  const auto at = [&](const char* key) {
    const auto found = keyLines.find(key);
    return found == keyLines.end() ? std::string() : LineNumber(found->second) + ": ";
  };
  // The sensor's own rule says which are missing (error 1007).
  const std::vector<std::string> missing = MissingSettings(s, host.has_value());
  for (const auto& field : required) {
    std::int32_t number = 0;
    const auto valid = [&](const std::string& text) {
      return field.Number ? ToWholeNumber(text, number) : ConnectionAddressOf(text) != kRejectedAddress;
    };
    const bool whole = field.Number && ToWholeNumber(field.Value, number);
    // The address as the sensor connects to it, where that differs from the text.
    const std::string address = field.Number ? std::string() : ConnectionAddressOf(field.Value);
    const bool rewritten = !address.empty() && address != kRejectedAddress && address != field.Value;
    report.Line("  " + std::string(field.Key) + Quoted(Shown(field.Value)) +
                (whole ? " = " + std::to_string(number) : "") + (rewritten ? " = " + address : ""));
    if (!field.Number && host) {
      const std::string& problem = hostWord.Problem;
      const std::string& used = hostWord.Address;
      report.Line("  Host=" + *host +
                  " in the parameters: " + (used.empty() ? std::string("no address") : "the run connects to " + used) +
                  " instead of the IP-Addr line");
      if (!problem.empty()) report.Error("the sensor reports " + Quoted("Unit Connection: " + problem));
      continue;
    }
    if (std::find(missing.begin(), missing.end(), field.Key) != missing.end()) {
      report.Error("no " + Quoted(field.Key) + " line with a value: the sensor prints error 1007 and reads " +
                   "nothing; add a line such as " + Quoted(std::string(field.Key) + field.Example) +
                   (field.Number ? ""
                                 : ", or give the sensor " + Quoted("Host=%host") +
                                       " in the monitoring server's parameters (one profile for many machines)"));
      continue;
    }
    if (valid(field.Value)) {
      if (!field.Number && IsDocumentationAddress(address)) {
        report.Error(at(field.Key) + "IP-Addr " + address +
                     " is the example's placeholder (a documentation address that no PLC has): write your PLC's "
                     "address, as " +
                     Quoted(std::string(field.Key) + field.Example));
      }
      continue;
    }
    const std::string dotted = field.Number ? std::string(kRejectedAddress) : DottedDecimalOf(field.Value);
    if (dotted != kRejectedAddress) {
      report.Error(at(field.Key) + NotAHostProblem("IP-Addr " + Quoted(Shown(field.Value)), dotted) + ", as " +
                   Quoted(std::string(field.Key) + field.Example) +
                   "; as written the sensor reports \"Unit Connection: SPS TCP : Invalid address\"");
      continue;
    }
    const std::string word = FirstWordOf(field.Value);
    const std::string consequence =
        field.Number ? "is not a whole number: the sensor ends with exit status 1 and no output"
                     : "is not an IPv4 address written as four numbers from 0 to 255 with points between them: the "
                       "sensor reports \"Unit Connection: SPS TCP : Invalid address\"";
    if (!word.empty() && valid(word)) {
      report.Error(at(field.Key) + Trim(field.Key) + " " + Quoted(Shown(field.Value)) + " " + consequence + "; " +
                   WhyNotTaken(field.Value, word) + "; write " + Quoted(std::string(field.Key) + word));
    } else {
      report.Error(at(field.Key) + Trim(field.Key) + " " + Quoted(Shown(field.Value)) + " " + consequence +
                   "; write it as " + Quoted(std::string(field.Key) + field.Example) +
                   (field.Number ? "" : " with the PLC's address"));
    }
  }
  report.Line("  SPS-Type...: " + Quoted(s.PlcType) + (logo ? " (LOGO! mode)" : " (rack and slot mode)"));
  if (!logo && StartsWith(Upper(Trim(s.PlcType)), "LOGO")) {
    report.Warning(at("SPS-Type...: ") + "SPS-Type " + Quoted(s.PlcType) +
                   " is not exactly LOGO!: the sensor connects by rack and slot and ignores the TSAP lines; write " +
                   Quoted("SPS-Type...: LOGO!"));
  }
  std::int32_t slot = 0;
  if (!logo && (Contains(s.PlcType, "1200") || Contains(s.PlcType, "1500")) && ToWholeNumber(s.Slot, slot) &&
      slot > 1) {
    report.Warning(at("SPS-Slot...: ") + "an " + Trim(s.PlcType) + " answers at slot 1 (or 0), not at slot " +
                   std::to_string(slot) + "; write " + Quoted("SPS-Slot...: 1"));
  }
  if (logo && s.TypedValues) {
    // The generation whose names the lines use; a word that names none is
    // each LOGO! name's error (the Channels section says so).
    report.Line(
        "  SPS-LOGO...: " + (s.LogoModel.empty() ? std::string("0BA8 (no SPS-LOGO line)") : Quoted(s.LogoModel)) +
        (LogoGenerationOf(s.LogoModel.empty() ? "0BA8" : s.LogoModel) ? "" : ": no LOGO! generation"));
  } else if (keyLines.count(kLogoGenerationKey) != 0) {
    report.Warning(at(kLogoGenerationKey) + "SPS-LOGO is ignored: a LOGO!'s names are read in a typed LOGO! profile (" +
                   Quoted("SPS-Type...: LOGO!") + " and " + Quoted(std::string(kTypedValuesKey) + kTypedValuesWord) +
                   ")");
  }
  if (logo) {
    report.Line("  SPS-Local..: " + TsapText(s.LocalTsap));
    report.Line("  SPS-Remote.: " + TsapText(s.RemoteTsap));
    const struct {
      const char* Key;
      const std::string& Value;
    } tsaps[] = {{"SPS-Local..: ", s.LocalTsap}, {"SPS-Remote.: ", s.RemoteTsap}};
    for (const auto& tsap : tsaps) {
      const std::string form = TsapFormOf(tsap.Value);
      if (form == tsap.Value) continue;
      char number[16];
      std::snprintf(number, sizeof number, "0x%04X", TsapNumber(tsap.Value));
      // Another separator is read right (the third character is skipped).
      const bool readRight = !form.empty() && TsapNumber(form) == TsapNumber(tsap.Value);
      const auto finding = readRight ? &Report::Warning : &Report::Error;
      (report.*
       finding)(at(tsap.Key) + Trim(tsap.Key) + " " + Quoted(Shown(tsap.Value)) +
                " is not written hh.hh (two hexadecimal digits, a point, two more), the form the sensor reads: it "
                "reads " +
                number + "; write " + Quoted(std::string(tsap.Key) + (form.empty() ? "01.00" : form)) +
                (form.empty() ? " with the module's TSAP" : ""));
    }
  } else {
    report.Line("  SPS-ConTyp.: " + ConnectionTypeText(s.ConnectionType));
    if (s.ConnectionType == 0) {
      report.Warning(at("SPS-ConTyp.: ") +
                     "the connection type's first letter is none of P, O, S (upper case): the sensor asks for "
                     "connection type 0, none of PG, OP and S7 Basic; write " +
                     Quoted("SPS-ConTyp.: PG"));
    }
    for (const char* key : {"SPS-Local..: ", "SPS-Remote.: "}) {
      if (keyLines.count(key) != 0) {
        report.Warning(at(key) + Trim(key) + " is ignored: TSAPs count only with " + Quoted("SPS-Type...: LOGO!"));
      }
    }
  }
  report.Line("  SPS-Profile: " + Quoted(s.ProfileName));
  report.Line("  Description: " + Quoted(s.Description));
  report.Line(std::string("  SPS-Reads..: ") + (s.SingleReads ? "single (one request per byte)" : "batched"));
}

}  // namespace tervalunx::checks
