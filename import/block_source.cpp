#include "import/block_source.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "common/text.h"

namespace tervalunx::importing {

namespace {

// ---- The words of a source ------------------------------------------------

enum class Tok { Word, Name, Number, Text, Punct, Comment, Attribute, End };

struct Token {
  Tok Kind = Tok::End;
  std::string Text;  // a word as written, a name without its quotes, a comment without its marks
  int Line = 0;
};

// Why a source cannot be read at all: the line and what was found there.
struct SyntaxError {
  std::string What;
};

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#';
}

std::vector<Token> Tokens(const std::string& text) {
  std::vector<Token> tokens;
  int line = 1;
  std::size_t at = 0;
  const auto fail = [&](int where, const std::string& what) {
    throw SyntaxError{"line " + std::to_string(where) + ": " + what};
  };
  // Runs to `end` from `at`, counting lines; fails at the end of the text.
  const auto until = [&](const std::string& end, const char* unclosed) {
    const int from = line;
    const std::size_t close = text.find(end, at);
    if (close == std::string::npos) fail(from, unclosed);
    for (std::size_t i = at; i < close; ++i) line += text[i] == '\n';
    std::string inner = text.substr(at, close - at);
    at = close + end.size();
    return inner;
  };
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n') {
      ++line, ++at;
    } else if (static_cast<unsigned char>(c) <= 32) {
      ++at;
    } else if (text.compare(at, 2, "//") == 0) {
      const std::size_t end = text.find('\n', at);
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      tokens.push_back({Tok::Comment, Trim(text.substr(at + 2, stop - at - 2)), line});
      at = stop;
    } else if (text.compare(at, 2, "(*") == 0) {
      at += 2;
      const int from = line;
      tokens.push_back({Tok::Comment, Trim(until("*)", "a comment (* is never closed with *)")), from});
    } else if (c == '{') {
      ++at;
      const int from = line;
      tokens.push_back({Tok::Attribute, until("}", "an attribute { is never closed with }"), from});
    } else if (c == '"') {
      ++at;
      const int from = line;
      const std::string name = until("\"", "a name in quotes is never closed");
      if (name.find('\n') != std::string::npos) fail(from, "a name in quotes runs past the end of its line");
      tokens.push_back({Tok::Name, name, from});
    } else if (c == '\'') {
      // A text constant; $ escapes the next character ($' a quote).
      const int from = line;
      std::size_t i = at + 1;
      while (i < text.size() && text[i] != '\'' && text[i] != '\n') i += text[i] == '$' ? 2 : 1;
      if (i >= text.size() || text[i] != '\'') fail(from, "a text in single quotes is never closed on its line");
      tokens.push_back({Tok::Text, text.substr(at + 1, i - at - 1), from});
      at = i + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t i = at;
      // 12, 1.5, 1.0e+003, 16#FF; "1..3" is a number, a range and a number.
      while (i < text.size()) {
        if (IsWordChar(text[i])) {
          ++i;
        } else if (text[i] == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
          ++i;
        } else if ((text[i] == '+' || text[i] == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E')) {
          ++i;
        } else {
          break;
        }
      }
      tokens.push_back({Tok::Number, text.substr(at, i - at), line});
      at = i;
    } else if (IsWordChar(c)) {
      std::size_t i = at;
      while (i < text.size() && IsWordChar(text[i])) ++i;
      tokens.push_back({Tok::Word, text.substr(at, i - at), line});
      at = i;
    } else if (text.compare(at, 2, ":=") == 0 || text.compare(at, 2, "..") == 0) {
      tokens.push_back({Tok::Punct, text.substr(at, 2), line});
      at += 2;
    } else {
      tokens.push_back({Tok::Punct, std::string(1, c), line});
      ++at;
    }
  }
  tokens.push_back({Tok::End, "", line});
  return tokens;
}

// ---- Types as a source writes them -----------------------------------------

struct TypeNode;
using TypePtr = std::shared_ptr<const TypeNode>;

struct MemberNode {
  std::string Name;
  TypePtr Type;
  std::string Comment;
  int Line = 0;  // where the source declares it, from 1
};

struct TypeNode {
  enum Kind { Elementary, Text, Array, Struct, Reference, Other } Form = Elementary;
  std::string Word;  // the type word (INT, STRING[20], ...); a reference's user type; Other's type
  int Bytes = 0;     // Elementary, Text and Other: bytes, 0 for a BOOL (a bit)
  std::vector<std::pair<long, long>> Dims;  // Array: bounds, first index first
  TypePtr Element;                          // Array
  std::vector<MemberNode> Members;          // Struct
};

// Types a data block may hold that no channel shows, with their bytes:
// still laid out, listed as not read. Every other elementary type's bytes
// are the import's own (TypeOf).
struct OtherType {
  const char* Word;
  int Bytes;
};
constexpr OtherType kOther[] = {{"POINTER", 6},   {"ANY", 10},  {"BLOCK_FB", 2}, {"BLOCK_FC", 2}, {"BLOCK_DB", 2},
                                {"BLOCK_SDB", 2}, {"TIMER", 2}, {"COUNTER", 2},  {"LTOD", 8},     {"LDT", 8}};

// A block as read, before it is laid out.
struct BlockNode {
  std::string Name;  // as written: DB12, "Tank data"
  int Number = 0;    // 0 when the source names it only
  TypePtr Type;      // nothing when Why says why it is not laid out
  std::string Why;
};

class SourceParser {
 public:
  SourceParser(std::vector<Token> tokens, std::map<std::string, TypePtr>& types)
      : tokens_(std::move(tokens)), types_(types) {}

  // The data blocks of the source; its user types go into the shared map.
  std::vector<BlockNode> Blocks() {
    std::vector<BlockNode> blocks;
    while (Peek().Kind != Tok::End) {
      const std::string word = Upper(Peek().Text);
      if (Peek().Kind == Tok::Word && word == "TYPE") {
        Type();
      } else if (Peek().Kind == Tok::Word && word == "DATA_BLOCK") {
        blocks.push_back(DataBlock());
      } else if (Peek().Kind == Tok::Word &&
                 (word == "FUNCTION_BLOCK" || word == "FUNCTION" || word == "ORGANIZATION_BLOCK")) {
        SkipTo("END_" + word);  // code: nothing to read
      } else if (Peek().Kind == Tok::Attribute) {
        Next();
      } else {
        Fail("expected DATA_BLOCK, TYPE or a code block, found " + Shown(Peek()));
      }
    }
    return blocks;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw SyntaxError{"line " + std::to_string(Peek().Line) + ": " + what};
  }
  static std::string Shown(const Token& t) {
    if (t.Kind == Tok::End) return "the end of the file";
    return Quoted(t.Kind == Tok::Name ? "\"" + t.Text + "\"" : t.Text);
  }
  // The next token that is no comment.
  const Token& Peek() const {
    std::size_t i = at_;
    while (tokens_[i].Kind == Tok::Comment) ++i;
    return tokens_[i];
  }
  Token Next() {
    while (tokens_[at_].Kind == Tok::Comment) ++at_;
    Token t = tokens_[at_];
    if (t.Kind != Tok::End) ++at_;
    return t;
  }
  bool IsWord(const char* word) const { return Peek().Kind == Tok::Word && Upper(Peek().Text) == word; }
  bool StartsWord(const char* prefix) const {
    return Peek().Kind == Tok::Word && StartsWith(Upper(Peek().Text), prefix);
  }
  bool IsPunct(const char* punct) const { return Peek().Kind == Tok::Punct && Peek().Text == punct; }
  void Expect(const char* punct) {
    if (!IsPunct(punct)) Fail(std::string("expected \"") + punct + "\", found " + Shown(Peek()));
    Next();
  }
  void ExpectWord(const char* word) {
    if (!IsWord(word)) Fail(std::string("expected ") + word + ", found " + Shown(Peek()));
    Next();
  }
  void SkipTo(const std::string& endWord) {
    const int from = Peek().Line;
    while (Peek().Kind != Tok::End && !(Peek().Kind == Tok::Word && Upper(Peek().Text) == endWord)) Next();
    if (Peek().Kind == Tok::End) {
      throw SyntaxError{"line " + std::to_string(from) + ": " + endWord + " is missing"};
    }
    Next();
  }
  // A comment on the line that just ended with `line`'s last token.
  std::string CommentOn(int line) const {
    return tokens_[at_].Kind == Tok::Comment && tokens_[at_].Line == line ? tokens_[at_].Text : std::string();
  }
  // The heading lines of a block: TITLE = text, AUTHOR : x, VERSION : 0.1,
  // KNOW_HOW_PROTECT, attributes; `optimized` set by the access attribute.
  void Heading(bool& optimized) {
    for (;;) {
      if (Peek().Kind == Tok::Attribute) {
        std::string compact;
        for (const char c : Upper(Next().Text)) {
          if (static_cast<unsigned char>(c) > 32) compact += c;
        }
        if (compact.find("S7_OPTIMIZED_ACCESS:='TRUE'") != std::string::npos) optimized = true;
      } else if (IsWord("TITLE")) {
        const int line = Next().Line;  // the title runs to the end of its line
        while (Peek().Kind != Tok::End && Peek().Line == line) Next();
      } else if (IsWord("AUTHOR") || IsWord("FAMILY") || IsWord("NAME") || IsWord("VERSION")) {
        Next();
        Expect(":");
        Next();
      } else if (IsWord("KNOW_HOW_PROTECT") || IsWord("NON_RETAIN") || IsWord("RETAIN") || IsWord("READ_ONLY") ||
                 IsWord("UNLINKED")) {
        Next();
      } else {
        return;
      }
    }
  }
  // A block's or type's name: "Name", DB12, DB 12, UDT 5; its number when it has one.
  std::string BlockName(const char* letters, int& number) {
    number = 0;
    const Token t = Next();
    if (t.Kind == Tok::Name) return t.Text;
    const std::string word = Upper(t.Text);
    const std::string prefix = letters;
    if (t.Kind == Tok::Word && word.compare(0, prefix.size(), prefix) == 0) {
      std::string digits = word.substr(prefix.size());
      if (digits.empty() && Peek().Kind == Tok::Number) digits = Next().Text;
      if (AllDigits(digits) && !digits.empty() && digits.size() <= 5) {
        number = std::stoi(digits);
        return prefix + std::to_string(number);
      }
    }
    throw SyntaxError{"line " + std::to_string(t.Line) + ": expected the name of the " + prefix + ", found " +
                      Shown(t)};
  }
  void Type() {
    const int line = Next().Line;
    int number = 0;
    const std::string name = BlockName("UDT", number);
    bool optimized = false;
    Heading(optimized);
    TypePtr type = TypeOf(0);
    if (IsPunct(";")) Next();
    ExpectWord("END_TYPE");
    if (types_.count(name) != 0) throw SyntaxError{"line " + std::to_string(line) + ": the type " + name + " twice"};
    types_[name] = type;
  }
  BlockNode DataBlock() {
    Next();
    BlockNode block;
    block.Name = BlockName("DB", block.Number);
    bool optimized = false;
    Heading(optimized);
    try {
      Body(block);
    } catch (const Unsupported& unsupported) {
      block.Type.reset();
      block.Why = unsupported.Why;
    }
    SkipTo("END_DATA_BLOCK");
    if (optimized) {
      block.Type.reset();
      block.Why =
          "a block with optimized access (S7_Optimized_Access := 'TRUE') has no fixed offsets: in TIA Portal "
          "clear \"Optimized block access\" in the block's properties (then compile, download and export its "
          "source again), or copy its values into a block with standard access and import that";
    }
    return block;
  }
  // A data block's declaration, up to BEGIN.
  void Body(BlockNode& block) {
    if (IsWord("STRUCT")) {
      block.Type = TypeOf(0);
      if (IsPunct(";")) Next();
    } else if (IsWord("VAR")) {
      auto all = std::make_shared<TypeNode>();
      all->Form = TypeNode::Struct;
      while (IsWord("VAR")) {
        Next();
        while (IsWord("RETAIN") || IsWord("NON_RETAIN") || IsWord("CONSTANT")) Next();
        Members("END_VAR", *all, 1);
        Next();
      }
      block.Type = all;
    } else if (StartsWord("FB") || StartsWord("SFB")) {
      const std::string kind = StartsWord("SFB") ? "SFB" : "FB";
      int number = 0;
      BlockName(kind.c_str(), number);
      block.Why = "an instance data block of " + kind + " " + std::to_string(number) +
                  ": its layout needs the function block's interface, which a data block's source does not hold";
      if (IsPunct(";")) Next();
    } else if (Peek().Kind == Tok::Name || StartsWord("UDT")) {
      // A block of a user type; a TIA source names a function block's
      // instance alike, known then as no type given.
      int number = 0;
      auto reference = std::make_shared<TypeNode>();
      reference->Form = TypeNode::Reference;
      reference->Word = BlockName(Peek().Kind == Tok::Name ? "" : "UDT", number);
      block.Type = reference;
      if (IsPunct(";")) Next();
    } else {
      Fail("expected STRUCT, VAR or the block's type after " + block.Name + ", found " + Shown(Peek()));
    }
    if (!IsWord("BEGIN") && !IsWord("END_DATA_BLOCK")) Fail("expected BEGIN, found " + Shown(Peek()));
  }
  // Members up to `end` (END_STRUCT or END_VAR), which stays to be read.
  void Members(const char* end, TypeNode& into, int depth) {
    while (!IsWord(end)) {
      if (Peek().Kind == Tok::End) Fail(std::string(end) + " is missing");
      const Token name = Next();
      if (name.Kind != Tok::Word && name.Kind != Tok::Name) Fail("expected a member's name, found " + Shown(name));
      while (Peek().Kind == Tok::Attribute) Next();
      Expect(":");
      MemberNode member;
      member.Name = name.Text;
      member.Line = name.Line;
      const bool structure = IsWord("STRUCT");
      // A structure's comment stands on its STRUCT line, any other's after its ";".
      if (structure) member.Comment = CommentAfterNext();
      member.Type = TypeOf(depth);
      if (IsPunct(":=")) {
        // The initial value, to the ";" (brackets and parentheses inside).
        int nesting = 0;
        while (Peek().Kind != Tok::End && !(nesting == 0 && IsPunct(";"))) {
          const Token t = Next();
          if (t.Kind == Tok::Punct && (t.Text == "(" || t.Text == "[")) ++nesting;
          if (t.Kind == Tok::Punct && (t.Text == ")" || t.Text == "]")) --nesting;
        }
      }
      const int line = Peek().Line;
      Expect(";");
      if (!structure) member.Comment = CommentOn(line);
      into.Members.push_back(std::move(member));
    }
  }
  // The comment right after the next token, on its line.
  std::string CommentAfterNext() const {
    std::size_t i = at_;
    while (tokens_[i].Kind == Tok::Comment) ++i;
    const Token& next = tokens_[i + 1 < tokens_.size() ? i + 1 : i];
    return next.Kind == Tok::Comment && next.Line == tokens_[i].Line ? next.Text : std::string();
  }
  long Bound() {
    bool negative = false;
    if (IsPunct("-")) {
      Next();
      negative = true;
    }
    const Token t = Next();
    if (t.Kind != Tok::Number || !AllDigits(t.Text) || t.Text.size() > 6) {
      if (t.Kind == Tok::Word || t.Kind == Tok::Name) {
        throw Unsupported{"an array's bounds are given by a named constant (" + Shown(t) +
                          "): write the numbers in the source, or import a block whose bounds are numbers"};
      }
      throw SyntaxError{"line " + std::to_string(t.Line) + ": expected an array bound, found " + Shown(t)};
    }
    return negative ? -std::stol(t.Text) : std::stol(t.Text);
  }
  TypePtr TypeOf(int depth) {
    if (depth > kMaxSourceNesting) {
      Fail("structures, arrays and types nest deeper than " + std::to_string(kMaxSourceNesting) + " levels");
    }
    auto type = std::make_shared<TypeNode>();
    const Token t = Next();
    const std::string word = Upper(t.Text);
    if (t.Kind == Tok::Name) {
      type->Form = TypeNode::Reference;
      type->Word = t.Text;
      return type;
    }
    if (t.Kind != Tok::Word) {
      throw SyntaxError{"line " + std::to_string(t.Line) + ": expected a type, found " + Shown(t)};
    }
    if (word == "STRUCT") {
      type->Form = TypeNode::Struct;
      Members("END_STRUCT", *type, depth + 1);
      Next();
      return type;
    }
    if (word == "ARRAY") {
      type->Form = TypeNode::Array;
      Expect("[");
      for (;;) {
        const long low = Bound();
        Expect("..");
        const long high = Bound();
        if (high < low) Fail("an array's upper bound " + std::to_string(high) + " is below its lower bound");
        type->Dims.emplace_back(low, high);
        if (!IsPunct(",")) break;
        Next();
      }
      Expect("]");
      long count = 1;
      for (const auto& dim : type->Dims) {
        count *= dim.second - dim.first + 1;
        if (count > 8L * kMaxBlockBytes) {
          Fail("an array of more than " + std::to_string(8L * kMaxBlockBytes) +
               " elements, more than a data block holds");
        }
      }
      ExpectWord("OF");
      type->Element = TypeOf(depth + 1);
      return type;
    }
    if (word == "STRING" || word == "WSTRING") {
      type->Form = TypeNode::Text;
      long length = 254;
      if (IsPunct("[")) {
        Next();
        const Token n = Next();
        if (n.Kind != Tok::Number || !AllDigits(n.Text) || n.Text.size() > 5) {
          if (n.Kind == Tok::Word || n.Kind == Tok::Name) {
            throw Unsupported{"a string's length is given by a named constant (" + Shown(n) + ")"};
          }
          throw SyntaxError{"line " + std::to_string(n.Line) + ": expected a string's length, found " + Shown(n)};
        }
        length = std::stol(n.Text);
        Expect("]");
      }
      const long most = word == "STRING" ? 254 : 16382;
      if (length < 1 || length > most) {
        Fail(word + "[" + std::to_string(length) + "]: a " + word + " holds 1 to " + std::to_string(most) +
             " characters");
      }
      type->Word = word + "[" + std::to_string(length) + "]";
      type->Bytes = word == "STRING" ? static_cast<int>(length) + 2 : 2 * static_cast<int>(length) + 4;
      return type;
    }
    if (word == "UDT" || (word.size() > 3 && word.compare(0, 3, "UDT") == 0 && AllDigits(word.substr(3)))) {
      std::string digits = word.substr(3);
      if (digits.empty() && Peek().Kind == Tok::Number) digits = Next().Text;
      type->Form = TypeNode::Reference;
      type->Word = "UDT" + digits;
      return type;
    }
    for (const OtherType& other : kOther) {
      if (word == other.Word) {
        type->Form = TypeNode::Other;
        type->Word = word;
        type->Bytes = other.Bytes;
        return type;
      }
    }
    if (const Result<TypeForm> elementary = importing::TypeOf(word)) {
      type->Word = word;
      type->Bytes = elementary->Size;  // 0 for a BOOL: a bit
      return type;
    }
    // Any other word names a user type (SCL writes them without quotes).
    type->Form = TypeNode::Reference;
    type->Word = t.Text;
    return type;
  }

 public:
  // A block's problem that passes over that block alone.
  struct Unsupported {
    std::string Why;
  };

 private:
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  std::map<std::string, TypePtr>& types_;
};

// ---- The layout of a block with standard access ------------------------------

// Lays out a block's members as the CPU does: BOOLs bit by bit, a byte on
// the next byte, everything wider on the next even byte; a STRUCT, user
// type, ARRAY or STRING starts on an even byte and is filled to an even end;
// an ARRAY's elements one after the other, the last index fastest (so an
// ARRAY OF BOOL is packed bit by bit). Offsets in bits from the block's start.
class Layout {
 public:
  Layout(int db, const std::map<std::string, TypePtr>& types, std::vector<Symbol>& symbols)
      : db_(db), types_(types), symbols_(symbols) {}

  long Lay(const TypeNode& type) {
    Place(type, "", "", 0, 0);
    return End();
  }

 private:
  struct TooLarge {
    std::string Why;
  };

  long End() const { return (bits_ + 15) / 16 * 2; }
  void ToByte() { bits_ = (bits_ + 7) / 8 * 8; }
  void ToWord() { bits_ = (bits_ + 15) / 16 * 16; }
  void Check() {
    if (bits_ > 8L * kMaxBlockBytes) {
      throw SourceFault{"laid out, it would be larger than the " + std::to_string(kMaxBlockBytes) +
                        " bytes a data block with standard access holds"};
    }
    if (symbols_.size() > kMaxTableRows) {
      throw SourceFault{"it holds more than " + std::to_string(kMaxTableRows) + " values, more than a profile takes"};
    }
  }
  void Emit(const TypeNode& type, const std::string& path, const std::string& comment, int line) {
    const long byte = bits_ / 8;
    std::string address = "DB" + std::to_string(db_) + ".";
    if (type.Form == TypeNode::Elementary && type.Bytes == 0) {
      address += "DBX" + std::to_string(byte) + "." + std::to_string(bits_ % 8);
    } else {
      const char width = type.Form != TypeNode::Elementary ? 'B' : type.Bytes == 2 ? 'W' : type.Bytes == 4 ? 'D' : 'B';
      address += std::string("DB") + width + std::to_string(byte);
    }
    Symbol symbol;
    symbol.Line = line;
    symbol.Name = path;
    symbol.Address = address;
    symbol.Type = type.Word;
    symbol.Comment = comment;
    symbols_.push_back(std::move(symbol));
  }
  void Place(const TypeNode& type, const std::string& path, const std::string& comment, int line, int depth) {
    if (depth > kMaxSourceNesting) {
      throw SourceFault{"its types nest deeper than " + std::to_string(kMaxSourceNesting) +
                        " levels (does a user type hold itself?)"};
    }
    // Empty structures take no room: the steps, not the bytes, bound them.
    if (++steps_ > kMaxLayoutSteps) throw SourceFault{"it has more elements than a data block holds"};
    switch (type.Form) {
      case TypeNode::Elementary:
        if (type.Bytes == 1) ToByte();
        if (type.Bytes > 1) ToWord();
        Emit(type, path, comment, line);
        bits_ += type.Bytes == 0 ? 1 : 8L * type.Bytes;
        break;
      case TypeNode::Text:
      case TypeNode::Other:
        ToWord();
        Emit(type, path, comment, line);
        bits_ += 8L * type.Bytes;
        ToWord();
        break;
      case TypeNode::Struct:
        ToWord();
        for (const MemberNode& member : type.Members) {
          Place(*member.Type, path.empty() ? member.Name : path + "." + member.Name, member.Comment, member.Line,
                depth + 1);
        }
        ToWord();
        break;
      case TypeNode::Reference: {
        const auto found = types_.find(type.Word);
        if (found == types_.end()) {
          throw SourceFault{"the type " + Quoted(type.Word) +
                            " is neither one a data block holds (BOOL, INT, REAL, STRING[n], ...) nor a user type "
                            "given: give the user type's source (.udt, or the source that holds it) in the same "
                            "call, or put it beside the block's source as " +
                            type.Word + ".udt"};
        }
        const TypeNode& resolved = *found->second;
        if (resolved.Form == TypeNode::Reference) {
          Place(resolved, path, comment, line, depth + 1);
        } else {
          ToWord();
          Place(resolved, path, comment, line, depth + 1);
          ToWord();
        }
        break;
      }
      case TypeNode::Array: {
        ToWord();
        std::vector<long> index;
        for (const auto& dim : type.Dims) index.push_back(dim.first);
        for (;;) {
          std::string name = path + "[";
          for (std::size_t i = 0; i < index.size(); ++i) name += (i ? "," : "") + std::to_string(index[i]);
          Place(*type.Element, name + "]", comment, line, depth + 1);
          Check();
          // The last index fastest.
          std::size_t d = index.size();
          while (d > 0 && index[d - 1] == type.Dims[d - 1].second) {
            index[d - 1] = type.Dims[d - 1].first;
            --d;
          }
          if (d == 0) break;
          ++index[d - 1];
        }
        ToWord();
        break;
      }
    }
    Check();
  }

 public:
  struct SourceFault {
    std::string Why;
  };

 private:
  int db_;
  const std::map<std::string, TypePtr>& types_;
  std::vector<Symbol>& symbols_;
  long bits_ = 0;
  long steps_ = 0;
  static constexpr long kMaxLayoutSteps = 4000000;
};

}  // namespace

bool LooksLikeBlockSource(const std::string& text) {
  try {
    const std::vector<Token> tokens = Tokens(text.substr(0, 4096));
    for (const Token& t : tokens) {
      if (t.Kind == Tok::Comment || t.Kind == Tok::Attribute) continue;
      const std::string word = Upper(t.Text);
      return t.Kind == Tok::Word && (word == "DATA_BLOCK" || word == "TYPE" || word == "FUNCTION_BLOCK" ||
                                     word == "FUNCTION" || word == "ORGANIZATION_BLOCK");
    }
  } catch (const SyntaxError&) {
    // Cut inside a comment or a name: look at the words before it.
  }
  return false;
}

UserTypeNames UserTypesOf(const std::string& text) {
  UserTypeNames names;
  const auto add = [](std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  };
  try {
    const std::vector<Token> tokens = Tokens(text);
    const Token* before = nullptr;
    for (const Token& t : tokens) {
      if (t.Kind == Tok::Comment || t.Kind == Tok::Attribute) continue;
      if (t.Kind == Tok::Name && before != nullptr) {
        const std::string word = before->Kind == Tok::Word ? Upper(before->Text) : std::string();
        if (word == "TYPE") add(names.Defined, t.Text);
        const bool typePlace = word == "OF" || (before->Kind == Tok::Punct && before->Text == ":");
        if (typePlace && !t.Text.empty() && t.Text[0] != '.' && t.Text.find_first_of("/\\") == std::string::npos)
          add(names.Used, t.Text);
      }
      before = &t;
    }
  } catch (const SyntaxError&) {
    // The import names the error.
  }
  return names;
}

Result<SourceBlocks> ReadBlockSources(const std::vector<SourceText>& sources, int dbNumber,
                                      const std::map<std::string, int>& numbers) {
  std::map<std::string, TypePtr> types;
  std::vector<BlockNode> blocks;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SourceText& source = sources[i];
    try {
      SourceParser parser(Tokens(source.Text), types);
      std::vector<BlockNode> found = parser.Blocks();
      // The blocks of the file imported; the others give their types.
      if (i + 1 == sources.size()) blocks = std::move(found);
    } catch (const SyntaxError& error) {
      return Result<SourceBlocks>::Failure(source.FileName + ", " + error.What +
                                           ": correct the source, or export it "
                                           "again");
    } catch (const SourceParser::Unsupported& unsupported) {
      return Result<SourceBlocks>::Failure(source.FileName + ": " + unsupported.Why);
    }
  }
  SourceBlocks read;
  std::string numbered;  // the block --db numbered: the first named only by its name
  for (BlockNode& block : blocks) {
    std::string why = block.Why;
    if (const auto known = numbers.find(block.Name); block.Number == 0 && known != numbers.end()) {
      block.Number = known->second;
    } else if (block.Number == 0 && numbered.empty() && dbNumber > 0) {
      block.Number = dbNumber;
      numbered = block.Name;
    } else if (why.empty() && block.Number == 0) {
      why = numbered.empty() ? "the source names the block, not its number: give it with --db (--db 12 for DB12), "
                               "or give the symbol table that names it after the source"
                             : "the source names the block, not its number, and --db numbered " + Quoted(numbered) +
                                   ": import this block's own source with --db";
    }
    if (why.empty() && block.Number > kMaxDataBlock)
      why = "no data block has the number " + std::to_string(block.Number);
    if (why.empty()) {
      std::vector<Symbol> symbols;
      try {
        const long bytes = Layout(block.Number, types, symbols).Lay(*block.Type);
        read.Lengths.emplace_back(block.Number, static_cast<int>(bytes));
        for (Symbol& symbol : symbols) read.Symbols.push_back(std::move(symbol));
        if (read.Symbols.size() > kMaxTableRows) {
          return Result<SourceBlocks>::Failure("the blocks hold more than " + std::to_string(kMaxTableRows) +
                                               " values, more than a profile takes: import them one by one");
        }
        continue;
      } catch (const Layout::SourceFault& fault) {
        why = fault.Why;
      }
    }
    read.PassedOver.push_back((block.Number > 0 ? "DB" + std::to_string(block.Number) : Quoted(block.Name)) + ": " +
                              why);
  }
  if (read.Symbols.empty()) {
    if (blocks.empty()) return Result<SourceBlocks>::Failure("the source holds no data block");
    std::string why;
    for (const std::string& passed : read.PassedOver) why += (why.empty() ? "" : "; ") + passed;
    return Result<SourceBlocks>::Failure(why);
  }
  return read;
}

}  // namespace tervalunx::importing
