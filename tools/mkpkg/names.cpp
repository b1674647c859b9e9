// names.cpp - the text of each NAME_ problem of the program's name rule.
#include "names.h"

#include "package/package.h"

namespace mkpkg {

// Puts a name to the program's own check and turns the code it gives into words. PkgNameProblem
// takes the length as a WORD, so a name above 65535 characters is answered as too long before the
// cast could cut its size. ProblemText only words a code, so it also serves a caller that already
// has one.
std::string NameProblem(const std::string& name, unsigned kind) {
  if (name.size() > 0xFFFF) return ProblemText(NAME_TOO_LONG, name, kind);
  return ProblemText(
      PkgNameProblem(name.data(), static_cast<WORD>(name.size()), static_cast<WORD>(kind)), name,
      kind);
}

std::string ProblemText(unsigned problem, const std::string& name, unsigned kind) {
  switch (problem) {
    case NAME_OK:
      return "";
    case NAME_EMPTY:
      return "empty";
    case NAME_TOO_LONG:
      return std::to_string(name.size()) + " characters; " +
             (kind == PKG_NAME_ENTRY
                  ? "at most " + std::to_string(ENTRY_NAME_MAX) + " fit behind any destination"
                  : "a list string holds at most " + std::to_string(LIST_STRING_FIELD - 1));
    case NAME_DRIVE:
      return "names a drive";
    case NAME_ROOTED:
      return "is not relative to the destination";
    case NAME_EMPTY_PART:
      return "has an empty component";
    case NAME_PARENT:
      return "leaves the destination ('..')";
    case NAME_WILDCARD:
      return kind == PKG_NAME_REPLACEMENT ? "a new name is a plain file name or *.EXT"
             : kind == PKG_NAME_PATTERN   ? "has a wildcard outside its file name"
                                          : "holds a wildcard ('*' or '?')";
    case NAME_NOT_PLAIN:
      return "a new name has no directory part (the file stays in its directory)";
    case NAME_BAD_BYTE:
      // One code covers several bytes, so the name is searched again to say which. Going through
      // unsigned char keeps bytes from 0x80 up from looking negative and passing for control
      // characters.
      for (unsigned char c : name)
        if (c < 0x20) return "holds a control character";
      for (char c : name)
        if (c == '"' || c == '<' || c == '>' || c == '|')
          return "holds '" + std::string(1, c) + "', which no file name holds";
      // The program holds a name up to its first zero byte.
      return "holds a control character";
  }
  // Reached by a code that has no case above.
  return "is not a name setup takes";
}

}  // namespace mkpkg
