// XML through XmlLite, part of Windows since Vista, loaded when first
// needed (MinGW has no import library for it).

#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/xml_reader.h"
// windows.h before the COM headers
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

namespace tervalunx::platform {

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

}  // namespace tervalunx::platform
