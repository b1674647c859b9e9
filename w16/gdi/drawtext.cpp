// drawtext.cpp - DrawText: formatted text in a rectangle.
//
// Supports DT_LEFT, DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER and DT_BOTTOM
// (the last two with DT_SINGLELINE, as on the platform), DT_WORDBREAK,
// DT_SINGLELINE, DT_EXPANDTABS with DT_TABSTOP, DT_NOCLIP,
// DT_EXTERNALLEADING, DT_CALCRECT and DT_NOPREFIX.
//
// Word wrap breaks lines at blanks only: a word wider than the rectangle
// stands alone on its line and is cut at the edge, as the platform's 3.x
// DrawText does. Line feeds, carriage returns and CR LF pairs end lines
// unless DT_SINGLELINE is given. Without DT_NOPREFIX, "&x" shows x
// underlined and "&&" shows one ampersand.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi/objects.h"
#include "gdi/text.h"
#include "gdi/windowdc.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

// One character as shown, and whether its mnemonic underline is drawn.
struct ShownChar {
  char c;
  bool underline;
};

struct Line {
  size_t begin, end;  // into the shown characters
};

struct Layout {
  const FontInstance* font;
  int tabWidth;  // pixels between tab stops; 0 when tabs are not expanded

  int Advance(char c, int x) const {
    if (c == '\t' && tabWidth > 0) return tabWidth - (x % tabWidth);
    return font->glyphs[static_cast<unsigned char>(c)].advance;
  }

  int Width(const std::vector<ShownChar>& text, const Line& line) const {
    int x = 0;
    for (size_t i = line.begin; i < line.end; ++i) x += Advance(text[i].c, x);
    return x;
  }
};

std::vector<ShownChar> ShownText(const char* s, int n, bool prefix) {
  std::vector<ShownChar> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (prefix && s[i] == '&') {
      if (i + 1 >= n) break;  // a lone '&' at the end shows nothing
      ++i;
      out.push_back(ShownChar{s[i], s[i] != '&'});
      continue;
    }
    out.push_back(ShownChar{s[i], false});
  }
  return out;
}

// Splits the paragraph [begin, end) into lines no wider than MAX_WIDTH,
// breaking at blanks.
void WrapParagraph(const std::vector<ShownChar>& text, size_t begin, size_t end, int maxWidth,
                   const Layout& layout, std::vector<Line>* lines) {
  size_t pos = begin;
  if (pos == end) {
    lines->push_back(Line{pos, pos});
    return;
  }
  while (pos < end) {
    size_t i = pos, lastBreak = pos;
    bool inkSeen = false;  // a non-blank since the line began
    int x = 0;
    for (; i < end; ++i) {
      char c = text[i].c;
      if (c == ' ' && inkSeen) lastBreak = i;
      if (c != ' ') inkSeen = true;
      int w = layout.Advance(c, x);
      if (x + w > maxWidth && i > pos) break;
      x += w;
    }
    size_t lineEnd;
    if (i == end) {
      lineEnd = end;
    } else if (lastBreak > pos) {
      lineEnd = lastBreak;
    } else {
      lineEnd = i;  // one word wider than the line: it stays whole
      while (lineEnd < end && text[lineEnd].c != ' ') ++lineEnd;
    }
    lines->push_back(Line{pos, lineEnd});
    pos = lineEnd;
    while (pos < end && text[pos].c == ' ') ++pos;
  }
}

std::vector<Line> BreakLines(const std::vector<ShownChar>& text, UINT format, int maxWidth,
                             const Layout& layout) {
  std::vector<Line> lines;
  if (text.empty()) return lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(Line{0, text.size()});
    return lines;
  }
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    bool atEnd = i == text.size();
    char c = atEnd ? '\0' : text[i].c;
    if (!atEnd && c != '\n' && c != '\r') continue;
    if (format & DT_WORDBREAK)
      WrapParagraph(text, start, i, maxWidth, layout, &lines);
    else
      lines.push_back(Line{start, i});
    if (!atEnd && c == '\r' && i + 1 < text.size() && text[i + 1].c == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

void DrawLine(const DcRecord& dc, const std::vector<ShownChar>& text, const Line& line, int x,
              int y, const Layout& layout, const RECT* clip) {
  int pen = 0;
  size_t i = line.begin;
  std::vector<char> run;
  while (i < line.end) {
    if (text[i].c == '\t' && layout.tabWidth > 0) {
      pen += layout.Advance('\t', pen);
      ++i;
      continue;
    }
    size_t j = i;
    run.clear();
    while (j < line.end && !(text[j].c == '\t' && layout.tabWidth > 0)) run.push_back(text[j++].c);
    DrawTextRun(dc, x + pen, y, run.data(), static_cast<int>(run.size()), nullptr, clip);
    for (size_t k = i; k < j; ++k) {
      int w = layout.Advance(text[k].c, pen);
      if (text[k].underline) DrawUnderline(dc, x + pen, y, w, clip);
      pen += w;
    }
    i = j;
  }
}

}  // namespace
}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

// DrawText: gives the height of the text (lines times the line height); 0
// for a bad DC, rectangle or string. A count of -1 means up to the zero.
// With DT_CALCRECT nothing is drawn and the rectangle is fitted to the
// text: its bottom to the last line and, unless word wrap made several
// lines, its right to the widest line.
int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, LPRECT lprc, UINT fuFormat) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr || lprc == nullptr || lpsz == nullptr) return 0;
  int n = cb < 0 ? static_cast<int>(std::strlen(lpsz)) : cb;
  UINT format = fuFormat;
  int tabChars = 8;
  if (format & DT_TABSTOP) {
    tabChars = (format >> 8) & 0xFF;
    format &= 0xFF;  // the high byte was the tab size, not flags
  }
  const FontInstance& font = FontOf(*dc);
  const TEXTMETRIC& tm = font.metrics;
  Layout layout{&font, (format & DT_EXPANDTABS) ? std::max(1, tabChars) * tm.tmAveCharWidth : 0};
  std::vector<ShownChar> text = ShownText(lpsz, n, (format & DT_NOPREFIX) == 0);
  int maxWidth = lprc->right - lprc->left;
  std::vector<Line> lines = BreakLines(text, format, maxWidth, layout);
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int height = static_cast<int>(lines.size()) * lineHeight;
  W16_TRACE("gdi", "DrawText(%#x, \"%.*s\", %#x) %zu lines", NumberOf(hdc), std::min(n, 60),
            lpsz, fuFormat, lines.size());

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, layout.Width(text, line));
    if (!((format & DT_WORDBREAK) && lines.size() > 1)) lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + height;
    return height;
  }

  int y = lprc->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = lprc->bottom - lineHeight;
  }
  w16::NoteDrawnText(hdc, lpsz, n);
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : lprc;
  for (const Line& line : lines) {
    int width = layout.Width(text, line);
    int x = lprc->left;
    if (format & DT_CENTER)
      x = lprc->left + (maxWidth - width) / 2;
    else if (format & DT_RIGHT)
      x = lprc->right - width;
    DrawLine(*dc, text, line, x, y, layout, clip);
    y += lineHeight;
  }
  return height;
}
