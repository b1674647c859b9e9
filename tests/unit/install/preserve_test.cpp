// preserve_test.cpp - IsPreserved: which entry names the preserve patterns
// of RenameRules (the pairs with an empty replacement) keep from the install.
#include <gtest/gtest.h>

#include "install/install.h"
#include "package/package.h"

namespace {

struct Row {
  const char* pattern;
  const char* name;
  BOOL preserved;
};

TEST(IsPreservedTest, DirectoryExactlyBaseAndExtensionWithALeadingStar) {
  const Row rows[] = {
      {"TOOL\\*.INI", "TOOL\\X.INI", 1},
      {"TOOL\\*.INI", "tool\\x.ini", 1},  // without regard to case
      {"TOOL\\*.INI", "TOOL\\X.DAT", 0},
      {"TOOL\\*.INI", "X.INI", 0},  // no wildcard for the directory
      {"TOOL\\*.INI", "TOOL\\SUB\\X.INI", 0},
      {"*.*", "VORA.EXE", 1},  // everything directly in DestDir
      {"*.*", "README", 1},    // no extension matches "*" too
      {"*.*", "TOOL\\X.DAT", 0},
      {"VORA.CFG", "VORA.CFG", 1},
      {"VORA.CFG", "VORA.CFX", 0},
      {"*ZZZ.CFG", "VORA.CFG", 1},  // a part that begins with * matches anything
      {"V*.CFG", "VORA.CFG", 0},    // elsewhere * is an ordinary character
      {"V*.CFG", "V*.CFG", 1},
      {"LONGNAME1.DAT", "LONGNAME2.DAT", 1},  // base names compare in 8 characters
      {"DATA.*", "DATA.TEXT", 1},             // four characters: no extension, but * matches
      {"DATA.TXT", "DATA.TEXT", 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    LPSTR firsts[] = {const_cast<LPSTR>("OTHER.DAT"), const_cast<LPSTR>(rows[i].pattern)};
    LPSTR seconds[] = {const_cast<LPSTR>("NEW.DAT"), const_cast<LPSTR>("")};
    RenameRules.count = 2;
    RenameRules.firsts = firsts;
    RenameRules.seconds = seconds;
    EXPECT_EQ(IsPreserved(rows[i].name), rows[i].preserved)
        << "row " << i << ": " << rows[i].pattern << " and " << rows[i].name;
  }
  // A pair with a replacement is a rename, never a preserve pattern.
  LPSTR firsts[] = {const_cast<LPSTR>("OTHER.DAT")};
  LPSTR seconds[] = {const_cast<LPSTR>("NEW.DAT")};
  RenameRules.count = 1;
  RenameRules.firsts = firsts;
  RenameRules.seconds = seconds;
  EXPECT_EQ(IsPreserved("OTHER.DAT"), 0);
  RenameRules.count = 0;
  RenameRules.firsts = nullptr;
  RenameRules.seconds = nullptr;
}

}  // namespace
