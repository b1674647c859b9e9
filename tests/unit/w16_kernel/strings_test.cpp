// strings_test.cpp - lstr* calls and the ANSI case conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "w16/windows.h"

namespace {

// Runs the lstr* calls and the ANSI case conversions on fixed inputs and compares results, return
// values and buffer contents. The tests share no state and can run in any order. Sign reduces a
// comparison result to -1, 0 or 1, so the comparison table fixes only the order of two strings and
// not the size of the number returned.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, CopyConcatLength) {
  char buffer[32];
  EXPECT_EQ(lstrcpy(buffer, "C:\\ZUB25"), buffer);
  EXPECT_EQ(lstrcat(buffer, "\\IDB"), buffer);
  EXPECT_STREQ(buffer, "C:\\ZUB25\\IDB");
  // 8 characters of "C:\ZUB25" plus 4 of "\IDB"; the closing zero is not counted.
  EXPECT_EQ(lstrlen(buffer), 12);
  EXPECT_EQ(lstrlen(""), 0);
  EXPECT_EQ(lstrlen(nullptr), 0);
  // A null on either side gives null back, and the failed lstrcat must leave its destination as it
  // was.
  EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
  EXPECT_EQ(lstrcat(buffer, nullptr), nullptr);
  EXPECT_STREQ(buffer, "C:\\ZUB25\\IDB");
}

TEST(Strings, Comparisons) {
  struct Row {
    const char* a;
    const char* b;
    int cmpi;  // sign of lstrcmpi
    int cmp;   // sign of lstrcmp
  } rows[] = {
      {"VORA.EXE", "vora.exe", 0, 1},
      {"abc", "abc", 0, 0},
      {"a", "B", -1, -1},   // word order, not byte order
      {"B", "a", 1, 1},
      {"a", "A", 0, -1},    // equal but for case: the small letter first
      {"Ab", "aB", 0, 1},
      {"ab", "abc", -1, -1},
      {"", "a", -1, -1},
      {"C:\\ZUB", "c:\\zub25", -1, -1},
      {"\xC9T\xC9", "\xE9t\xE9", 0, 1},  // accented capitals pair with their small letters
      {nullptr, "", 0, 0},
  };
  // Each pair is compared both ways round, and the swapped call must give the opposite sign: "a"
  // with "A" gives -1 from lstrcmp, then 1.
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    EXPECT_EQ(Sign(lstrcmpi(rows[i].a, rows[i].b)), rows[i].cmpi) << "row " << i;
    EXPECT_EQ(Sign(lstrcmpi(rows[i].b, rows[i].a)), -rows[i].cmpi) << "row " << i;
    EXPECT_EQ(Sign(lstrcmp(rows[i].a, rows[i].b)), rows[i].cmp) << "row " << i;
    EXPECT_EQ(Sign(lstrcmp(rows[i].b, rows[i].a)), -rows[i].cmp) << "row " << i;
  }
}

TEST(Strings, AnsiCaseOfEveryCharacter) {
  for (int c = 1; c < 256; ++c) {
    int upper = c, lower = c;
    if (c >= 'a' && c <= 'z') upper = c - 32;
    if (c >= 'A' && c <= 'Z') lower = c + 32;
    // Accented letters pair 32 apart too: 0xE9 becomes 0xC9. 0xF7 and 0xD7 are the division and
    // multiplication signs, so they stay; 0xDF and 0xFF fall outside both ranges and also stay.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) upper = c - 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) lower = c + 32;
    char text[2] = {static_cast<char>(c), 0};
    AnsiUpper(text);
    // Plain char may be signed, in which case 0xE9 would compare as -23 without this cast.
    EXPECT_EQ(static_cast<unsigned char>(text[0]), upper) << "character " << c;
    text[0] = static_cast<char>(c);
    AnsiLower(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), lower) << "character " << c;
    // A pointer whose high bits are 0 is one character, converted in the result.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c)))),
              static_cast<uintptr_t>(upper)) << "character " << c;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiLower(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c)))),
              static_cast<uintptr_t>(lower)) << "character " << c;
  }
}

TEST(Strings, AnsiUpperConvertsInPlaceAndGivesTheString) {
  char path[] = "c:\\zub25\\vora.exe";
  EXPECT_EQ(AnsiUpper(path), path);
  EXPECT_STREQ(path, "C:\\ZUB25\\VORA.EXE");
  EXPECT_EQ(AnsiLower(path), path);
  EXPECT_STREQ(path, "c:\\zub25\\vora.exe");
}

}  // namespace
