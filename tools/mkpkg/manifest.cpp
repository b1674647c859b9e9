// manifest.cpp - reading and checking a package manifest (see MANIFEST.md).
//
// Every limit of the package format is checked here, at the line that breaks
// it, so that a package author learns of a text that is too long or a name
// that the program would refuse before anything is built. The limits and the
// name rule are the program's own (package.h, PkgNameProblem).
#include "manifest.h"

#include "../common/echo.h"
#include "names.h"
#include "package/package.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace mkpkg {
namespace {

// Turns the lines of a package manifest into a Manifest and stops at the first line that breaks a
// rule. ReadManifest hands each line to Reader::Line, which splits it into key, argument and
// value; Key then checks the value and stores it. The reader keeps the current file and line in
// origin_, from which Fail builds its messages and stored items take their place in the manifest.
// Duplicate package names show only over the whole list, so Finish has to run after the last line.
// After a failed line the Manifest stays partly filled.
constexpr size_t kListStringMax = LIST_STRING_FIELD - 1;
constexpr size_t kFileCountMax = 65535;
constexpr size_t kAcceptedMax = ACCEPTED_BUILDS_MAX;

std::string Trim(const std::string& text) {
  // The carriage return counts as a blank because ReadManifest opens the file in binary mode,
  // where a line that ends in \r\n still has its \r after getline.
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, so a byte above 0x7F has to pass through unsigned
  // char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A piece of the manifest as an error shows it, on one line.
using tools::Echo;

// The escapes of a text value: \n, \t, \\ and \xHH.
bool Unescape(const std::string& raw, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      *out += raw[i];
      continue;
    }
    // The zero stands for "nothing follows"; it matches no escape and so ends in the error branch,
    // which tells a lone backslash from an unknown escape by the size.
    char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
    if (next == 'n') {
      *out += '\n';
    } else if (next == 't') {
      *out += '\t';
    } else if (next == '\\') {
      *out += '\\';
    } else if (next == 'x' && i + 3 < raw.size() &&
               std::isxdigit(static_cast<unsigned char>(raw[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
      *out += static_cast<char>(std::strtoul(raw.substr(i + 2, 2).c_str(), nullptr, 16));
      // With the two steps below and in the loop header this passes all four characters of \x41;
      // the shorter escapes need only those two steps.
      i += 2;
    } else {
      *error = i + 1 < raw.size()
                   ? "unknown escape " + Echo(raw.substr(i, 2)) + " (write \\\\ for a backslash)"
                   : "a text ends with a lone backslash (write \\\\)";
      return false;
    }
    ++i;
  }
  return true;
}

// Decimal, or hexadecimal after 0x.
bool ParseNumber(const std::string& text, uint32_t limit, uint32_t* value) {
  // A bare "0x" is too short to count as hexadecimal and then fails the decimal digit test on its
  // x.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string digits = hex ? text.substr(2) : text;
  // strtoull would accept leading blanks and a sign, so the text must consist of digits alone
  // before it is converted.
  if (digits.empty() ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long number = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
  // errno catches a number too big even for unsigned long long; any other is held against the
  // limit before it is narrowed to 32 bits. *value is written only on success.
  if (errno != 0 || *end != '\0' || text[0] == '-' || number > limit) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

// "A -> B" or "A ->" (a preserve pattern when the second is empty).
bool SplitPair(const std::string& value, std::pair<std::string, std::string>* pair) {
  // The first arrow divides the value, so "A -> B -> C" gives "A" and "B -> C".
  size_t arrow = value.find("->");
  if (arrow == std::string::npos) return false;
  pair->first = Trim(value.substr(0, arrow));
  pair->second = Trim(value.substr(arrow + 2));
  return !pair->first.empty();
}

// Ties a text key to the Manifest string it fills, by pointer to member, so that one branch of Key
// serves every text. maxLength is one less than the program's field, which leaves room for the
// ending zero.
struct TextField {
  std::string Manifest::*member;
  size_t maxLength;
};

// Built on the first call and shared by Line, which asks whether a key may take '+=', and by Key.
// The keys must be in lower case here, since Line lowers a key before it looks it up.
const std::map<std::string, TextField>& TextFields() {
  static const std::map<std::string, TextField> fields = {
      {"reserved1", {&Manifest::reserved1, RESERVED_TEXT1_FIELD - 1}},
      {"reserved2", {&Manifest::reserved2, RESERVED_TEXT2_FIELD - 1}},
      {"reserved3", {&Manifest::reserved3, RESERVED_TEXT3_FIELD - 1}},
      {"title", {&Manifest::title, sizeof(PackageTitle) - 1}},
      {"record", {&Manifest::record, sizeof(HeaderRecordText) - 1}},
      {"welcome", {&Manifest::welcome, sizeof(WelcomeText) - 1}},
      {"notfound", {&Manifest::notFound, sizeof(NotFoundText) - 1}},
      {"marker", {&Manifest::markerText, MARKER_TEXT_FIELD - 1}},
  };
  return fields;
}

// Carries what outlasts a single line: the line count, the manifest's directory and the Manifest
// being filled, which the caller owns and must keep alive. Every line has to be passed in, in file
// order, or the line numbers in errors drift.
class Reader {
 public:
  // Host paths are taken relative to the manifest's own directory, not to the directory mkpkg is
  // run from.
  Reader(const std::string& path, const std::string& besideUnzip, Manifest* manifest)
      : base_(fs::absolute(path).parent_path()), besideUnzip_(besideUnzip), manifest_(manifest) {
    origin_.file = path;
  }

  bool Line(const std::string& raw, std::string* error) {
    // Counted before blank lines and remarks are skipped, so that the number agrees with an
    // editor's.
    ++origin_.line;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') return true;
    // Only the first '=' divides the line; later ones belong to the value.
    size_t equals = line.find('=');
    if (equals == std::string::npos) return Fail("expected KEY = VALUE", error);
    // The plus must touch the equals sign. In "title + = x" it becomes an argument and is refused,
    // and "file a+=x" is read as an append and refused too, so a package name that ends in '+'
    // needs a blank before '='.
    bool append = equals > 0 && line[equals - 1] == '+';
    std::string left = Trim(line.substr(0, append ? equals - 1 : equals));
    // Trimming comes before Unescape, so a text that begins or ends with a space must write that
    // space as \x20.
    std::string value = Trim(line.substr(equals + 1));
    size_t blank = left.find_first_of(" \t");
    std::string key = Lower(left.substr(0, blank));
    // Everything after the first blank is the argument, so "file my notes.txt = x" names the
    // package file "my notes.txt".
    std::string argument = blank == std::string::npos ? "" : Trim(left.substr(blank));
    if (key != "file" && key != "zip" && !argument.empty())
      return Fail("'" + Echo(key) + "' takes no name before '='", error);
    if (append && !TextFields().count(key))
      return Fail("'+=' continues only a text (title, welcome, ...)", error);
    return Key(key, argument, value, append, error);
  }

  // Compares names in lower case, so README.TXT and readme.txt clash. The error is built from the
  // later entry's own origin, because origin_ stands at the last line by now and Fail would point
  // there.
  bool Finish(std::string* error) {
    std::set<std::string> names;
    for (const ManifestFile& file : manifest_->files)
      if (!names.insert(Lower(file.name)).second) {
        *error = file.origin.where() + ": the package already has a file named " + file.name;
        return false;
      }
    return true;
  }

 private:
  bool Fail(const std::string& message, std::string* error) {
    *error = origin_.where() + ": " + message;
    return false;
  }

  // setup reads every string of the package up to its first zero byte.
  bool ListString(const std::string& text, const char* what, std::string* error) {
    if (text.find('\0') != std::string::npos)
      return Fail(std::string(what) + " holds a zero byte, where setup would end it", error);
    if (text.size() > kListStringMax)
      return Fail(std::string(what) + " is " + std::to_string(text.size()) +
                      " characters long; a list string holds at most " +
                      std::to_string(kListStringMax),
                  error);
    return true;
  }

  // Each branch returns, so only an unknown key reaches the end. A repeated text, version or unzip
  // line replaces the earlier one, while the list keys and the files add an item per line.
  bool Key(const std::string& key, const std::string& argument, const std::string& value,
           bool append, std::string* error) {
    auto text = TextFields().find(key);
    if (text != TextFields().end()) {
      std::string unescaped, problem;
      // Each line is unescaped by itself, so an escape cannot begin on one line and end on its
      // continuation.
      if (!Unescape(value, &unescaped, &problem)) return Fail(problem, error);
      if (unescaped.find('\0') != std::string::npos)
        return Fail(key + " holds a zero byte (raw or \\x00), where setup would end the text",
                    error);
      std::string& field = manifest_->*(text->second.member);
      field = append ? field + unescaped : unescaped;
      // A continued text keeps the line where it began; a '+=' with no earlier line for its key
      // counts as that beginning.
      if (!append || !manifest_->textOrigins.count(key)) manifest_->textOrigins[key] = origin_;
      // The limit applies to the joined text, so the error names the continuation line that went
      // over it.
      if (field.size() > text->second.maxLength)
        return Fail(key + " is " + std::to_string(field.size()) +
                        " characters long; its field holds at most " +
                        std::to_string(text->second.maxLength),
                    error);
      // Tells an empty marker text, written "marker =", from a manifest that has no marker line.
      if (key == "marker") manifest_->hasMarkerText = true;
      return true;
    }
    if (key == "version") {
      if (!ParseVersion(value, &manifest_->version))
        return Fail(
            "version '" + Echo(value) + "' is not MAJOR.MINOR (e.g. 2.6) or a number below 65536",
            error);
      return true;
    }
    if (key == "accept") {
      uint16_t word;
      if (!ParseVersion(value, &word))
        return Fail("build '" + Echo(value) + "' is not MAJOR.MINOR or a number below 65536",
                    error);
      // Tested before the push, so exactly kAcceptedMax builds fit. A build listed twice takes two
      // places.
      if (manifest_->builds.size() == kAcceptedMax)
        return Fail("more than " + std::to_string(kAcceptedMax) + " accepted builds", error);
      manifest_->builds.push_back(word);
      return true;
    }
    if (key == "number") {
      uint32_t number;
      if (!ParseNumber(value, 0xFFFFFFFFu, &number))
        return Fail("number '" + Echo(value) + "' is not a 32-bit unsigned number", error);
      manifest_->numbers.push_back(number);
      return ListCount(manifest_->numbers.size(), error);
    }
    if (key == "dir") {
      std::string problem = NameProblem(value, PKG_NAME_DIR);
      if (!problem.empty()) return Fail("directory '" + Echo(value) + "': " + problem, error);
      if (!ListString(value, "the directory name", error)) return false;
      manifest_->dirs.push_back(value);
      return ListCount(manifest_->dirs.size(), error);
    }
    if (key == "preserve" || key == "rename" || key == "reserved-pair") {
      std::pair<std::string, std::string> pair;
      if (key == "preserve") {
        // The whole value is the pattern and the second name stays empty, which is how a rename
        // rule says "preserve": "*.INI" is stored as {"*.INI", ""}.
        pair.first = value;
      } else if (!SplitPair(value, &pair)) {
        return Fail("expected " + key + " = FIRST -> SECOND", error);
      }
      // Only preserve can get here with an empty pattern; SplitPair has already refused an empty
      // first name for the other two keys.
      if (pair.first.empty()) return Fail(key + " needs a pattern", error);
      // Without this test "rename = A ->" would be stored with an empty second name and so turn
      // into a preserve rule.
      if (key == "rename" && pair.second.empty())
        return Fail("a rename needs a new name (use 'preserve' to keep a file)", error);
      if (!ListString(pair.first, "the first name", error) ||
          !ListString(pair.second, "the second name", error))
        return false;
      // Reserved pairs are held only to the length and zero byte rules, not to the name rule.
      if (key != "reserved-pair") {
        std::string problem = NameProblem(pair.first, PKG_NAME_PATTERN);
        if (!problem.empty())
          return Fail("pattern '" + Echo(pair.first) + "': " + problem, error);
        problem = pair.second.empty() ? "" : NameProblem(pair.second, PKG_NAME_REPLACEMENT);
        if (!problem.empty())
          return Fail("new name '" + Echo(pair.second) + "': " + problem, error);
      }
      // Preserve and rename rules share one list, in manifest order, and so share its limit.
      auto& list = key == "reserved-pair" ? manifest_->reservedPairs : manifest_->renames;
      list.push_back(pair);
      return ListCount(list.size(), error);
    }
    if (key == "unzip") {
      // Recorded for "none" as well. A host file that is really called none or beside can be given
      // as ./none or ./beside.
      manifest_->unzipOrigin = origin_;
      if (Lower(value) == "none")
        manifest_->unzip.clear();
      else if (Lower(value) == "beside")
        manifest_->unzip = besideUnzip_;
      else
        manifest_->unzip = (base_ / value).lexically_normal().string();
      return true;
    }
    if (key == "file" || key == "zip") {
      if (argument.empty())
        return Fail(key + " needs a package name: " + key + " NAME = PATH", error);
      if (value.empty())
        return Fail(key + " " + Echo(argument) + " needs a host file after '='", error);
      std::string problem = NameProblem(argument, PKG_NAME_ENTRY);
      if (!problem.empty()) return Fail("package name '" + Echo(argument) + "': " + problem, error);
      // Compares the whole package name in any case, so a file of that name in a subdirectory
      // passes.
      if (Lower(argument) == "unzip.dll")
        return Fail("the decompressor goes in with 'unzip = beside' or 'unzip = PATH'", error);
      if (manifest_->files.size() == kFileCountMax) return Fail("more than 65535 files", error);
      // An absolute value replaces base_ under the path operator, so both kinds of path work.
      // Whether the host file exists is not tested here.
      manifest_->files.push_back(
          {argument, (base_ / value).lexically_normal().string(), key == "zip", origin_});
      return true;
    }
    return Fail("unknown key '" + Echo(key) + "'", error);
  }

  // Callers pass the size after their push: 65535 items pass and the 65536th fails.
  bool ListCount(size_t count, std::string* error) {
    return count <= 65535 || Fail("a list holds at most 65535 items", error);
  }

  fs::path base_;
  std::string besideUnzip_;
  Manifest* manifest_;
  Origin origin_;
};

}  // namespace

bool ParseVersion(const std::string& text, uint16_t* word) {
  size_t dot = text.find('.');
  uint32_t major = 0, minor = 0;
  // Without a dot the number is the word itself, so "2" gives 0x0002, the same as "2.0".
  if (dot == std::string::npos) {
    if (!ParseNumber(text, 0xFFFF, &major)) return false;
    *word = static_cast<uint16_t>(major);
    return true;
  }
  std::string left = text.substr(0, dot), right = text.substr(dot + 1);
  auto decimal = [](const std::string& part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
  };
  // The digit test keeps out 0x, which ParseNumber would take, as well as an empty part and a
  // second dot: "1.2.3" leaves "2.3" on the right. Each part must fit a byte, so "2.10" gives
  // 0x0A02.
  if (!decimal(left) || !decimal(right) || !ParseNumber(left, 255, &major) ||
      !ParseNumber(right, 255, &minor))
    return false;
  *word = static_cast<uint16_t>(major | (minor << 8));
  return true;
}

std::string VersionText(uint16_t word) {
  char text[32];
  std::snprintf(text, sizeof(text), "%u.%u (0x%04X)", word & 0xFF, word >> 8, word);
  return text;
}

bool ReadManifest(const std::string& path, const std::string& besideUnzip, Manifest* manifest,
                  std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  *manifest = Manifest();
  // The caller's Manifest has been cleared by now; a path that cannot be opened leaves it as it
  // was.
  manifest->source = path;
  Reader reader(path, besideUnzip, manifest);
  std::string line;
  while (std::getline(in, line))
    if (!reader.Line(line, error)) return false;
  return reader.Finish(error);
}

}  // namespace mkpkg
