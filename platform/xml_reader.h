#pragma once
// A whole XML document in memory, handed over as elements and text, through
// the system's own parser where there is one (Windows: XmlLite) and expat
// elsewhere. Used by the import for the parts of an Excel workbook.

#include <string>
#include <utility>
#include <vector>

namespace tervalunx::platform {

// Names are local names: a prefix ("x:c", "r:id") is dropped, so that a
// workbook reads alike whichever prefix its writer chose. Texts are UTF-8.
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void Start(const std::string& name, const XmlAttributes& attributes) = 0;
  virtual void Text(const std::string& text) = 0;  // may come in pieces
  virtual void End(const std::string& name) = 0;
};

// False with `problem` set when the document is no well-formed XML, or
// declares a document type (no workbook part does; entities are refused so
// that no document can grow in the reading).
bool ReadXml(const std::string& document, XmlHandler& handler, std::string& problem);

}  // namespace tervalunx::platform
