// wsprintf_test.cpp - the formatter's conversions, as tables of the
// platform's results, and the formats it rejects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "w16/windows.h"

namespace {

// Feeds formats to wsprintf and checks both the text and the returned count, first from a table
// and then for mixed arguments, the length limit, rejected formats and the va_list form. A
// variadic call converts nothing to the type a format expects, so each table row carries an Arg
// that tells Format which type to pass. Forward turns ordinary arguments into a va_list, which
// lets wvsprintf be tested the same way.
enum class Arg { None, Int, Dword, Str };

struct Row {
  const char* format;
  Arg kind;
  // Wide enough to hold both -42 and 4294967295 until Format casts it to the type passed.
  long long number;  // Int: passed as int; Dword: passed as DWORD
  const char* text;  // Str
  const char* expected;
};

// Gives the output up to its first zero and stores wsprintf's return value in *count. The buffer
// has room for the 1024 characters at which output stops, plus the zero.
std::string Format(const Row& row, int* count) {
  char out[1100];
  switch (row.kind) {
    case Arg::None: *count = wsprintf(out, row.format); break;
    case Arg::Int: *count = wsprintf(out, row.format, static_cast<int>(row.number)); break;
    case Arg::Dword: *count = wsprintf(out, row.format, static_cast<DWORD>(row.number)); break;
    case Arg::Str: *count = wsprintf(out, row.format, row.text); break;
  }
  return out;
}

TEST(Wsprintf, Conversions) {
  // Without l, a value is cut to 16 bits: 70000 - 65536 leaves 4464, and 32768 reads as -32768.
  // Width is a minimum that includes the sign and the 0x prefix, so %05d of -42 gives -0042 and
  // %#06x of 0x1F gives 0x001f. A minus flag overrides zero padding, and a precision on %s limits
  // the characters taken before the width pads them.
  const Row rows[] = {
      {"plain text", Arg::None, 0, nullptr, "plain text"},
      {"100%%", Arg::None, 0, nullptr, "100%"},
      {"", Arg::None, 0, nullptr, ""},
      // int conversions print the low 16 bits, signed for %d and %i.
      {"%d", Arg::Int, 42, nullptr, "42"},
      {"%d", Arg::Int, -42, nullptr, "-42"},
      {"%i", Arg::Int, -1, nullptr, "-1"},
      {"%d", Arg::Int, 32767, nullptr, "32767"},
      {"%d", Arg::Int, 32768, nullptr, "-32768"},
      {"%d", Arg::Int, 70000, nullptr, "4464"},
      {"%u", Arg::Int, -1, nullptr, "65535"},
      {"%u", Arg::Int, 65536, nullptr, "0"},
      {"%u", Arg::Int, 0, nullptr, "0"},
      {"%x", Arg::Int, 0xBEEF, nullptr, "beef"},
      {"%X", Arg::Int, 0xBEEF, nullptr, "BEEF"},
      {"%x", Arg::Int, 0x12345, nullptr, "2345"},
      {"%X", Arg::Int, -1, nullptr, "FFFF"},
      // with l, the whole 32-bit value.
      {"%ld", Arg::Dword, 0x80000000LL, nullptr, "-2147483648"},
      {"%li", Arg::Dword, 0xFFFFFFFFLL, nullptr, "-1"},
      {"%lu", Arg::Dword, 0xFFFFFFFFLL, nullptr, "4294967295"},
      {"%lu", Arg::Dword, 1234567890, nullptr, "1234567890"},
      {"%lx", Arg::Dword, 0xDEADBEEFLL, nullptr, "deadbeef"},
      {"%lX", Arg::Dword, 0x00C0FFEE, nullptr, "C0FFEE"},
      // flags, width and precision
      {"%5d|", Arg::Int, 42, nullptr, "   42|"},
      {"%-5d|", Arg::Int, 42, nullptr, "42   |"},
      {"%05d", Arg::Int, 42, nullptr, "00042"},
      {"%05d", Arg::Int, -42, nullptr, "-0042"},
      {"%-05d|", Arg::Int, 42, nullptr, "42   |"},
      {"%0X", Arg::Int, 0xAB, nullptr, "AB"},
      {"%04X", Arg::Int, 0xAB, nullptr, "00AB"},
      {"%08lX", Arg::Dword, 0x1A2B, nullptr, "00001A2B"},
      {"%#x", Arg::Int, 0x1F, nullptr, "0x1f"},
      {"%#X", Arg::Int, 0x1F, nullptr, "0X1F"},
      {"%#06x", Arg::Int, 0x1F, nullptr, "0x001f"},
      {"%.3d", Arg::Int, 7, nullptr, "007"},
      {"%1d", Arg::Int, 12345, nullptr, "12345"},
      {"%c", Arg::Int, 'A', nullptr, "A"},
      {"%3c|", Arg::Int, 'z', nullptr, "  z|"},
      {"%-3c|", Arg::Int, 'z', nullptr, "z  |"},
      {"%s", Arg::Str, 0, "C:\\ZUB25", "C:\\ZUB25"},
      {"[%8s]", Arg::Str, 0, "abc", "[     abc]"},
      {"[%-8s]", Arg::Str, 0, "abc", "[abc     ]"},
      {"[%.2s]", Arg::Str, 0, "abcdef", "[ab]"},
      {"[%5.2s]", Arg::Str, 0, "abcdef", "[   ab]"},
      {"[%.0s]", Arg::Str, 0, "abc", "[]"},
      {"[%s]", Arg::Str, 0, "", "[]"},
      {"[%s]", Arg::Str, 0, nullptr, "[(null)]"},
      {"%s", Arg::Str, 0, "\xE9t\xE9\t\n", "\xE9t\xE9\t\n"},  // bytes pass unchanged
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    // No row can expect -2, since expected counts are string lengths.
    int count = -2;
    std::string out = Format(rows[i], &count);
    EXPECT_EQ(out, rows[i].expected) << "row " << i << " format \"" << rows[i].format << "\"";
    EXPECT_EQ(count, static_cast<int>(std::string(rows[i].expected).size())) << "row " << i;
  }
}

TEST(Wsprintf, SeveralArgumentsOfMixedWidths) {
  char out[200];
  DWORD big = 3000000000u;
  // A full 32-bit value sits between 16-bit conversions, so %d and %c come out right only if the
  // formatter steps over each argument by its proper size.
  int n = wsprintf(out, "%s: %u of %lu (%d%%) %c", "COPY", 512, big, -3, 'x');
  EXPECT_STREQ(out, "COPY: 512 of 3000000000 (-3%) x");
  EXPECT_EQ(n, 31);
}

TEST(Wsprintf, OutputStopsAt1024Characters) {
  std::string longText(2000, 'q');
  char out[1100];
  // The filler shows how far the call wrote: text in 0 to 1023, the zero at 1024, and '#' still at
  // 1025.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(wsprintf(out, "ab%s", longText.c_str()), 1024);
  EXPECT_EQ(std::string(out), "ab" + std::string(1022, 'q'));
  EXPECT_EQ(out[1025], '#');  // nothing written past the zero
  // Padding counts towards the limit. The 5 would land at index 1999, so only spaces are kept.
  EXPECT_EQ(wsprintf(out, "%2000d", 5), 1024);
  EXPECT_EQ(out[1023], ' ');
  EXPECT_EQ(out[1024], '\0');
}

TEST(Wsprintf, RejectedFormatsGiveANegativeCountAndAnEmptyOutput) {
  // Some rows fail only after good output, such as "abc%" and "%ld%y"; these too must leave an
  // empty string and not the part already formatted.
  const char* formats[] = {"%", "abc%", "%5", "%-", "%l", "%ld%y", "%q", "%f", "%+d", "%*d",
                           "%ls", "%lc", "%p", "%n"};
  for (size_t i = 0; i < sizeof formats / sizeof formats[0]; ++i) {
    // Filled afresh for each row, so an empty result must come from this call.
    char out[64] = "untouched";
    EXPECT_LT(wsprintf(out, formats[i], 1, 2), 0) << "row " << i << " \"" << formats[i] << "\"";
    EXPECT_STREQ(out, "") << "row " << i;
  }
  char out[16] = "x";
  EXPECT_LT(wsprintf(out, nullptr), 0);
  EXPECT_LT(wsprintf(nullptr, "abc"), 0);
}

// Once wvsprintf has used args, its value can't be relied on, so the only thing left to do with it
// is va_end.
int Forward(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(out, format, args);
  va_end(args);
  return n;
}

TEST(Wsprintf, WvsprintfTakesAnArgumentList) {
  char out[64];
  // 4 + 1 + 5 characters. 70000 needs more than 16 bits, so a lost l would show as 4464.
  EXPECT_EQ(Forward(out, "%s=%lu", "Size", static_cast<DWORD>(70000)), 10);
  EXPECT_STREQ(out, "Size=70000");
}

}  // namespace
