// XML through XmlLite on Windows (part of the system since Vista, loaded when
// first needed) and through expat elsewhere.

#include "platform/xml_reader.h"

#include <climits>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
// windows.h before the COM headers
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>
#else
#include <expat.h>
#endif

namespace tervalunx::platform {

#ifdef _WIN32

namespace {

std::string Utf8Of(const WCHAR* text, UINT length) {
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  return out;
}

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderFunction XmlReaderFactory() {
  static const CreateXmlReaderFunction create = [] {
    HMODULE module = LoadLibraryW(L"xmllite.dll");
    return module ? reinterpret_cast<CreateXmlReaderFunction>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, "CreateXmlReader")))
                  : nullptr;
  }();
  return create;
}

template <typename T>
struct Released {
  T* Pointer = nullptr;
  ~Released() {
    if (Pointer) Pointer->Release();
  }
};

}  // namespace

bool ReadXml(const std::string& document, XmlHandler& handler, std::string& problem) {
  const CreateXmlReaderFunction create = XmlReaderFactory();
  if (!create) {
    problem = "Windows' XML reader (xmllite.dll) could not be loaded";
    return false;
  }
  if (document.size() > UINT_MAX) {
    problem = "too large";
    return false;
  }
  Released<IStream> stream;
  stream.Pointer =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()), static_cast<UINT>(document.size()));
  Released<IXmlReader> reader;
  if (!stream.Pointer || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.Pointer), nullptr)) ||
      FAILED(reader.Pointer->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader.Pointer->SetInput(stream.Pointer))) {
    problem = "Windows' XML reader could not be started";
    return false;
  }
  XmlNodeType type;
  HRESULT result;
  while ((result = reader.Pointer->Read(&type)) == S_OK) {
    const WCHAR* text = nullptr;
    UINT length = 0;
    if (type == XmlNodeType_Element) {
      reader.Pointer->GetLocalName(&text, &length);
      const std::string name = Utf8Of(text, length);
      const bool empty = reader.Pointer->IsEmptyElement();
      XmlAttributes attributes;
      for (HRESULT more = reader.Pointer->MoveToFirstAttribute(); more == S_OK;
           more = reader.Pointer->MoveToNextAttribute()) {
        const WCHAR* value = nullptr;
        UINT valueLength = 0;
        reader.Pointer->GetLocalName(&text, &length);
        reader.Pointer->GetValue(&value, &valueLength);
        attributes.emplace_back(Utf8Of(text, length), Utf8Of(value, valueLength));
      }
      reader.Pointer->MoveToElement();
      handler.Start(name, attributes);
      if (empty) handler.End(name);
    } else if (type == XmlNodeType_EndElement) {
      reader.Pointer->GetLocalName(&text, &length);
      handler.End(Utf8Of(text, length));
    } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA || type == XmlNodeType_Whitespace) {
      reader.Pointer->GetValue(&text, &length);
      handler.Text(Utf8Of(text, length));
    }
  }
  if (FAILED(result)) {
    UINT line = 0;
    reader.Pointer->GetLineNumber(&line);
    problem = "no well-formed XML (line " + std::to_string(line) + ")";
    return false;
  }
  return true;
}

#else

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

#endif

}  // namespace tervalunx::platform
