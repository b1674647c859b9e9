// names_test.cpp - DOS wildcard matching and which host names are 8.3 names.
#include <gtest/gtest.h>

#include "dos/names.h"

namespace {

// A pattern becomes eight name and three extension characters, padded with blanks, and '*' fills
// the rest of its part with '?'. So V*X.EXE turns into V, seven '?' and EXE, the X is lost, and
// VORA.EXE matches. A lone '*' leaves the extension blank, which is why it takes README but not
// VORA.EXE.
TEST(DosNames, WildcardsMatchByTheElevenCharacterTemplate) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "VORA.EXE", true},     {"*.*", "README", true},      {"*.*", ".", true},
      {"*.*", "..", true},           {"*", "README", true},        {"*", "VORA.EXE", false},
      {"*.EXE", "VORA.EXE", true},   {"*.EXE", "VORA.DLL", false}, {"*.exe", "VORA.EXE", true},
      {"VORA.*", "VORA", true},      {"VORA.*", "VORA.EXE", true}, {"VORA.*", "VORAX.EXE", false},
      {"V*.E*", "VORA.EXE", true},   {"V*X.EXE", "VORA.EXE", true},  // after '*' ignored
      {"????.EXE", "VORA.EXE", true}, {"????.EXE", "VOR.EXE", true},  // '?' matches the blank
      {"???.EXE", "VORA.EXE", false}, {"A?.TXT", "A.TXT", true},     {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},  {"MAIN.IDX", "MAIN.IDX", true}, {"MAIN.IDX", "MAIN.ID", false},
      {"*.ID?", "MAIN.ID", true},    {"*.", "README", true},       {"*.", "VORA.EXE", false},
      {"LONGNAMEX.TXT", "LONGNAME.TXT", true},  // the name part is cut at 8
      {"VORA.EXE", ".", false},      {"*.EXE", "..", false},       {"*", "..", true},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(w16::DosPatternMatches(w16::MakeDosPattern(cases[i].pattern), cases[i].name),
              cases[i].matches)
        << "row " << i << ": " << cases[i].pattern << " / " << cases[i].name;
}

// The limits are tried from both sides: 12345678.123 is full length, while a ninth name character
// or a fourth extension character makes a name invalid. A dot may be neither first nor last nor
// appear twice, so "." and ".." fail here although patterns match them. Lower case is accepted, as
// host files often have it.
TEST(DosNames, OnlyValidEightDotThreeNamesAreListed) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"VORA.EXE", true},     {"vora.exe", true},      {"README", true},       {"A", true},
      {"12345678.123", true}, {"123456789", false},    {"A.1234", false},      {".profile", false},
      {"A.B.C", false},       {"A.", false},           {"MY FILE.TXT", false}, {"A+B.TXT", false},
      {"A;B", false},         {"A[1].TXT", false},     {"~$TMP.DOC", true},    {"-_!#.{}@", true},
      {"", false},            {".", false},            {"..", false},          {"a=b", false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(w16::IsDos83Name(cases[i].name), cases[i].valid) << "row " << i << ": " << cases[i].name;
}

}  // namespace
