// dialog.cpp - EncodeDialog: a dialog template as RT_DIALOG bytes (the
// layout is in w16/layer.h): little-endian, strings zero-terminated, no
// alignment, no extra bytes behind a control.
#include "bytes.h"
#include "rc.h"
#include "w16/windows.h"

namespace rc {
std::vector<uint8_t> EncodeDialog(const DialogTemplate& dialog) {
  Bytes out;
  out.Dword(dialog.style);
  out.Byte(static_cast<uint32_t>(dialog.items.size()));
  out.Word(static_cast<uint32_t>(dialog.x));
  out.Word(static_cast<uint32_t>(dialog.y));
  out.Word(static_cast<uint32_t>(dialog.cx));
  out.Word(static_cast<uint32_t>(dialog.cy));
  out.Text("");  // menu
  out.Text("");  // class
  out.Text(dialog.caption);
  if (dialog.style & DS_SETFONT) {
    out.Word(static_cast<uint32_t>(dialog.points));
    out.Text(dialog.face);
  }
  for (const DialogItem& item : dialog.items) {
    out.Word(static_cast<uint32_t>(item.x));
    out.Word(static_cast<uint32_t>(item.y));
    out.Word(static_cast<uint32_t>(item.cx));
    out.Word(static_cast<uint32_t>(item.cy));
    out.Word(static_cast<uint32_t>(item.id));
    out.Dword(item.style);
    if (item.classByte != 0)
      out.Byte(item.classByte);
    else
      out.Text(item.className);
    if (item.textIsOrdinal) {
      out.Byte(0xFF);
      out.Word(item.ordinal);
    } else {
      out.Text(item.text);
    }
    out.Byte(0);  // no extra bytes
  }
  return out.data;
}

}  // namespace rc
