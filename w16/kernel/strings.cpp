// strings.cpp - KERNEL and USER string calls: lstrcpy, lstrcat, lstrlen,
// lstrcmp, lstrcmpi, AnsiUpper, AnsiLower.
//
// Pure code over the Windows ANSI character set: the letters are a-z, A-Z
// and the accented letters 0xC0-0xDE / 0xE0-0xFE (0xD7 and 0xF7 are the
// multiplication and division signs, not letters). The platform compares
// through its language driver's collation; we compare by these case pairs,
// which orders plain ASCII paths the same way, and leave out the driver's
// other weights (punctuation and accents sorted apart).
#include <cstring>

#include "w16/layer.h"

namespace w16 {
namespace {

unsigned char ToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  return c;
}

unsigned char ToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  return c;
}

bool IsUpper(unsigned char c) { return ToLower(c) != c; }

// Compares without regard to case: negative, zero or positive.
int CompareFolded(const unsigned char* a, const unsigned char* b) {
  for (;; ++a, ++b) {
    int diff = ToLower(*a) - ToLower(*b);
    if (diff != 0 || *a == 0) return diff;
  }
}

// Converts a string in place, or a single character when the pointer's high
// bits are 0 (the platform's convention: the character is in the low byte
// and the result carries the converted character the same way).
LPSTR Convert(LPSTR text, unsigned char (*map)(unsigned char)) {
  uintptr_t value = reinterpret_cast<uintptr_t>(text);
  if ((value >> 16) == 0)
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(map(static_cast<unsigned char>(value))));
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(map(static_cast<unsigned char>(*p)));
  return text;
}

}  // namespace
}  // namespace w16

// lstrcpy: the platform faults on a null pointer; we copy nothing and give
// NULL.
extern "C" LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2) {
  LPSTR result = lpszString1 != nullptr && lpszString2 != nullptr
                     ? std::strcpy(lpszString1, lpszString2)
                     : nullptr;
  W16_TRACE("string", "lstrcpy(%p, \"%s\") = %p", static_cast<void*>(lpszString1),
            lpszString2 ? lpszString2 : "(null)", static_cast<void*>(result));
  return result;
}

// lstrcat: as lstrcpy for null pointers.
extern "C" LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2) {
  W16_TRACE("string", "lstrcat(\"%s\", \"%s\")", lpszString1 ? lpszString1 : "(null)",
            lpszString2 ? lpszString2 : "(null)");
  if (lpszString1 == nullptr || lpszString2 == nullptr) return nullptr;
  return std::strcat(lpszString1, lpszString2);
}

// lstrlen: a null pointer has length 0.
extern "C" int WINAPI lstrlen(LPCSTR lpszString) {
  int result = lpszString != nullptr ? static_cast<int>(std::strlen(lpszString)) : 0;
  W16_TRACE("string", "lstrlen(%p) = %d", static_cast<const void*>(lpszString), result);
  return result;
}

// lstrcmp: the platform's order is a word order, not a byte order: letters
// compare without regard to case first, and only strings that are equal so
// are told apart by case, a lower-case letter before its capital
// ("a" < "B", "a" < "A"). A null pointer counts as the empty string.
extern "C" int WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2) {
  const char* first = lpszString1 ? lpszString1 : "";
  const char* second = lpszString2 ? lpszString2 : "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(first);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(second);
  int result = w16::CompareFolded(a, b);
  for (; result == 0 && *a != 0; ++a, ++b)
    if (*a != *b) result = w16::IsUpper(*a) ? 1 : -1;
  W16_TRACE("string", "lstrcmp(\"%s\", \"%s\") = %d", first, second, result);
  return result;
}

// lstrcmpi: without regard to case; a null pointer counts as "".
extern "C" int WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2) {
  const char* a = lpszString1 ? lpszString1 : "";
  const char* b = lpszString2 ? lpszString2 : "";
  int result = w16::CompareFolded(reinterpret_cast<const unsigned char*>(a),
                                  reinterpret_cast<const unsigned char*>(b));
  W16_TRACE("string", "lstrcmpi(\"%s\", \"%s\") = %d", a, b, result);
  return result;
}

// AnsiUpper: in place; a pointer below 0x10000 is one character.
extern "C" LPSTR WINAPI AnsiUpper(LPSTR lpszString) {
  LPSTR result = w16::Convert(lpszString, w16::ToUpper);
  W16_TRACE("string", "AnsiUpper(%p) = %p", static_cast<void*>(lpszString),
            static_cast<void*>(result));
  return result;
}

// AnsiLower: in place; a pointer below 0x10000 is one character.
extern "C" LPSTR WINAPI AnsiLower(LPSTR lpszString) {
  LPSTR result = w16::Convert(lpszString, w16::ToLower);
  W16_TRACE("string", "AnsiLower(%p) = %p", static_cast<void*>(lpszString),
            static_cast<void*>(result));
  return result;
}
