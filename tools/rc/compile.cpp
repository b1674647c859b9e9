// compile.cpp - reading a resource script: the tokens, the #define and
// #include lines, and the DIALOG, ICON, BITMAP and RCDATA statements, each
// turned into the bytes of w16/layer.h's formats.
//
// Default styles, as the platform's resource compiler applies them: a dialog
// without STYLE is WS_POPUP | WS_BORDER | WS_SYSMENU, CAPTION adds WS_CAPTION
// and FONT adds DS_SETFONT; every control is WS_CHILD | WS_VISIBLE and
//   LTEXT/CTEXT/RTEXT  static, SS_LEFT/SS_CENTER/SS_RIGHT | WS_GROUP
//   PUSHBUTTON         button, BS_PUSHBUTTON | WS_TABSTOP
//   DEFPUSHBUTTON      button, BS_DEFPUSHBUTTON | WS_TABSTOP
//   EDITTEXT           edit, ES_LEFT | WS_BORDER | WS_TABSTOP
//   ICON               static, SS_ICON
//   CONTROL            the style given
// An optional style after a statement's coordinates is combined with its
// defaults: each term ORed in, or with NOT taken out.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../common/hostfile.h"
#include "bytes.h"
#include "rc.h"
#include "w16/windows.h"

namespace {

// Every resource file is far below this; a larger one is taken for a mistake.
constexpr uintmax_t kMostFileBytes = 16u << 20;

// Folds every outcome but Ok into false, so the callers have one message for all of them.
bool ReadRegularFile(const std::string& path, std::string* out) {
  return tools::ReadRegularFile(path, kMostFileBytes, out) == tools::HostFileRead::Ok;
}

}  // namespace

namespace rc {
namespace {

// ---- Tokens ------------------------------------------------------------------

enum class Tok { End, Number, String, Name, Punct };

// One lexical unit. The kind decides which of the other fields mean anything; the line is where
// the token starts, kept for messages.
struct Token {
  Tok kind = Tok::End;
  std::string text;    // Name: the name; String: the bytes; Punct: the character
  uint32_t value = 0;  // Number
  bool isLong = false; // Number with an L suffix
  int line = 0;
};

// A character as a message shows it: itself when printable, else 0xHH, so
// that an error stays one line.
std::string Shown(char c) {
  // Where char is signed, a byte from 0x80 up would otherwise be negative and print as eight
  // hexadecimal digits.
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string(1, c);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", u);
  return hex;
}

// Thrown inside the compiler only; CompileText turns it into *error.
struct CompileError {
  std::string message;
};

// Turns the script into tokens on demand and carries out the preprocessor lines on the way. A
// #define takes effect when Next passes over it, so the table holds just the names defined ahead
// of the token last returned. Errors leave as an exception through Fail, never as a special token.
class Lexer {
 public:
  // Keeps a reference to the text, which must outlive the lexer; the other two strings are copied.
  Lexer(const std::string& text, const std::string& name, const std::string& baseDir)
      : text_(text), name_(name), baseDir_(baseDir) {}

  const std::string& name() const { return name_; }
  const std::string& baseDir() const { return baseDir_; }
  // The parser asks with count before it indexes, since indexing an unknown name would add it with
  // the value 0.
  std::map<std::string, uint32_t>& defines() { return defines_; }

  // Control bytes of the script that a message quotes (a file name with a
  // line feed in it) are shown as 0xHH, so that an error is one line.
  [[noreturn]] void Fail(int line, const std::string& message) const {
    std::string shown;
    for (char c : message) shown += static_cast<unsigned char>(c) < 0x20 ? Shown(c) : std::string(1, c);
    throw CompileError{name_ + ":" + std::to_string(line) + ": " + shown};
  }

  // Decides the kind by the first character of the token. At the end of the text it returns an End
  // token, and does so again on every further call.
  Token Next() {
    SkipBlanks();
    Token token;
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    char c = text_[pos_];
    if (c == '"') {
      token.kind = Tok::String;
      token.text = ReadString();
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      token.kind = Tok::Number;
      ReadNumber(&token);
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      token.kind = Tok::Name;
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
        token.text += text_[pos_++];
    } else if (std::strchr(",|(){}-", c) != nullptr) {
      // A minus is a token of its own: ReadNumber never sees a sign, and the parser's Number
      // applies it.
      token.kind = Tok::Punct;
      token.text = std::string(1, c);
      pos_++;
    } else {
      Fail(line_, "unexpected character '" + Shown(c) + "'");
    }
    return token;
  }

 private:
  // Blanks, line ends, comments and preprocessor lines.
  void SkipBlanks() {
    // Stops only at a character that begins a token or at the end of the text. Directives are
    // handled inside the loop, so one call consumes several in a row.
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        line_++;
        pos_++;
        atLineStart_ = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        pos_++;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') pos_++;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        int startLine = line_;
        size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string::npos) Fail(startLine, "comment is not closed");
        // The line feeds inside the comment are counted here, because the jump below bypasses the
        // branch that counts them; otherwise later messages would name too small a line.
        for (size_t i = pos_; i < end; i++)
          if (text_[i] == '\n') line_++;
        pos_ = end + 2;
      } else if (c == '#' && atLineStart_) {
        Directive();
      } else {
        // From here to the next line feed a '#' is no directive, and Next rejects it as an
        // unexpected character.
        atLineStart_ = false;
        return;
      }
    }
  }

  // One preprocessor line: #define NAME NUMBER, #include "file" or <file>.
  void Directive() {
    // A directive ends at the first line feed; a backslash at the end of the line does not
    // continue it.
    size_t end = text_.find('\n', pos_);
    std::string line = text_.substr(pos_ + 1, end == std::string::npos ? std::string::npos
                                                                         : end - pos_ - 1);
    // The line feed itself is left for SkipBlanks, which counts it and sets atLineStart_ again.
    // Until then line_ still names the directive's line, which the messages below rely on.
    pos_ = end == std::string::npos ? text_.size() : end;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "define") {
      std::string defName, value;
      words >> defName >> value;
      if (defName.empty() || !(std::isalpha(static_cast<unsigned char>(defName[0])) ||
                               defName[0] == '_'))
        Fail(line_, "#define needs a name");
      uint32_t number;
      // A #define in the script itself must have a numeric value, while Include skips those that
      // have none.
      if (!ParseNumberWord(value, &number)) Fail(line_, "#define " + defName + " needs a number");
      // A second #define of a name replaces the first without a message.
      defines_[defName] = number;
    } else if (keyword == "include") {
      std::string target;
      // The rest of the line is taken whole, so a quoted file name may hold blanks. The blanks
      // around it are trimmed, and so is the carriage return of a script with CRLF line ends.
      std::getline(words, target);
      size_t first = target.find_first_not_of(" \t");
      target = first == std::string::npos ? "" : target.substr(first);
      while (!target.empty() && (target.back() == ' ' || target.back() == '\t' ||
                                 target.back() == '\r'))
        target.pop_back();
      if (target.size() >= 2 && target.front() == '<' && target.back() == '>') return;  // built in
      if (target.size() < 2 || target.front() != '"' || target.back() != '"')
        Fail(line_, "#include needs \"file\" or <file>");
      Include(target.substr(1, target.size() - 2));
    } else {
      Fail(line_, "unsupported directive #" + keyword);
    }
  }

  // An included header contributes its #define lines; everything else in it
  // (comments, guards, declarations) is passed over.
  void Include(const std::string& file) {
    // A relative name is looked up from baseDir_, an absolute one is used as it is.
    std::string path = file.size() && file[0] == '/' ? file : baseDir_ + "/" + file;
    std::string contents;
    if (!ReadRegularFile(path, &contents)) Fail(line_, "cannot open #include file " + file);
    std::istringstream in(contents);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      number++;
      std::istringstream words(text);
      std::string hash, defName, value;
      words >> hash;
      // Lets a hash with blanks before the word define pass as #define.
      if (hash == "#") words >> hash, hash = "#" + hash;
      // Conditional lines are not evaluated and a nested #include is not followed, so a name
      // defined in two branches ends up with its last numeric value.
      if (hash != "#define") continue;
      words >> defName >> value;
      uint32_t parsed;
      // A guard such as #define APP_H has no value, fails to parse and is dropped silently.
      if (!defName.empty() && ParseNumberWord(value, &parsed)) defines_[defName] = parsed;
    }
  }

  // Parses one word of a #define line: strips enclosing pairs of parentheses, then a minus, then
  // one L suffix. For example (0x10L) becomes 0x10L, then 0x10, and gives 16. An empty word,
  // leftover characters or a magnitude above 0xFFFFFFFF returns false and leaves the value
  // untouched.
  static bool ParseNumberWord(std::string word, uint32_t* value) {
    while (word.size() > 2 && word.front() == '(' && word.back() == ')')
      word = word.substr(1, word.size() - 2);
    bool negative = !word.empty() && word[0] == '-';
    if (negative) word.erase(0, 1);
    if (!word.empty() && (word.back() == 'L' || word.back() == 'l')) word.pop_back();
    if (word.empty()) return false;
    char* end = nullptr;
    // Base 0 takes a 0x prefix as hexadecimal and a plain leading 0 as octal, so 010 is 8.
    unsigned long long n = std::strtoull(word.c_str(), &end, 0);
    // The conversion stops at the first character it cannot use; anything left over, as in 12ab,
    // means that the word is no number.
    if (*end != 0 || n > 0xFFFFFFFFull) return false;
    *value = negative ? static_cast<uint32_t>(-static_cast<int64_t>(n)) : static_cast<uint32_t>(n);
    return true;
  }

  // Reads an unsigned number at pos_, decimal or with 0x hexadecimal, and an optional L suffix;
  // 0x1F gives 1 * 16 + 15 = 31.
  void ReadNumber(Token* token) {
    size_t start = pos_;
    int base = 10;
    if (text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0) {
      base = 16;
      pos_ += 2;
    }
    uint64_t n = 0;
    size_t digits = 0;
    while (pos_ < text_.size()) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                     : -1;
      if (d < 0) break;
      // n is at most 0xFFFFFFFF before each step, so the 64-bit product cannot overflow before the
      // check below stops it.
      n = n * base + d;
      if (n > 0xFFFFFFFFull) Fail(line_, "number too large: " + text_.substr(start, pos_ - start + 1));
      pos_++;
      digits++;
    }
    if (digits == 0) Fail(line_, "hexadecimal number without digits");
    if (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l')) {
      token->isLong = true;
      pos_++;
    }
    // Rejects a letter, digit or underscore stuck to the number, so 12ab is an error rather than
    // the number 12 and the name ab.
    if (pos_ < text_.size() &&
        (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      Fail(line_, "malformed number " + text_.substr(start, pos_ - start + 1));
    token->value = static_cast<uint32_t>(n);
  }

  // A "..." string: "" is a quote; \n \r \t \a \b \f \v \\ \" \', octal \ooo
  // and hexadecimal \xhh escapes; other bytes are taken as they are.
  std::string ReadString() {
    int startLine = line_;
    std::string out;
    // Steps over the opening quote, which Next has only looked at.
    pos_++;
    for (;;) {
      // A string cannot run over a line end; a line feed inside it has to be written as an escape.
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail(startLine, "string is not closed");
      char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one and the string goes on, so "a""b" gives a"b.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          out += '"';
          pos_++;
          continue;
        }
        return out;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) Fail(startLine, "string is not closed");
      char e = text_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': case '"': case '\'': out += e; break;
        case 'x': case 'X': {
          int n = 0, digits = 0;
          // At most two digits are taken, so the value fits a byte and \x41B is A followed by B.
          while (digits < 2 && pos_ < text_.size() &&
                 std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
            n = n * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
            digits++;
          }
          if (digits == 0) Fail(line_, "\\x without hexadecimal digits");
          out += static_cast<char>(n);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int n = e - '0', digits = 1;
            // Up to three digits count, the first included: \101 runs through 1 and 8 to 65. Three
            // digits can reach 511, hence the check below.
            while (digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7') {
              n = n * 8 + (text_[pos_++] - '0');
              digits++;
            }
            if (n > 0xFF) Fail(line_, "octal escape above \\377");
            out += static_cast<char>(n);
          } else {
            Fail(line_, "unknown escape \\" + Shown(e));
          }
      }
    }
  }

  const std::string& text_;
  std::string name_;
  std::string baseDir_;
  size_t pos_ = 0;
  int line_ = 1;
  // True while only blanks and comments have been passed on the current line; the start of the
  // text counts as a line start.
  bool atLineStart_ = true;
  std::map<std::string, uint32_t> defines_;
};


// ---- Statements --------------------------------------------------------------

class Parser {
 public:
  // Reads the first token at once, so token_ is always the next unconsumed one; this may already
  // throw CompileError. The lexer is kept by reference and must outlive the parser.
  explicit Parser(Lexer* lexer) : lexer_(*lexer) { Advance(); }

  // Each pass reads one statement, its id, type, memory options and body, and appends one
  // Resource. Every body method starts on the token after the options and leaves token_ just
  // behind its own last token, which lets the loop go on with the next id.
  void Script(std::vector<Resource>* out) {
    while (token_.kind != Tok::End) {
      int line = token_.line;
      if (token_.kind == Tok::String) Fail("named resources are not supported; use a number");
      // Word lets negative ids through and the cast wraps them, so -1 becomes 65535.
      uint16_t id = static_cast<uint16_t>(Word("resource id"));
      Resource resource;
      resource.id = id;
      // Kept for the message about a second definition, which names the place of the first.
      resource.origin = lexer_.name() + ":" + std::to_string(line);
      std::string type = Keyword("resource type");
      SkipMemoryOptions();
      Bytes bytes;
      if (type == "DIALOG") {
        // The type numbers are the platform's predefined ones: 5 dialog, 3 icon, 2 bitmap and 10
        // raw data.
        resource.type = 5;
        Dialog(&bytes);
      } else if (type == "ICON") {
        resource.type = 3;
        ImageFile(&bytes, true);
      } else if (type == "BITMAP") {
        resource.type = 2;
        ImageFile(&bytes, false);
      } else if (type == "RCDATA") {
        resource.type = 10;
        RcData(&bytes);
      } else {
        lexer_.Fail(line, "unsupported resource type " + type);
      }
      // Type and id must be unique together, so DIALOG 1 and ICON 1 may stand side by side. The
      // ids are compared after the cast.
      for (const Resource& seen : *out)
        if (seen.type == resource.type && seen.id == resource.id)
          lexer_.Fail(line, type + " " + std::to_string(id) + " is defined twice (first at " +
                                seen.origin + ")");
      resource.data = std::move(bytes.data);
      out->push_back(std::move(resource));
    }
  }

 private:
  // Reports the line of the current token, so code that has already consumed the offending one and
  // wants its line must save it beforehand, as Word does.
  [[noreturn]] void Fail(const std::string& message) const { lexer_.Fail(token_.line, message); }

  void Advance() { token_ = lexer_.Next(); }

  std::string Describe(const Token& t) const {
    switch (t.kind) {
      case Tok::End: return "the end of the file";
      case Tok::Number: return "number " + std::to_string(t.value);
      case Tok::String: return "a string";
      case Tok::Name: return "'" + t.text + "'";
      case Tok::Punct: return "'" + t.text + "'";
    }
    return "?";
  }

  // The kind is tested first, because a string token may begin with the same character.
  bool IsPunct(char c) const { return token_.kind == Tok::Punct && token_.text[0] == c; }
  // Matches in any case, as the token is raised to upper case first; the word passed in must
  // therefore be upper case. #define names are looked up as written and stay case-sensitive.
  bool IsKeyword(const char* word) const {
    if (token_.kind != Tok::Name) return false;
    std::string upper = token_.text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == word;
  }

  void Expect(char c) {
    if (!IsPunct(c)) Fail(std::string("expected '") + c + "' but found " + Describe(token_));
    Advance();
  }
  void Comma() { Expect(','); }

  std::string Keyword(const char* what) {
    if (token_.kind != Tok::Name) Fail(std::string("expected ") + what + " but found " + Describe(token_));
    std::string upper = token_.text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Advance();
    return upper;
  }

  std::string String(const char* what) {
    if (token_.kind != Tok::String) Fail(std::string("expected ") + what + " but found " + Describe(token_));
    std::string s = token_.text;
    Advance();
    return s;
  }

  // A text that goes into a template: no zero byte inside.
  std::string TemplateText(const char* what) {
    int line = token_.line;
    std::string s = String(what);
    if (s.find('\0') != std::string::npos) lexer_.Fail(line, std::string(what) + " holds a zero byte");
    return s;
  }

  // A number, a #define'd name, or either with a leading minus.
  int64_t Number(const char* what) {
    bool negative = false;
    if (IsPunct('-')) {
      negative = true;
      Advance();
    }
    // 64 bits hold the full unsigned range of a token as well as its negation.
    int64_t value;
    if (token_.kind == Tok::Number) {
      value = token_.value;
    } else if (token_.kind == Tok::Name && lexer_.defines().count(token_.text)) {
      // Looked up before Advance, which may pass over a #define line that changes the name's
      // value.
      value = lexer_.defines()[token_.text];
    } else {
      Fail(std::string("expected ") + what + " but found " + Describe(token_));
    }
    Advance();
    return negative ? -value : value;
  }

  // A 16-bit value: -32768 to 65535.
  int64_t Word(const char* what) {
    int line = token_.line;
    int64_t v = Number(what);
    // Signed and unsigned spellings of a 16-bit value both pass; callers that cast to uint16_t
    // give -1 and 65535 the same bits.
    if (v < -32768 || v > 65535) lexer_.Fail(line, std::string(what) + " out of range: " + std::to_string(v));
    return v;
  }

  void SkipMemoryOptions() {
    static const char* const kOptions[] = {"DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE",
                                           "FIXED", "PURE", "IMPURE"};
    // Options are accepted in any number and order and dropped; none of them reaches the Resource.
    for (;;) {
      bool found = false;
      for (const char* option : kOptions)
        if (IsKeyword(option)) found = true;
      if (!found) return;
      Advance();
    }
  }

  // expr := term { '|' term };  term := [NOT] primary;
  // primary := number | style name | #define'd name | '(' expr ')'.
  uint32_t Style(uint32_t base) {
    // Terms act from left to right on the value so far. With WS_CHILD | WS_VISIBLE as the base,
    // NOT WS_VISIBLE | WS_BORDER clears the visible bit, then sets the border, and gives WS_CHILD
    // | WS_BORDER.
    uint32_t value = base;
    for (;;) {
      bool negate = false;
      if (IsKeyword("NOT")) {
        negate = true;
        Advance();
      }
      uint32_t term;
      if (IsPunct('(')) {
        Advance();
        // A group starts from 0, not from the running value, so a NOT inside it can only clear
        // bits of the same group. A NOT in front clears every bit the group yields.
        term = Style(0);
        Expect(')');
      } else if (token_.kind == Tok::Name) {
        // A built-in style name wins over a #define of the same name; the table is asked only when
        // StyleValue does not know the word.
        if (!StyleValue(token_.text, &term)) {
          if (!lexer_.defines().count(token_.text)) Fail("unknown style name " + token_.text);
          term = lexer_.defines()[token_.text];
        }
        Advance();
      } else if (token_.kind == Tok::Number) {
        term = token_.value;
        Advance();
      } else {
        Fail("expected a style but found " + Describe(token_));
      }
      value = negate ? value & ~term : value | term;
      if (!IsPunct('|')) return value;
      Advance();
    }
  }

  void Begin() {
    // Braces and the words BEGIN and END are interchangeable, even mixed in one block, since the
    // opening form is not remembered.
    if (IsPunct('{') || IsKeyword("BEGIN")) {
      Advance();
      return;
    }
    Fail("expected BEGIN or '{' but found " + Describe(token_));
  }
  bool AtEnd() const { return IsPunct('}') || IsKeyword("END"); }

  // ---- DIALOG ----

  using Control = DialogItem;

  void Dialog(Bytes* out) {
    int64_t x = Word("x");
    Comma();
    int64_t y = Word("y");
    Comma();
    int64_t cx = Word("width");
    Comma();
    int64_t cy = Word("height");
    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    bool haveCaption = false, haveFont = false;
    std::string caption, face;
    int64_t points = 0;
    // The options may come in any order, and a repeated one overrides the earlier. Keyword fails
    // at the end of the file, so the loop cannot run on.
    while (!IsPunct('{') && !IsKeyword("BEGIN")) {
      std::string what = Keyword("a dialog option or BEGIN");
      if (what == "STYLE") {
        // STYLE replaces the default instead of adding to it, as the evaluation starts from 0.
        style = Style(0);
      } else if (what == "CAPTION") {
        caption = TemplateText("caption");
        haveCaption = true;
      } else if (what == "FONT") {
        points = Word("point size");
        Comma();
        face = TemplateText("font face");
        haveFont = true;
      } else {
        Fail("unsupported dialog option " + what);
      }
    }
    // Added after the loop, so that a STYLE following CAPTION or FONT cannot wipe these bits.
    if (haveCaption) style |= WS_CAPTION;
    if (haveFont) style |= DS_SETFONT;
    Begin();
    std::vector<Control> controls;
    while (!AtEnd()) {
      // Checked here for a message that fits; ControlStatement would fail as well, but ask for a
      // control statement.
      if (token_.kind == Tok::End) Fail("dialog is not closed with END");
      controls.push_back(ControlStatement());
    }
    Advance();
    if (controls.size() > 255) Fail("a dialog holds at most 255 controls");

    DialogTemplate dialog;
    dialog.style = style;
    dialog.x = static_cast<int>(x);
    dialog.y = static_cast<int>(y);
    dialog.cx = static_cast<int>(cx);
    dialog.cy = static_cast<int>(cy);
    dialog.caption = caption;
    dialog.points = static_cast<int>(points);
    dialog.face = face;
    dialog.items = std::move(controls);
    // The encoder's result replaces the whole buffer, which Script hands over empty.
    out->data = EncodeDialog(dialog);
  }

  // Finds the one-byte code of a predefined window class, ignoring case; 0 means that the name is
  // not in the table.
  static uint8_t ClassByte(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const struct {
      const char* name;
      uint8_t code;
    } kClasses[] = {{"BUTTON", 0x80},    {"EDIT", 0x81},      {"STATIC", 0x82},
                    {"LISTBOX", 0x83},   {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    for (const auto& c : kClasses)
      if (upper == c.name) return c.code;
    return 0;
  }

  // The text of a control: a string, or for an icon a resource number.
  void ControlText(Control* c, bool ordinalAllowed) {
    if (token_.kind == Tok::String) {
      // Saved because TemplateText moves on to the next token, which may stand on a later line.
      int line = token_.line;
      c->text = TemplateText("control text");
      // In a template the byte 0xFF in front marks a resource number.
      if (!c->text.empty() && static_cast<uint8_t>(c->text[0]) == 0xFF)
        lexer_.Fail(line, "control text may not begin with the byte 0xFF");
      return;
    }
    if (!ordinalAllowed) Fail("expected the control text but found " + Describe(token_));
    int64_t v = Word("icon id");
    c->textIsOrdinal = true;
    c->ordinal = static_cast<uint16_t>(v);
  }

  void Rectangle(Control* c, bool sizeOptional) {
    c->x = Word("x");
    Comma();
    c->y = Word("y");
    // Only ICON may leave the size out. A comma after y starts width and height, so an ICON with a
    // style must give both sizes first.
    if (sizeOptional && !IsPunct(',')) {
      c->cx = c->cy = 0;
      return;
    }
    Comma();
    c->cx = Word("width");
    Comma();
    c->cy = Word("height");
  }

  // The current style is the base, so callers must store the statement's defaults before the call;
  // without a comma these stay as they are.
  void OptionalStyle(Control* c) {
    if (!IsPunct(',')) return;
    Advance();
    c->style = Style(c->style);
  }

  Control ControlStatement() {
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    // Value-initialized, so that what a statement does not set is still defined, such as the text
    // of an EDITTEXT.
    Control c{};
    std::string kind = Keyword("a control statement or END");
    if (kind == "CONTROL") {
      ControlText(&c, true);
      Comma();
      c.id = Word("control id");
      Comma();
      std::string className;
      if (token_.kind == Tok::String)
        className = TemplateText("class name");
      else
        className = Keyword("class name");
      // A quoted class name keeps its case, while a bare one comes back from Keyword in upper
      // case. The lookup ignores case, so both find a predefined class.
      c.classByte = ClassByte(className);
      c.className = className;
      if (className.empty()) Fail("empty class name");
      // A first byte from 0x80 up would read back as a predefined class.
      if (static_cast<uint8_t>(className[0]) >= 0x80) Fail("class name may not begin with a byte from 0x80 up");
      Comma();
      // CONTROL has its style ahead of the rectangle, and it is required, unlike in the other
      // statements. The base is already visible, so a hidden control needs NOT WS_VISIBLE.
      c.style = Style(child);
      Comma();
      Rectangle(&c, false);
    } else if (kind == "LTEXT" || kind == "CTEXT" || kind == "RTEXT" || kind == "PUSHBUTTON" ||
               kind == "DEFPUSHBUTTON") {
      ControlText(&c, false);
      Comma();
      c.id = Word("control id");
      Comma();
      Rectangle(&c, false);
      if (kind == "PUSHBUTTON" || kind == "DEFPUSHBUTTON") {
        c.classByte = 0x80;
        c.style = child | WS_TABSTOP | (kind == "DEFPUSHBUTTON" ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      } else {
        c.classByte = 0x82;
        c.style = child | WS_GROUP |
                  (kind == "LTEXT" ? SS_LEFT : kind == "CTEXT" ? SS_CENTER : SS_RIGHT);
      }
      OptionalStyle(&c);
    } else if (kind == "EDITTEXT") {
      // EDITTEXT takes no text operand and begins with the id.
      c.id = Word("control id");
      Comma();
      Rectangle(&c, false);
      c.classByte = 0x81;
      c.style = child | ES_LEFT | WS_BORDER | WS_TABSTOP;
      OptionalStyle(&c);
    } else if (kind == "ICON") {
      ControlText(&c, true);
      Comma();
      c.id = Word("control id");
      Comma();
      Rectangle(&c, true);
      c.classByte = 0x82;
      c.style = child | SS_ICON;
      OptionalStyle(&c);
    } else {
      Fail("unsupported control statement " + kind);
    }
    return c;
  }

  // ---- ICON, BITMAP ----

  void ImageFile(Bytes* out, bool icon) {
    int line = token_.line;
    std::string file = String(icon ? "an icon file name" : "a bitmap file name");
    // The same rule as for #include: an absolute path as given, any other below the lexer's base
    // directory.
    std::string path = !file.empty() && file[0] == '/' ? file : lexer_.baseDir() + "/" + file;
    std::string contents;
    if (!ReadRegularFile(path, &contents)) lexer_.Fail(line, "cannot open " + file);
    std::vector<uint8_t> bytes(contents.begin(), contents.end());
    std::string why;
    bool ok = icon ? IconImageFromFile(bytes, &out->data, &why) : PackedDibFromFile(bytes, &out->data, &why);
    // The converter's own reason follows the file name as the script spells it, at the line of
    // that name.
    if (!ok) lexer_.Fail(line, file + ": " + why);
  }

  // ---- RCDATA ----

  // Strings are their bytes without a terminating zero; numbers are words,
  // or double words with an L suffix. Commas between items are optional.
  void RcData(Bytes* out) {
    // For example BEGIN 1, "AB", 2L END gives the bytes 01 00 41 42 02 00 00 00.
    Begin();
    while (!AtEnd()) {
      if (token_.kind == Tok::End) Fail("RCDATA is not closed with END");
      if (token_.kind == Tok::String) {
        out->data.insert(out->data.end(), token_.text.begin(), token_.text.end());
        Advance();
      } else {
        bool isLong = token_.kind == Tok::Number && token_.isLong;
        int line = token_.line;
        int64_t v = Number("a string or a number");
        if (isLong) {
          if (v < -2147483648LL || v > 0xFFFFFFFFLL) lexer_.Fail(line, "number out of range");
          out->Dword(static_cast<uint32_t>(v));
        } else {
          if (v < -32768 || v > 65535) lexer_.Fail(line, "word out of range (add L for a double word)");
          // Only the low 16 bits are written, low byte first, so -1 is stored as FF FF.
          out->Word(static_cast<uint32_t>(v));
        }
      }
      // One comma at most is skipped after an item, so two in a row fail in Number.
      if (IsPunct(',')) Advance();
    }
    Advance();
  }

  Lexer& lexer_;
  Token token_;
};

}  // namespace

// Compiles a script held in memory. Lexer and parser are built inside the try block, because
// constructing the parser already reads a token and may throw. On failure OUT keeps its old
// contents and only the error is set; on success its contents are replaced, not added to.
bool CompileText(const std::string& text, const std::string& name, const std::string& baseDir,
                 std::vector<Resource>* out, std::string* error) {
  std::vector<Resource> resources;
  try {
    Lexer lexer(text, name, baseDir);
    Parser parser(&lexer);
    parser.Script(&resources);
  } catch (const CompileError& e) {
    *error = e.message;
    return false;
  }
  *out = std::move(resources);
  return true;
}

bool CompileFile(const std::string& path, std::vector<Resource>* out, std::string* error) {
  std::string text;
  if (!ReadRegularFile(path, &text)) {
    *error = path + ": cannot open the script";
    return false;
  }
  size_t slash = path.find_last_of('/');
  // The directory from which the script's relative file names are resolved: res/app.rc gives res,
  // and app.rc gives the current directory.
  std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash);
  // A script directly under the root, such as /app.rc, leaves an empty string here, which must
  // become the root again.
  if (baseDir.empty()) baseDir = "/";
  return CompileText(text, path, baseDir, out, error);
}

}  // namespace rc
