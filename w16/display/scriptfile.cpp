// scriptfile.cpp - reading the scripted user's file (scriptfile.h).
#include "display/scriptfile.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <w16/windows.h>

namespace w16 {
namespace {

// A double-quoted string with \" \\ \n escapes at *pos; false when unclosed.
bool Quoted(const std::string& s, size_t* pos, std::string* out) {
  // Works on a copy of the position, so *pos moves only past a closed string. On failure it stays
  // put, though *out may already hold part of the text.
  size_t i = *pos;
  if (i >= s.size() || s[i] != '"') return false;
  out->clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    // The escaped character is consumed here, so \" does not end the string. \t is a tab, and
    // other characters stand for themselves: \q gives q.
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      *out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      *out += c;
    }
  }
  return false;
}

void SkipBlanks(const std::string& s, size_t* pos) {
  while (*pos < s.size() && (s[*pos] == ' ' || s[*pos] == '\t')) ++*pos;
}

// The next run of non-blank characters. At the end of the line the result is empty, which the
// callers treat as a missing argument.
std::string Word(const std::string& s, size_t* pos) {
  SkipBlanks(s, pos);
  size_t start = *pos;
  while (*pos < s.size() && s[*pos] != ' ' && s[*pos] != '\t') ++*pos;
  return s.substr(start, *pos - start);
}

bool Number(const std::string& word, int* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // Base 0 lets a script write the same id as 100, 0x64 or, with a leading zero, octal 0144. The
  // end pointer must reach the terminator, so 12x is refused, and *out changes only on success.
  long v = std::strtol(word.c_str(), &end, 0);
  if (*end != '\0' || v < -1 || v > 0xFFFF) return false;
  *out = static_cast<int>(v);
  return true;
}

// Reads one line from left to right, with pos as the cursor that Word and Quoted move on. A
// failing line sets *error and adds no action.
bool ParseLine(const std::string& raw, int lineNo, std::vector<ScriptAction>* out, std::string* error) {
  std::string s = raw;
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t pos = 0;
  SkipBlanks(s, &pos);
  if (pos >= s.size() || s[pos] == '#') return true;
  ScriptAction a;
  a.line = lineNo;
  a.source = s.substr(pos);
  std::string verb = Word(s, &pos);
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why + ": " + raw;
    return false;
  };
  // The prefix only sets standing and onTemplate, then reads the next word as the verb, so the
  // ordinary branches parse the rest. For "on dialog 0x64 key Enter", onTemplate is 100 and the
  // key branch stores "Enter".
  if (verb == "on") {
    std::string what = Word(s, &pos);
    if (what == "box") a.standing = ScriptAction::OnBox;
    else if (what == "dialog" && Number(Word(s, &pos), &a.onTemplate)) a.standing = ScriptAction::OnDialog;
    else return fail("on needs 'dialog ID' or 'box', then a click or a key");
    verb = Word(s, &pos);
    if (verb != "click" && verb != "key") return fail("on answers with a click or a key");
  }
  SkipBlanks(s, &pos);
  if (verb == "click") {
    a.kind = ActionKind::Click;
    // A quoted text leaves id at -1, which marks a click by text.
    if (pos < s.size() && s[pos] == '"') {
      if (!Quoted(s, &pos, &a.text)) return fail("unclosed quote");
    } else if (!Number(Word(s, &pos), &a.id)) {
      return fail("click needs a control id or a \"text\"");
    }
  } else if (verb == "type") {
    a.kind = ActionKind::Type;
    if (pos < s.size() && s[pos] == '"') {
      if (!Quoted(s, &pos, &a.text)) return fail("unclosed quote");
    } else {
      // Unquoted text is the rest of the line, inner blanks included and escapes left as written.
      // Trailing blanks are already cut, so they need quotes. Moving pos to the end satisfies the
      // leftover check below.
      a.text = s.substr(pos);
      pos = s.size();
    }
  } else if (verb == "key") {
    a.kind = ActionKind::Key;
    a.text = Word(s, &pos);
    if (a.text.empty()) return fail("key needs a name");
  } else if (verb == "close") {
    a.kind = ActionKind::Close;
  } else if (verb == "menu") {
    a.kind = ActionKind::Menu;
  } else if (verb == "expect") {
    std::string what = Word(s, &pos);
    SkipBlanks(s, &pos);
    if (what == "dialog") {
      a.kind = ActionKind::ExpectDialog;
      if (!Number(Word(s, &pos), &a.id)) return fail("expect dialog needs a template id");
    } else if (what == "box") {
      a.kind = ActionKind::ExpectBox;
      if (!Quoted(s, &pos, &a.text)) return fail("expect box needs a \"text\"");
    } else {
      return fail("expect dialog ID or expect box \"text\"");
    }
  } else if (verb == "snap") {
    a.kind = ActionKind::Snap;
    a.text = Word(s, &pos);
    if (a.text.empty()) return fail("snap needs a file name");
  } else if (verb == "when") {
    a.kind = ActionKind::When;
    // With when 100 5 "Ready", id becomes 100, control 5 and text Ready.
    if (!Number(Word(s, &pos), &a.id) || !Number(Word(s, &pos), &a.control))
      return fail("when needs a template id and a control id");
    SkipBlanks(s, &pos);
    if (!Quoted(s, &pos, &a.text)) return fail("when needs a \"text\"");
  } else {
    return fail("unknown action '" + verb + "'");
  }
  SkipBlanks(s, &pos);
  if (pos < s.size()) return fail("unexpected text after the action");
  out->push_back(a);
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptAction>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Blank lines and comments count too, so the numbers match the file. The first bad line stops
  // the reading; actions from earlier lines stay in *out, which is not cleared here.
  while (std::getline(in, line))
    if (!ParseLine(line, ++number, out, error)) return false;
  return true;
}

bool ReadScriptFile(const char* path, std::vector<ScriptAction>* actions, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::string("cannot read the script ") + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (ParseScript(text.str(), actions, error)) return true;
  *error = std::string(path) + " " + *error;
  return false;
}

bool ParseKey(const std::string& spec, unsigned* vk, char* ch, bool* shift, bool* ctrl, bool* alt) {
  std::string rest = spec;
  *shift = *ctrl = *alt = false;
  // Strips modifiers one at a time, in any order and letter case: ctrl+Shift+a sets both flags and
  // leaves a.
  for (;;) {
    if (strncasecmp(rest.c_str(), "Shift+", 6) == 0) { *shift = true; rest = rest.substr(6); }
    else if (strncasecmp(rest.c_str(), "Ctrl+", 5) == 0) { *ctrl = true; rest = rest.substr(5); }
    else if (strncasecmp(rest.c_str(), "Alt+", 4) == 0) { *alt = true; rest = rest.substr(4); }
    else break;
  }
  static const struct {
    const char* name;
    UINT vk;
    char ch;
  } kNames[] = {{"Enter", VK_RETURN, '\r'}, {"Return", VK_RETURN, '\r'}, {"Escape", VK_ESCAPE, 0x1B},
                {"Esc", VK_ESCAPE, 0x1B},   {"Tab", VK_TAB, '\t'},        {"Space", VK_SPACE, ' '},
                {"Backspace", VK_BACK, '\b'}, {"Delete", VK_DELETE, 0},   {"Home", VK_HOME, 0},
                {"End", VK_END, 0},         {"Left", VK_LEFT, 0},         {"Right", VK_RIGHT, 0},
                {"Up", VK_UP, 0},           {"Down", VK_DOWN, 0}};
  for (const auto& k : kNames)
    if (strcasecmp(rest.c_str(), k.name) == 0) {
      *vk = k.vk;
      *ch = k.ch;
      return true;
    }
  // Asking for at least two characters keeps a lone F for the letter branch below.
  if ((rest[0] == 'F' || rest[0] == 'f') && rest.size() >= 2 && rest.size() <= 3) {
    int n = std::atoi(rest.c_str() + 1);
    if (n >= 1 && n <= 12) {
      *vk = VK_F1 + n - 1;
      *ch = 0;
      return true;
    }
  }
  // The virtual key is the capital letter or the digit itself. With Ctrl a letter types its
  // control code: Ctrl+C gives 0x43 & 0x1F = 3.
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    char c = rest[0];
    *vk = static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)));
    if (std::isalpha(static_cast<unsigned char>(c)))
      *ch = *ctrl ? static_cast<char>(std::toupper(c) & 0x1F)
                  : static_cast<char>(*shift ? std::toupper(c) : std::tolower(c));
    else
      *ch = c;
    return true;
  }
  return false;
}

}  // namespace w16
