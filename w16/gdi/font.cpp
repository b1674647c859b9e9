// font.cpp - faces through fontconfig, glyphs through FreeType (font.h).
//
// The platform's faces ("MS Sans Serif", "Helv", "System", ...) are bitmap
// fonts; a free scalable face stands in for each family (sans-serif for the
// Swiss faces, monospace for the fixed ones, serif for the Roman ones).
// Sizes: a negative lfHeight is the character height (the em) in pixels, a
// positive one the cell height, 0 the system font's 16-pixel cell. At
// 96 dpi an 8-point font (lfHeight -11) has a 13-pixel cell, as "MS Sans
// Serif 8" has.
//
// Widths: scalable sans faces run wider than the bitmap faces the dialog
// templates were laid out for, so every face is narrowed (or widened) until
// the average width of its 52 letters is kLetterWidthPerEm of the em height:
// 8-point text then averages 6 pixels a letter, tmAveCharWidth is 6, and
// the texts fit the rectangles their dialogs give them. A non-zero lfWidth
// asks for that average width instead.
//
// Glyphs: the outline is hinted only vertically (FreeType's light mode, so
// the narrowing cannot upset the face's own horizontal hints), thickened
// sideways, rendered in grey and cut at half coverage to one bit a pixel.
// Each advance is the outline's advance at the narrowed size plus the
// thickening, rounded once per glyph, and the ink keeps the outline's own
// side bearings: spacing follows the face's design (its figures all have
// one width, "1" centred in it), and a run is exactly as wide as the sum
// GetTextExtent gives. The thickening is what small screen faces need to
// keep one-pixel strokes whole; bold adds more to the regular outline
// rather than taking the face's bold cut, whose counters and i-dots close
// up at dialog sizes once it is narrowed to the bitmap widths.
//
// All glyphs of an instance are rendered when it is made (224 small
// bitmaps), so drawing never calls FreeType.
#include "gdi/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "gdi/objects.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

constexpr double kLetterWidthPerEm = 0.536;
constexpr double kThickenPerEm = 0.045;      // every face: 0.5 pixel at 8 points
constexpr double kBoldThickenPerEm = 0.068;  // weights from 600: 0.75 pixel at 8 points
constexpr int kInkCoverage = 128;            // grey levels from here on are ink
constexpr int kDefaultCell = 16;   // lfHeight 0
constexpr int kMaxEm = 400;        // larger requests are held here

// One face file, opened once.
struct Face {
  FT_Face face = nullptr;
  double letterWidthPerEm = 0.5;   // average advance of a-z, A-Z over units_per_EM
};

// Faces by fontconfig match, instances by their exact size and style.
// Faces and instances stay for the process: they depend only on their key.
struct FontCache {
  bool started = false;
  bool warned = false;             // the "no face" line has been written
  FT_Library library = nullptr;    // null when FreeType could not start
  std::map<std::pair<std::string, bool>, Face*> faces;         // family, italic
  std::map<std::string, Face> files;                           // "path#index"
  std::map<std::tuple<Face*, int, long, bool, bool, int>, std::shared_ptr<FontInstance>>
      instances;  // face, em, letter width (26.6), underline, strike, weight
};

FontCache& Cache() {
  static FontCache cache;
  if (!cache.started) {
    cache.started = true;
    if (FT_Init_FreeType(&cache.library) != 0) cache.library = nullptr;
  }
  return cache;
}

void WarnOnce(const std::string& text) {
  FontCache& c = Cache();
  if (c.warned) return;
  c.warned = true;
  std::fprintf(stderr, "w16: %s; text is drawn as boxes\n", text.c_str());
}

// The code point of an ANSI (Windows Latin 1) character.
unsigned AnsiToUnicode(unsigned char c) {
  static const uint16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
}

std::string Lower(const char* text) {
  std::string s;
  for (const char* p = text; *p != '\0'; ++p)
    s += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  return s;
}

// The fontconfig family that stands in for a face name of the platform.
std::string FamilyFor(const LOGFONT& lf) {
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  std::string face = Lower(name);
  static const char* const kSans[] = {"ms sans serif", "helv", "system", "arial", "helvetica",
                                      "small fonts"};
  static const char* const kMono[] = {"courier", "courier new", "terminal", "fixedsys",
                                      "modern"};
  static const char* const kSerif[] = {"tms rmn", "times new roman", "ms serif", "roman"};
  for (const char* n : kSans)
    if (face == n) return "sans-serif";
  for (const char* n : kMono)
    if (face == n) return "monospace";
  for (const char* n : kSerif)
    if (face == n) return "serif";
  if (!face.empty()) return name;
  int family = lf.lfPitchAndFamily & 0xF0;
  if ((lf.lfPitchAndFamily & 0x03) == 1 /* FIXED_PITCH */ || family == 0x30 /* FF_MODERN */)
    return "monospace";
  if (family == 0x10 /* FF_ROMAN */) return "serif";
  return "sans-serif";
}

Face* OpenFile(const std::string& path, int index) {
  FontCache& c = Cache();
  std::string key = path + "#" + std::to_string(index);
  auto it = c.files.find(key);
  if (it != c.files.end()) return &it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(c.library, path.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face != nullptr) FT_Done_Face(face);
    return nullptr;
  }
  Face f;
  f.face = face;
  long total = 0;
  int letters = 0;
  for (const char* set : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
    for (const char* p = set; *p != '\0'; ++p)
      if (FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_NO_SCALE) == 0) {
        total += face->glyph->advance.x;
        ++letters;
      }
  if (letters > 0 && face->units_per_EM > 0)
    f.letterWidthPerEm = static_cast<double>(total) / letters / face->units_per_EM;
  return &c.files.emplace(key, f).first->second;
}

Face* FaceFor(const std::string& family, bool italic) {
  FontCache& c = Cache();
  auto key = std::make_pair(family, italic);
  auto it = c.faces.find(key);
  if (it != c.faces.end()) return it->second;
  Face* face = nullptr;
  if (c.library != nullptr && FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      face = OpenFile(reinterpret_cast<const char*>(file), index);
      W16_TRACE("gdi", "font \"%s\"%s -> %s", family.c_str(), italic ? " italic" : "",
                reinterpret_cast<const char*>(file));
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  if (face == nullptr) WarnOnce("no scalable font for \"" + family + "\"");
  c.faces[key] = face;
  return face;
}

// Renders every character into INST at the face's current size, each
// outline thickened sideways by THICKEN pixels (added to its advance); the
// control characters show as a box.
void RenderGlyphs(FT_Face face, double thicken, FontInstance& inst) {
  const FT_Pos strength = static_cast<FT_Pos>(std::lround(thicken * 64.0));
  for (int code = 0; code < 256; ++code) {
    Glyph& g = inst.glyphs[code];
    unsigned cp = code < 0x20 ? 0x25A1 /* a box */ : AnsiToUnicode(static_cast<unsigned char>(code));
    if (FT_Load_Char(face, cp, FT_LOAD_TARGET_LIGHT) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<int>(std::lround(slot->linearHoriAdvance / 65536.0 + thicken));
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && strength > 0) {
      // Grows both sides by half the strength; moved right so the left
      // bearing stays and the advance takes the growth.
      FT_Outline_EmboldenXY(&slot->outline, strength, 0);
      FT_Outline_Translate(&slot->outline, strength / 2, 0);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) continue;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.ink.assign(static_cast<size_t>(g.width) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g.width; ++x)
        g.ink[static_cast<size_t>(y) * g.width + x] = row[x] >= kInkCoverage ? 1 : 0;
    }
  }
}

// The mean advance, as RenderGlyphs makes it, of the 52 letters at the
// horizontal size XSIZE (26.6 points at 72 dpi: pixels) and EM.
double MeanLetterAdvance(FT_Face face, long xSize, int em, double thicken) {
  if (FT_Set_Char_Size(face, xSize, em * 64, 72, 72) != 0) return 0;
  long total = 0;
  for (const char* set : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
    for (const char* p = set; *p != '\0'; ++p)
      if (FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_NO_HINTING) == 0)
        total += std::lround(face->glyph->linearHoriAdvance / 65536.0 + thicken);
  return total / 52.0;
}

// The horizontal size whose letters average WANTED pixels (their rounded
// advances, not the outline's, since rounding each glyph shifts the mean),
// starting from FIRST. A few proportional steps; the closest wins.
long FitLetterWidth(FT_Face face, long first, int em, double thicken, double wanted) {
  long best = first;
  double bestMiss = 1e9;
  long xSize = first;
  for (int step = 0; step < 6; ++step) {
    double mean = MeanLetterAdvance(face, xSize, em, thicken);
    double miss = std::fabs(mean - wanted);
    if (miss < bestMiss) {
      bestMiss = miss;
      best = xSize;
    }
    if (miss < 0.5 / 52 || mean <= thicken) break;
    long next = std::lround(xSize * (wanted - thicken) / (mean - thicken));
    if (next == xSize) next += mean < wanted ? 1 : -1;
    xSize = std::max(64L, std::min(next, static_cast<long>(kMaxEm) * 64 * 2));
  }
  return best;
}

// Hollow boxes of the cell's size, for when no face could be found.
void BoxGlyphs(FontInstance& inst, int em, int ascent) {
  int w = std::max(2, em / 2);
  for (int code = 0x21; code < 256; ++code) {
    Glyph& g = inst.glyphs[code];
    g.advance = w + 1;
    g.left = 0;
    g.top = ascent - 1;
    g.width = w;
    g.rows = std::max(2, ascent - 1);
    g.ink.assign(static_cast<size_t>(g.width) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x)
        if (y == 0 || y == g.rows - 1 || x == 0 || x == g.width - 1)
          g.ink[static_cast<size_t>(y) * g.width + x] = 1;
  }
  inst.glyphs[' '].advance = w + 1;
}

void FillMetrics(FontInstance& inst, const LOGFONT& lf, int em, int ascent, int descent,
                 bool fixedPitch, int family) {
  TEXTMETRIC& tm = inst.metrics;
  tm.tmHeight = ascent + descent;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
  tm.tmExternalLeading = 0;
  int total = 0;
  for (const char* set : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
    for (const char* p = set; *p != '\0'; ++p) total += inst.glyphs[static_cast<unsigned char>(*p)].advance;
  tm.tmAveCharWidth = (total + 26) / 52;
  tm.tmMaxCharWidth = 0;
  for (int code = 0x20; code < 256; ++code)
    tm.tmMaxCharWidth = std::max(tm.tmMaxCharWidth, inst.glyphs[code].advance);
  tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x80;
  tm.tmBreakChar = 0x20;
  // The platform sets the low bit for a variable-pitch font.
  tm.tmPitchAndFamily = static_cast<BYTE>(family | (fixedPitch ? 0 : 1));
  tm.tmCharSet = ANSI_CHARSET;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
}

}  // namespace

std::shared_ptr<FontInstance> InstanceFor(const LOGFONT& lf) {
  FontCache& c = Cache();
  std::string family = FamilyFor(lf);
  bool bold = lf.lfWeight >= 600;
  bool italic = lf.lfItalic != 0;
  Face* face = FaceFor(family, italic);  // bold is thickened, see above
  bool fixedPitch = family == "monospace";
  int familyBits = fixedPitch ? 0x30 : family == "serif" ? 0x10 : FF_SWISS;

  // The em height from the request; a cell height asks for em * (asc + desc).
  double cellPerEm = 1.164;  // a typical (ascender - descender) / em, used without a face
  if (face != nullptr && face->face->units_per_EM > 0)
    cellPerEm = static_cast<double>(face->face->ascender - face->face->descender) /
                face->face->units_per_EM;
  int cell = 0;
  int em = 0;
  if (lf.lfHeight < 0) {
    em = -lf.lfHeight;
  } else {
    cell = lf.lfHeight == 0 ? kDefaultCell : lf.lfHeight;
    em = static_cast<int>(std::lround(cell / cellPerEm));
  }
  em = std::max(1, std::min(em, kMaxEm));
  double ascenderPerEm = face != nullptr ? static_cast<double>(face->face->ascender) /
                                               face->face->units_per_EM
                                         : 0.93;
  int ascent = std::max(1, static_cast<int>(std::lround(em * ascenderPerEm)));
  int descent = static_cast<int>(std::lround(em * (cellPerEm - ascenderPerEm)));
  if (cell > 0) descent = std::max(0, cell - ascent);

  // The horizontal size that gives the wanted average letter width once
  // every advance has taken the thickening. The mean is kept from falling
  // below the value that rounds to the wanted width's integer, so that
  // tmAveCharWidth is the bitmap face's (8 for the system font's 7.5).
  double thicken = em * (bold ? kBoldThickenPerEm : kThickenPerEm);
  double letterWidth = lf.lfWidth > 0 ? lf.lfWidth : em * kLetterWidthPerEm;
  auto key = std::make_tuple(face, em, std::lround(letterWidth * 64), lf.lfUnderline != 0,
                             lf.lfStrikeOut != 0, lf.lfWeight);
  auto it = c.instances.find(key);
  if (it != c.instances.end()) return it->second;

  auto inst = std::make_shared<FontInstance>();
  inst->underline = lf.lfUnderline != 0;
  inst->strikeOut = lf.lfStrikeOut != 0;
  long xSize = 0;
  if (face != nullptr) {
    double wanted = std::max(letterWidth, std::lround(letterWidth) - 0.5 + 1.0 / 52);
    long first = std::lround(std::max(1.0, wanted - thicken) / face->letterWidthPerEm * 64.0);
    first = std::max(64L, std::min(first, static_cast<long>(kMaxEm) * 64 * 2));
    xSize = FitLetterWidth(face->face, first, em, thicken, wanted);
  }
  if (face != nullptr && FT_Set_Char_Size(face->face, xSize, em * 64, 72, 72) == 0) {
    RenderGlyphs(face->face, thicken, *inst);
  } else {
    BoxGlyphs(*inst, em, ascent);
  }
  FillMetrics(*inst, lf, em, ascent, descent, fixedPitch, familyBits);
  c.instances[key] = inst;
  return inst;
}

FontInstance& FontOf(const DcRecord& dc) {
  GdiObject* o = LookupNumber(dc.state.font);
  if (o == nullptr) o = LookupNumber(StockNumber(SYSTEM_FONT));
  if (!o->font) o->font = InstanceFor(o->logFont);
  return *o->font;
}

}  // namespace gdi
}  // namespace w16

// fontconfig loses a few bytes while it parses its configuration files (its
// own, once per process); LeakSanitizer builds are told so, to keep their
// leak reports about our code.
#if defined(__SANITIZE_ADDRESS__)
#define W16_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define W16_LEAK_CHECKED 1
#endif
#endif
#ifdef W16_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The tools' standard error is part of what they promise (one line, or
// nothing); the count of suppressed leaks is not news.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
