// template_builder.h - dialog templates for tests, in the binary layout of
// RT_DIALOG resources (layer.h), registered as the module's resources.
#pragma once

#include <string>
#include <vector>

#include "w16/layer.h"
#include "w16/windows.h"

namespace usertest {

struct Item {
  int x, y, cx, cy;
  int id;
  DWORD style;
  int kind;          // 0x80 button, 0x81 edit, 0x82 static; 0 for a class name
  std::string cls;   // when kind is 0
  std::string text;
  int ordinal = -1;  // an icon's id instead of text
};

std::vector<BYTE> DialogBytes(DWORD style, int x, int y, int cx, int cy, const std::string& caption,
                              int points, const std::string& face, const std::vector<Item>& items);

// Holds templates (id -> bytes) and registers them as the resource table.
class Resources {
 public:
  void Add(int id, std::vector<BYTE> bytes);
  void Register();

 private:
  std::vector<std::pair<int, std::vector<BYTE>>> dialogs_;
  std::vector<w16::ResourceEntry> entries_;
};

// A modal dialog like the program's Welcome dialog: default button 401
// "&Update", 402 "&Review", 403 "&Exit", static 503, an upper-case edit 501.
std::vector<BYTE> WelcomeLike();

}  // namespace usertest
