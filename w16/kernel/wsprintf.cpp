// wsprintf.cpp - the platform's formatter: wsprintf and wvsprintf.
//
// Pure code, no host facility. The format is the platform's:
//   %[-][#][0][width][.precision][l]type
// with type c, s, d, i, u, x, X (and l only before d, i, u, x, X). "%%"
// gives "%". There is no floating point and no '*' width.
//  - Without l, d/i/u/x/X take an int and use its low 16 bits (signed for
//    d and i), as the 16-bit platform does with its int; with l, a 32-bit
//    DWORD or LONG.
//  - '-' aligns left; '0' pads numbers with zeros (not with '-'); '#' puts
//    0x or 0X before a hexadecimal number. The precision cuts a string to
//    that many characters, and gives a number at least that many digits.
//  - %s of a null pointer writes "(null)" (the platform would fault).
//  - At most 1024 characters are written, then the terminating zero; the
//    rest is dropped. The result is the count written, without the zero.
//  - Rejected formats give -1 (kRejected) and leave the output empty: a null
//    output or format pointer, an unknown conversion letter (or a flag such
//    as '+' or '*' the platform does not know), a format that ends inside a
//    conversion.
#include <cstring>

#include "w16/layer.h"

namespace w16 {
namespace {

constexpr int kRejected = -1;
constexpr int kOutputLimit = 1024;  // characters, without the zero

// The output of one call: never more than kOutputLimit characters.
struct Output {
  char* text;
  int count = 0;  // characters written so far; <= kOutputLimit
  void Put(char c) {
    if (count < kOutputLimit) text[count++] = c;
  }
  void Fill(char c, int n) {
    while (n-- > 0) Put(c);
  }
};

struct Spec {
  bool left = false;   // '-'
  bool prefix = false; // '#'
  bool zeros = false;  // '0'
  int width = 0;       // minimum field width
  int precision = -1;  // -1 when none was given
  bool isLong = false; // 'l'
};

// Reads a decimal number at *p; caps it at the output limit, beyond which
// no width or precision changes anything.
int ReadCount(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n <= kOutputLimit) n = n * 10 + (*p - '0');
    ++p;
  }
  return n > kOutputLimit ? kOutputLimit + 1 : n;
}

// Writes BODY (LENGTH characters) in the field of SPEC; SIGN and PREFIX go
// before the zero padding, as they do in C.
void PutField(Output& out, const Spec& spec, const char* sign, const char* prefix,
              const char* body, int length, bool isNumber) {
  int digits = length;
  int precisionZeros = 0;
  if (isNumber && spec.precision > digits) precisionZeros = spec.precision - digits;
  int total = static_cast<int>(std::strlen(sign) + std::strlen(prefix)) + precisionZeros + digits;
  int pad = spec.width > total ? spec.width - total : 0;
  bool zeroPad = isNumber && spec.zeros && !spec.left;
  if (!spec.left && !zeroPad) out.Fill(' ', pad);
  for (const char* s = sign; *s; ++s) out.Put(*s);
  for (const char* s = prefix; *s; ++s) out.Put(*s);
  if (zeroPad) out.Fill('0', pad);
  out.Fill('0', precisionZeros);
  for (int i = 0; i < length; ++i) out.Put(body[i]);
  if (spec.left) out.Fill(' ', pad);
}

void PutNumber(Output& out, const Spec& spec, char type, uint32_t bits) {
  char digits[12];
  int length = 0;
  const char* sign = "";
  const char* prefix = "";
  uint32_t magnitude = bits;
  if (type == 'd' || type == 'i') {
    int32_t value = spec.isLong ? static_cast<int32_t>(bits)
                                : static_cast<int16_t>(static_cast<uint16_t>(bits));
    if (value < 0) {
      sign = "-";
      magnitude = 0u - static_cast<uint32_t>(value);
    } else {
      magnitude = static_cast<uint32_t>(value);
    }
  } else if (!spec.isLong) {
    magnitude = static_cast<uint16_t>(bits);
  }
  unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
  const char* letters = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[12];
  do {
    reversed[length++] = letters[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  for (int i = 0; i < length; ++i) digits[i] = reversed[length - 1 - i];
  if (spec.prefix && base == 16) prefix = type == 'X' ? "0X" : "0x";
  PutField(out, spec, sign, prefix, digits, length, true);
}

int Format(char* output, const char* format, va_list args) {
  Output out{output};
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    if (*p == '%') {
      out.Put(*p++);
      continue;
    }
    Spec spec;
    for (;; ++p) {
      if (*p == '-')
        spec.left = true;
      else if (*p == '#')
        spec.prefix = true;
      else if (*p == '0')
        spec.zeros = true;
      else
        break;
    }
    spec.width = ReadCount(p);
    if (*p == '.') {
      ++p;
      spec.precision = ReadCount(p);
    }
    if (*p == 'l') {
      spec.isLong = true;
      ++p;
    }
    char type = *p;
    if (type == '\0') return kRejected;
    ++p;
    switch (type) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        uint32_t bits = spec.isLong ? va_arg(args, uint32_t)
                                    : static_cast<uint32_t>(va_arg(args, int));
        PutNumber(out, spec, type, bits);
        break;
      }
      case 'c': {
        if (spec.isLong) return kRejected;
        char c = static_cast<char>(va_arg(args, int));
        PutField(out, spec, "", "", &c, 1, false);
        break;
      }
      case 's': {
        if (spec.isLong) return kRejected;
        const char* s = va_arg(args, const char*);
        if (s == nullptr) s = "(null)";
        int length = 0;
        int limit = spec.precision >= 0 ? spec.precision : kOutputLimit + 1;
        while (length < limit && s[length] != '\0') ++length;
        PutField(out, spec, "", "", s, length, false);
        break;
      }
      default:
        return kRejected;
    }
  }
  return out.count;
}

}  // namespace
}  // namespace w16

// wvsprintf: see the file comment for the rules and the rejected formats.
extern "C" int WINAPI wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list lpvArgList) {
  int result = -1;
  if (lpszOutput != nullptr && lpszFormat != nullptr) {
    va_list args;
    va_copy(args, lpvArgList);
    result = w16::Format(lpszOutput, lpszFormat, args);
    va_end(args);
    lpszOutput[result < 0 ? 0 : result] = '\0';
  }
  W16_TRACE("string", "wvsprintf(\"%s\") = %d", lpszFormat ? lpszFormat : "(null)", result);
  return result;
}

// wsprintf: wvsprintf with the arguments in line.
extern "C" int CDECL wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  int result = wvsprintf(lpszOutput, lpszFormat, args);
  va_end(args);
  return result;
}
