// XML through expat: elements, attributes and text handed over as they
// come; a document type is refused.

#include <expat.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/xml_reader.h"

namespace tervalunx::platform {

namespace {

// expat hands over qualified names ("x:c"); XmlLite gives the local name.
std::string LocalName(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

struct ExpatRun {
  XmlHandler* Handler = nullptr;
  XML_Parser Parser = nullptr;
  bool DocumentType = false;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* run = static_cast<ExpatRun*>(data);
  XmlAttributes pairs;
  for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
    pairs.emplace_back(LocalName(attributes[i]), attributes[i + 1]);
  }
  run->Handler->Start(LocalName(name), pairs);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  static_cast<ExpatRun*>(data)->Handler->End(LocalName(name));
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  static_cast<ExpatRun*>(data)->Handler->Text(std::string(text, static_cast<std::size_t>(length)));
}

void XMLCALL OnDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* run = static_cast<ExpatRun*>(data);
  run->DocumentType = true;
  XML_StopParser(run->Parser, XML_FALSE);
}

}  // namespace

bool ReadXml(const std::string& document, XmlHandler& handler, std::string& problem) {
  if (document.size() > static_cast<std::size_t>(INT_MAX)) {
    problem = "too large";
    return false;
  }
  ExpatRun run;
  run.Handler = &handler;
  // The encoding the document declares (UTF-8 when none); handed on as UTF-8.
  run.Parser = XML_ParserCreate(nullptr);
  if (!run.Parser) {
    problem = "out of memory";
    return false;
  }
  XML_SetUserData(run.Parser, &run);
  XML_SetElementHandler(run.Parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(run.Parser, OnText);
  XML_SetStartDoctypeDeclHandler(run.Parser, OnDocumentType);
  const bool whole =
      XML_Parse(run.Parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
  if (run.DocumentType) {
    problem = "declares a document type, which no workbook part does";
  } else if (!whole) {
    problem = "no well-formed XML (line " + std::to_string(XML_GetCurrentLineNumber(run.Parser)) + ": " +
              XML_ErrorString(XML_GetErrorCode(run.Parser)) + ")";
  }
  XML_ParserFree(run.Parser);
  return whole && !run.DocumentType;
}

}  // namespace tervalunx::platform
