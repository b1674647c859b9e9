// objects.cpp - the GDI object table and the calls that make and delete
// objects: GetStockObject, CreatePen, CreateSolidBrush, CreateFont,
// CreateFontIndirect, CreatePalette, GetPaletteEntries, DeleteObject.
//
// Leaves out: pattern and hatch brushes, bitmaps, regions, pen styles other
// than solid and null (a dashed or dotted pen draws solid).
#include "gdi/objects.h"

#include <cstring>
#include <unordered_map>

#include "gdi/palette.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

constexpr uint32_t kFirstHandle = 0x40;
constexpr uint32_t kLastHandle = 0xFFFF;
constexpr int kStockCount = 17;  // GetStockObject indexes 0..16

// The table. Invariants: every number in `objects` lies in
// [kFirstHandle, kLastHandle]; stock numbers are fixed once made and never
// erased; `next` is where the search for a free number starts, so numbers
// are not reused at once after a delete.
struct ObjectTable {
  std::unordered_map<uint32_t, GdiObject> objects;
  uint32_t next = kFirstHandle;
  uint32_t stock[kStockCount] = {};  // 0 for an index without a stock object
  bool stockMade = false;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

uint32_t AddStock(GdiObject object) {
  object.stock = true;
  return AddObject(std::move(object));
}

GdiObject MakePen(int style, int width, COLORREF color) {
  GdiObject o;
  o.kind = ObjectKind::Pen;
  o.penStyle = style;
  o.penWidth = width;
  o.color = color;
  return o;
}

GdiObject MakeBrush(bool isNull, COLORREF color) {
  GdiObject o;
  o.kind = ObjectKind::Brush;
  o.nullBrush = isNull;
  o.color = color;
  return o;
}

GdiObject MakeFont(const LOGFONT& lf) {
  GdiObject o;
  o.kind = ObjectKind::Font;
  o.logFont = lf;
  o.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return o;
}

LOGFONT StockFont(int height, int weight, BYTE pitch, const char* face) {
  LOGFONT lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

void MakeStock() {
  ObjectTable& t = Table();
  if (t.stockMade) return;
  t.stockMade = true;
  t.stock[WHITE_BRUSH] = AddStock(MakeBrush(false, RGB(255, 255, 255)));
  t.stock[LTGRAY_BRUSH] = AddStock(MakeBrush(false, RGB(192, 192, 192)));
  t.stock[GRAY_BRUSH] = AddStock(MakeBrush(false, RGB(128, 128, 128)));
  t.stock[DKGRAY_BRUSH] = AddStock(MakeBrush(false, RGB(64, 64, 64)));
  t.stock[BLACK_BRUSH] = AddStock(MakeBrush(false, RGB(0, 0, 0)));
  t.stock[NULL_BRUSH] = AddStock(MakeBrush(true, 0));
  t.stock[WHITE_PEN] = AddStock(MakePen(PS_SOLID, 0, RGB(255, 255, 255)));
  t.stock[BLACK_PEN] = AddStock(MakePen(PS_SOLID, 0, RGB(0, 0, 0)));
  t.stock[NULL_PEN] = AddStock(MakePen(PS_NULL, 0, 0));
  const BYTE fixed = 1 /* FIXED_PITCH */ | 0x30 /* FF_MODERN */;
  t.stock[OEM_FIXED_FONT] = AddStock(MakeFont(StockFont(12, FW_NORMAL, fixed, "Terminal")));
  t.stock[ANSI_FIXED_FONT] = AddStock(MakeFont(StockFont(12, FW_NORMAL, fixed, "Courier")));
  t.stock[ANSI_VAR_FONT] =
      AddStock(MakeFont(StockFont(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Helv")));
  t.stock[SYSTEM_FONT] =
      AddStock(MakeFont(StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System")));
  t.stock[DEVICE_DEFAULT_FONT] =
      AddStock(MakeFont(StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System")));
  t.stock[SYSTEM_FIXED_FONT] = AddStock(MakeFont(StockFont(16, FW_NORMAL, fixed, "Fixedsys")));
  GdiObject palette;
  palette.kind = ObjectKind::Palette;
  palette.palette.entries = DefaultPaletteEntries();
  t.stock[DEFAULT_PALETTE] = AddStock(std::move(palette));
}

const char* KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Pen: return "pen";
    case ObjectKind::Brush: return "brush";
    case ObjectKind::Font: return "font";
    case ObjectKind::Palette: return "palette";
    case ObjectKind::Dc: return "dc";
  }
  return "?";
}

void Free(uint32_t number) {
  ObjectTable& t = Table();
  auto it = t.objects.find(number);
  if (it == t.objects.end()) return;
  if (it->second.kind == ObjectKind::Palette) FreeRealizedEntries(number);
  t.objects.erase(it);
}

// Everything but the stock objects goes; the stock objects are held by no one.
void ResetObjects() {
  ObjectTable& t = Table();
  for (auto it = t.objects.begin(); it != t.objects.end();) {
    if (it->second.stock) {
      it->second.holders = 0;
      it->second.palette.mapping.clear();
      ++it;
    } else {
      it = t.objects.erase(it);
    }
  }
  t.next = kFirstHandle;
}

ResetHook resetObjects(ResetObjects);

}  // namespace

uint32_t AddObject(GdiObject object) {
  ObjectTable& t = Table();
  const uint32_t span = kLastHandle - kFirstHandle + 1;
  for (uint32_t tried = 0; tried < span; ++tried) {
    uint32_t number = t.next;
    t.next = number == kLastHandle ? kFirstHandle : number + 1;
    if (t.objects.count(number) == 0) {
      t.objects.emplace(number, std::move(object));
      return number;
    }
  }
  return 0;
}

GdiObject* LookupNumber(uint32_t number) {
  MakeStock();
  auto& objects = Table().objects;
  auto it = objects.find(number);
  return it == objects.end() ? nullptr : &it->second;
}

GdiObject* Lookup(const void* handle, ObjectKind kind) {
  GdiObject* o = LookupNumber(NumberOf(handle));
  return o != nullptr && o->kind == kind ? o : nullptr;
}

DcRecord* LookupDc(HDC hdc) {
  GdiObject* o = Lookup(hdc, ObjectKind::Dc);
  return o == nullptr ? nullptr : o->dc.get();
}

uint32_t StockNumber(int which) {
  MakeStock();
  return which >= 0 && which < kStockCount ? Table().stock[which] : 0;
}

void Hold(uint32_t number) {
  GdiObject* o = LookupNumber(number);
  if (o != nullptr) ++o->holders;
}

void Release(uint32_t number) {
  GdiObject* o = LookupNumber(number);
  if (o == nullptr) return;
  if (o->holders > 0) --o->holders;
  if (o->holders == 0 && o->deletePending) {
    W16_TRACE("gdi", "%s %#x freed now that no DC holds it", KindName(o->kind), number);
    Free(number);
  }
}

void RemoveDc(HDC hdc) {
  GdiObject* o = Lookup(hdc, ObjectKind::Dc);
  if (o != nullptr) Table().objects.erase(NumberOf(hdc));
}

}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

// GetStockObject: an index the platform has no object for gives NULL.
HGDIOBJ WINAPI GetStockObject(int fnObject) {
  return HandleOf<HGDIOBJ>(StockNumber(fnObject));
}

// CreatePen: PS_NULL draws nothing; the dashed styles draw solid here (the
// program uses none); a negative width counts as its magnitude, as the
// platform does. NULL when the object table is full.
HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF clrref) {
  int style = fnPenStyle == PS_NULL ? PS_NULL : PS_SOLID;
  uint32_t number = AddObject(MakePen(style, nWidth < 0 ? -nWidth : nWidth, clrref));
  W16_TRACE("gdi", "CreatePen(%d, %d, %#x) = %#x", fnPenStyle, nWidth, clrref, number);
  return HandleOf<HPEN>(number);
}

// CreateSolidBrush: NULL when the object table is full.
HBRUSH WINAPI CreateSolidBrush(COLORREF clrref) {
  uint32_t number = AddObject(MakeBrush(false, clrref));
  W16_TRACE("gdi", "CreateSolidBrush(%#x) = %#x", clrref, number);
  return HandleOf<HBRUSH>(number);
}

// CreateFontIndirect: any face name is accepted; the face that stands in for
// it is chosen when the font is first used (font.cpp). NULL for a null
// LOGFONT or a full table.
HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf) {
  if (lplf == nullptr) return nullptr;
  uint32_t number = AddObject(MakeFont(*lplf));
  W16_TRACE("gdi", "CreateFontIndirect(%d, %d, \"%.32s\") = %#x", lplf->lfHeight,
            lplf->lfWeight, lplf->lfFaceName, number);
  return HandleOf<HFONT>(number);
}

HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                        BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                        BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                        BYTE fbPitchAndFamily, LPCSTR lpszFace) {
  LOGFONT lf = {};
  lf.lfHeight = nHeight;
  lf.lfWidth = nWidth;
  lf.lfEscapement = nEscapement;
  lf.lfOrientation = nOrientation;
  lf.lfWeight = fnWeight;
  lf.lfItalic = fbItalic;
  lf.lfUnderline = fbUnderline;
  lf.lfStrikeOut = fbStrikeOut;
  lf.lfCharSet = fbCharSet;
  lf.lfOutPrecision = fbOutputPrecision;
  lf.lfClipPrecision = fbClipPrecision;
  lf.lfQuality = fbQuality;
  lf.lfPitchAndFamily = fbPitchAndFamily;
  if (lpszFace != nullptr) std::strncpy(lf.lfFaceName, lpszFace, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

// CreatePalette: the platform accepts 1 to 256 entries (palVersion 0x300);
// a null pointer or another count gives NULL.
HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl) {
  if (lplgpl == nullptr || lplgpl->palNumEntries == 0 || lplgpl->palNumEntries > 256)
    return nullptr;
  GdiObject o;
  o.kind = ObjectKind::Palette;
  o.palette.entries.assign(lplgpl->palPalEntry, lplgpl->palPalEntry + lplgpl->palNumEntries);
  uint32_t number = AddObject(std::move(o));
  W16_TRACE("gdi", "CreatePalette(%u entries) = %#x", lplgpl->palNumEntries, number);
  return HandleOf<HPALETTE>(number);
}

// GetPaletteEntries: copies the entries from iStart that exist, and gives
// their count; with a null buffer it gives the palette's size, as the
// platform does. 0 for a bad handle or a start past the end.
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe) {
  GdiObject* o = Lookup(hpal, ObjectKind::Palette);
  if (o == nullptr) return 0;
  const auto& entries = o->palette.entries;
  if (lppe == nullptr) return static_cast<UINT>(entries.size());
  if (iStart >= entries.size()) return 0;
  UINT count = static_cast<UINT>(entries.size()) - iStart;
  if (cEntries < count) count = cEntries;
  std::memcpy(lppe, &entries[iStart], count * sizeof(PALETTEENTRY));
  return count;
}

// DeleteObject: FALSE for stock objects, DCs and bad handles. An object a DC
// still holds is marked and freed when the last DC lets it go; until then it
// draws as before (the platform leaves such an object in place too).
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj) {
  uint32_t number = NumberOf(hgdiobj);
  GdiObject* o = LookupNumber(number);
  if (o == nullptr || o->stock || o->kind == ObjectKind::Dc || o->deletePending) {
    W16_TRACE("gdi", "DeleteObject(%#x) refused", number);
    return FALSE;
  }
  if (o->holders > 0) {
    o->deletePending = true;
    W16_TRACE("gdi", "DeleteObject(%#x) while selected: freed when deselected", number);
    return TRUE;
  }
  W16_TRACE("gdi", "DeleteObject(%#x)", number);
  Free(number);
  return TRUE;
}
