// resource.cpp - KERNEL resources: FindResource, LoadResource, LockResource,
// FreeResource, SizeofResource, and USER's LoadIcon, LoadCursor, SetCursor;
// the layer's RegisterResourceTable and IconImage.
//
// Rests on the table that the resource compiler's output registers at
// start-up (w16/layer.h documents the formats). The resources are part of
// the program image: they are never discarded, and locking one gives the
// table's bytes themselves, which the program must treat as read-only.
// Handles are small numbers: an HRSRC is the entry's index + 1; a loaded
// resource's HGLOBAL is odd (kFirstLoaded + 2 * index), so it can never name
// a block of the global heap, whose handles are even, and GlobalUnlock on
// it is a harmless FALSE as the platform's UnlockResource of a resource that
// was not locked through GlobalLock. Only the one module has resources;
// the instance argument is not checked. Named (string) resources are looked
// up only in their "#number" form.
#include <cstdlib>
#include <cstring>

#include "w16/layer.h"

namespace w16 {
namespace {

constexpr uintptr_t kFirstLoaded = 0x4001;  // odd, and below any IDI_/IDC_ number
constexpr uintptr_t kFirstIcon = 0x2000;    // icons from the table: kFirstIcon + index
constexpr WORD kTypeIcon = 3;

// The registered table and the cursor; the table outlives every reset, as a
// program's resources outlive its state.
struct ResourceState {
  const ResourceEntry* entries = nullptr;  // count entries, or null before registration
  size_t count = 0;
  HCURSOR cursor = nullptr;  // the cursor SetCursor set last; null for none
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

void ResetResources() { State().cursor = nullptr; }
ResetHook resetResources(ResetResources);

// A resource name or type as a number: MAKEINTRESOURCE, or a "#123" string;
// 0 for anything else.
WORD ResourceNumber(LPCSTR name) {
  if (name == nullptr) return 0;
  if (IS_INTRESOURCE(name)) return static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  if (name[0] != '#') return 0;
  char* end = nullptr;
  unsigned long n = std::strtoul(name + 1, &end, 10);
  return (*end == 0 && n > 0 && n <= 0xFFFF) ? static_cast<WORD>(n) : 0;
}

// The entry of TYPE and ID, or null.
const ResourceEntry* FindEntry(WORD type, WORD id, size_t* index) {
  const ResourceState& s = State();
  for (size_t i = 0; i < s.count; i++) {
    if (s.entries[i].type == type && s.entries[i].id == id) {
      if (index) *index = i;
      return &s.entries[i];
    }
  }
  return nullptr;
}

const ResourceEntry* EntryOfHandle(uintptr_t value, uintptr_t first, uintptr_t step) {
  const ResourceState& s = State();
  if (value < first || (value - first) % step != 0) return nullptr;
  size_t index = (value - first) / step;
  return index < s.count ? &s.entries[index] : nullptr;
}

}  // namespace

void RegisterResourceTable(const ResourceEntry* entries, size_t count) {
  State().entries = entries;
  State().count = entries ? count : 0;
}

const BITMAPINFOHEADER* IconImage(HICON icon) {
  const ResourceEntry* entry = EntryOfHandle(reinterpret_cast<uintptr_t>(icon), kFirstIcon, 1);
  if (entry == nullptr || entry->type != kTypeIcon || entry->size < sizeof(BITMAPINFOHEADER))
    return nullptr;
  return static_cast<const BITMAPINFOHEADER*>(entry->data);
}

}  // namespace w16

using w16::EntryOfHandle;
using w16::FindEntry;
using w16::ResourceNumber;

// FindResource: the platform gives NULL for a name or type it does not hold.
// Here a string name other than "#number" is such a name.
extern "C" HRSRC WINAPI FindResource(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType) {
  WORD id = ResourceNumber(lpszName), type = ResourceNumber(lpszType);
  size_t index = 0;
  const w16::ResourceEntry* entry = (id && type) ? FindEntry(type, id, &index) : nullptr;
  W16_TRACE("resource", "FindResource(type %u, id %u) -> %s", type, id, entry ? "found" : "NULL");
  return entry ? reinterpret_cast<HRSRC>(index + 1) : nullptr;
}

// LoadResource: NULL for a handle FindResource did not give. Loading the
// same resource again gives the same handle (it is never discarded).
extern "C" HGLOBAL WINAPI LoadResource(HINSTANCE hinst, HRSRC hrsrc) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hrsrc);
  if (EntryOfHandle(value, 1, 1) == nullptr) return nullptr;
  return reinterpret_cast<HGLOBAL>(w16::kFirstLoaded + 2 * (value - 1));
}

// LockResource: the resource's bytes; NULL for a handle LoadResource did not
// give.
extern "C" void FAR* WINAPI LockResource(HGLOBAL hglb) {
  const w16::ResourceEntry* entry =
      EntryOfHandle(reinterpret_cast<uintptr_t>(hglb), w16::kFirstLoaded, 2);
  return entry ? const_cast<void*>(entry->data) : nullptr;
}

// FreeResource: the platform gives 0 when the resource was freed. A loaded
// resource stays in the image, so freeing succeeds and changes nothing; a
// handle that names no resource gives TRUE (not freed).
extern "C" BOOL WINAPI FreeResource(HGLOBAL hglbResource) {
  return EntryOfHandle(reinterpret_cast<uintptr_t>(hglbResource), w16::kFirstLoaded, 2)
             ? FALSE
             : TRUE;
}

// SizeofResource: the exact size in bytes (the platform rounds up to its
// alignment unit; callers only rely on the size covering the data); 0 for a
// bad handle.
extern "C" DWORD WINAPI SizeofResource(HINSTANCE hinst, HRSRC hrsrc) {
  const w16::ResourceEntry* entry = EntryOfHandle(reinterpret_cast<uintptr_t>(hrsrc), 1, 1);
  return entry ? static_cast<DWORD>(entry->size) : 0;
}

// LoadIcon: with no instance, one of the platform's IDI_ icons, whose handle
// is the IDI number itself; with an instance, the program's icon of that id
// (an RT_ICON of the table), or NULL when there is none.
extern "C" HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR pszicon) {
  WORD id = ResourceNumber(pszicon);
  if (hinst == nullptr) {
    bool known = id >= 32512 && id <= 32516;
    return known ? reinterpret_cast<HICON>(static_cast<uintptr_t>(id)) : nullptr;
  }
  size_t index = 0;
  const w16::ResourceEntry* entry = id ? FindEntry(w16::kTypeIcon, id, &index) : nullptr;
  W16_TRACE("resource", "LoadIcon(id %u) -> %s", id, entry ? "found" : "NULL");
  return entry ? reinterpret_cast<HICON>(w16::kFirstIcon + index) : nullptr;
}

// LoadCursor: the platform's IDC_ cursors (the handle is the IDC number);
// the program has no cursor resources, so any other request gives NULL.
extern "C" HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor) {
  WORD id = ResourceNumber(pszCursor);
  bool known = hinst == nullptr && (id == 32512 || id == 32513 || id == 32514);
  return known ? reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id)) : nullptr;
}

// SetCursor: remembers the shape and gives the previous one. The displays
// draw the host's own pointer, so the shape changes nothing on screen.
extern "C" HCURSOR WINAPI SetCursor(HCURSOR hcur) {
  HCURSOR previous = w16::State().cursor;
  w16::State().cursor = hcur;
  return previous;
}
