// rc.h - the resource compiler's library: a resource script in, the program's
// resources out, in the binary formats of w16/layer.h (ResourceEntry).
//
// The script subset: DIALOG (STYLE, CAPTION, FONT; CONTROL, DEFPUSHBUTTON,
// PUSHBUTTON, LTEXT, CTEXT, RTEXT, EDITTEXT, ICON), ICON "file.ico",
// BITMAP "file.bmp", RCDATA with strings and numbers; numeric ids or names
// from #define (in the script or in an #include "header" of #defines);
// style expressions with |, NOT and parentheses; // and /* */ comments.
// Anything else is an error "FILE:LINE: message".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct Resource {
  uint16_t type;  // RT_DIALOG, RT_ICON, RT_BITMAP, RT_RCDATA
  uint16_t id;
  std::vector<uint8_t> data;  // the layer's format for the type
  std::string origin;         // "FILE:LINE" of its statement, for messages
};

// Compiles the script in PATH; files it names are read relative to its
// folder. False with one line "FILE:LINE: message" in *error.
bool CompileFile(const std::string& path, std::vector<Resource>* out, std::string* error);

// The same for a script held in TEXT, reported as NAME, with files read
// relative to BASEDIR.
bool CompileText(const std::string& text, const std::string& name, const std::string& baseDir,
                 std::vector<Resource>* out, std::string* error);

// A C++ source that holds every resource's bytes and registers the table
// with w16::RegisterResourceTable at static initialisation. It also defines
// `const w16::ResourceEntry* CompiledResourceTable(size_t* count)`, the
// table itself, for tests that run on the compiled resources (and register
// a copy with one entry changed).
std::string TableSource(const std::vector<Resource>& resources, const std::string& scriptName);

// One control of a dialog template.
struct DialogItem {
  int x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;  // written as 16 bits (-1 is 0xFFFF)
  uint32_t style = 0;
  uint8_t classByte = 0;  // 0x80 button, 0x81 edit, 0x82 static, ...; 0: className
  std::string className;
  bool textIsOrdinal = false;  // an icon's resource id in place of the text
  uint16_t ordinal = 0;
  std::string text;
};

// A dialog template; the font is written when style has DS_SETFONT.
struct DialogTemplate {
  uint32_t style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  int points = 0;
  std::string face;
  std::vector<DialogItem> items;  // at most 255
};

// The RT_DIALOG bytes of a template, in the layout of w16/layer.h: the one
// writer of that layout, for the compiler and for the layer's tests.
std::vector<uint8_t> EncodeDialog(const DialogTemplate& dialog);

// The style names the scripts may use, with their documented values; false
// for an unknown name.
bool StyleValue(const std::string& name, uint32_t* value);

// Image files: a .ico file's first image as an RT_ICON resource, a .bmp
// file's packed DIB as an RT_BITMAP resource. False with a message (no
// FILE:LINE) for a file that is not such an image.
bool IconImageFromFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* image,
                       std::string* error);
bool PackedDibFromFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* dib,
                       std::string* error);

}  // namespace rc
