#pragma once
// Standard output in the run's OutputDialect. These operations (and the one
// trace-failure line) are the only writers of standard output; every line
// ends in CR LF.

#include <string>

namespace tervalunx {

void EmitStartupError(const std::string& message);
void EmitHeader();
void EmitChannel(const std::string& name, const std::string& value, const std::string& unit);
void EmitError(const std::string& message);
void EmitFatalPlcError(const std::string& message);
void EmitSummary(const std::string& text);
void EmitFooter();

// "&", "<" and ">" as entities, for text placed inside a PRTG XML element:
// one raw "&" in a channel name makes the monitoring server drop the document.
std::string EscapeMarkup(const std::string& text);

// The name with each of " /\[]*():" replaced by "_", for the line dialects.
std::string SanitisedName(const std::string& name);

}  // namespace tervalunx
