// rect.cpp - the rectangle helpers (SetRect, SetRectEmpty, CopyRect,
// InflateRect, OffsetRect, IntersectRect, UnionRect, IsRectEmpty, PtInRect,
// EqualRect) and MulDiv.
//
// Rectangles are right and bottom exclusive; one whose right is not beyond
// its left, or whose bottom is not below its top, is empty. Null pointers
// are ignored (FALSE where a result is given) rather than faulting.
#include <algorithm>
#include <cstdint>

#include "w16/windows.h"

void WINAPI SetRect(LPRECT lprc, int nLeft, int nTop, int nRight, int nBottom) {
  if (lprc == nullptr) return;
  *lprc = RECT{nLeft, nTop, nRight, nBottom};
}

void WINAPI SetRectEmpty(LPRECT lprc) {
  if (lprc != nullptr) *lprc = RECT{0, 0, 0, 0};
}

void WINAPI CopyRect(LPRECT lprcDst, LPCRECT lprcSrc) {
  if (lprcDst != nullptr && lprcSrc != nullptr) *lprcDst = *lprcSrc;
}

// InflateRect: negative amounts shrink; the result may be empty or inverted,
// as on the platform (no clamping).
void WINAPI InflateRect(LPRECT lprc, int xAmt, int yAmt) {
  if (lprc == nullptr) return;
  lprc->left -= xAmt;
  lprc->right += xAmt;
  lprc->top -= yAmt;
  lprc->bottom += yAmt;
}

void WINAPI OffsetRect(LPRECT lprc, int x, int y) {
  if (lprc == nullptr) return;
  lprc->left += x;
  lprc->right += x;
  lprc->top += y;
  lprc->bottom += y;
}

BOOL WINAPI IsRectEmpty(LPCRECT lprc) {
  return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

// IntersectRect: without a common area the result is the empty (0,0,0,0)
// and FALSE.
BOOL WINAPI IntersectRect(LPRECT lprcDst, LPCRECT lprcSrc1, LPCRECT lprcSrc2) {
  if (lprcDst == nullptr) return FALSE;
  if (lprcSrc1 == nullptr || lprcSrc2 == nullptr) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
         std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

// UnionRect: the smallest rectangle holding both; an empty one does not
// count. Both empty: the empty (0,0,0,0) and FALSE.
BOOL WINAPI UnionRect(LPRECT lprcDst, LPCRECT lprcSrc1, LPCRECT lprcSrc2) {
  if (lprcDst == nullptr) return FALSE;
  bool empty1 = IsRectEmpty(lprcSrc1), empty2 = IsRectEmpty(lprcSrc2);
  if (empty1 && empty2) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  if (empty1) {
    *lprcDst = *lprcSrc2;
    return TRUE;
  }
  if (empty2) {
    *lprcDst = *lprcSrc1;
    return TRUE;
  }
  *lprcDst = RECT{std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                  std::max(lprcSrc1->right, lprcSrc2->right),
                  std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
  return TRUE;
}

BOOL WINAPI PtInRect(LPCRECT lprc, POINT pt) {
  return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top &&
         pt.y < lprc->bottom;
}

BOOL WINAPI EqualRect(LPCRECT lprc1, LPCRECT lprc2) {
  return lprc1 != nullptr && lprc2 != nullptr && lprc1->left == lprc2->left &&
         lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
         lprc1->bottom == lprc2->bottom;
}

// MulDiv: a * b / c computed without intermediate overflow and rounded half
// away from zero; -1 when c is 0 or the result does not fit an int, as the
// platform gives.
int WINAPI MulDiv(int nMultiplicand, int nMultiplier, int nDivisor) {
  if (nDivisor == 0) return -1;
  int64_t product = static_cast<int64_t>(nMultiplicand) * nMultiplier;
  int64_t divisor = nDivisor;
  bool negative = (product < 0) != (divisor < 0);
  uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
  uint64_t d = divisor < 0 ? static_cast<uint64_t>(-divisor) : static_cast<uint64_t>(divisor);
  uint64_t q = (p + d / 2) / d;
  if (q > static_cast<uint64_t>(INT32_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}
