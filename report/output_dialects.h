#pragma once
// Standard output in the run's OutputDialect. These operations (and the one
// trace-failure line) are the only writers of standard output; every line
// ends in CR LF.

#include <string>

#include "report/dialect.h"

namespace tervalunx {

// What a channel with meaning (a typed profile's) adds to its value in
// PrtgXml; the line dialects show the value and the unit only.
struct ChannelExtras {
  bool Float = false;  // <Float>1</Float>: a REAL or scaled value
  bool HasLimits = false;
  double LimitMaxWarning = 0, LimitMaxError = 0, LimitMinWarning = 0, LimitMinError = 0;
  bool MaxWarning = false, MaxError = false, MinWarning = false, MinError = false;  // which limits are set
  std::string ValueLookup;                                                          // a lookup's id; "" none
};

void EmitStartupError(const std::string& message);
void EmitHeader();
void EmitChannel(const std::string& name, const std::string& value, const std::string& unit,
                 const ChannelExtras& extras = {});
void EmitError(const std::string& message);
void EmitFatalPlcError(const std::string& message);
void EmitSummary(const std::string& text);
void EmitFooter();

// Text placed inside a PRTG XML element, so that the document is well-formed
// UTF-8 XML for every byte: "&", "<" and ">" as entities (one raw "&" makes
// the monitoring server drop the document); a text that is not valid UTF-8 is
// taken as Windows-1252 (typical of these plants' profiles) and converted;
// characters XML 1.0 forbids (controls other than tab, LF and CR, U+FFFE,
// U+FFFF, bytes Windows-1252 leaves undefined) become U+FFFD.
std::string EscapeMarkup(const std::string& text);

// The name with each of " /\[]*():" replaced by "_", for the line dialects.
std::string SanitisedName(const std::string& name);

}  // namespace tervalunx
