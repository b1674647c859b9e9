// rc_test.cpp - the resource compiler on the program's own script and on
// broken ones, and the layer's resource calls on a compiled table.
#include "rc.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace {

// ---- Reading a dialog template back ------------------------------------------

struct Item {
  int x, y, cx, cy;
  WORD id;
  DWORD style;
  int classByte;          // 0x80.. or 0 with className
  std::string className;
  int ordinal;            // the icon id of an 0xFF text, else -1
  std::string text;
};

// What ReadTemplate decodes from a compiled dialog. The points and face keep their defaults when
// the template has no DS_SETFONT, since the data then holds no font fields.
struct Template {
  DWORD style;
  int x, y, cx, cy;
  std::string caption;
  int points = 0;
  std::string face;
  std::vector<Item> items;
};

// A cursor over a resource's bytes in which each read moves on, so calls must follow the order of
// the format. It refers to the caller's vector, which has to outlive it.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  unsigned Byte() {
    EXPECT_LT(at_, b_.size());
    // Past the end this gives 0 besides the failed check. The zero ends the loop in Text, so
    // damaged data cannot make it run on for ever.
    return at_ < b_.size() ? b_[at_++] : 0;
  }
  unsigned Word() { return Byte() | Byte() << 8; }
  DWORD Dword() { return Word() | static_cast<DWORD>(Word()) << 16; }
  std::string Text() {
    std::string s;
    while (unsigned c = Byte()) s += static_cast<char>(c);
    return s;
  }
  bool AtEnd() const { return at_ == b_.size(); }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

// Walks the 16-bit dialog format from start to end: style, control count, position and size, menu,
// class, caption, font, then the controls. No field can be skipped, because the place of each one
// depends on the lengths of the strings before it.
Template ReadTemplate(const std::vector<uint8_t>& data) {
  Reader r(data);
  Template t;
  t.style = r.Dword();
  unsigned count = r.Byte();
  // The commas here are comma operators, which fix the order from left to right. Function
  // arguments would not promise that.
  t.x = r.Word(), t.y = r.Word(), t.cx = r.Word(), t.cy = r.Word();
  EXPECT_EQ(r.Text(), "");  // menu
  EXPECT_EQ(r.Text(), "");  // class
  t.caption = r.Text();
  // The font fields exist only with this style bit. Reading them without it would take the first
  // control's bytes for a font.
  if (t.style & DS_SETFONT) {
    t.points = r.Word();
    t.face = r.Text();
  }
  for (unsigned i = 0; i < count; i++) {
    Item item{};
    item.x = r.Word(), item.y = r.Word(), item.cx = r.Word(), item.cy = r.Word();
    item.id = r.Word();
    item.style = r.Dword();
    unsigned c = r.Byte();
    // A first byte from 0x80 up is a predefined class and stands alone. Anything lower is already
    // the first letter of a class name, so it is put back in front of the rest.
    if (c >= 0x80) {
      item.classByte = c;
    } else {
      item.className = static_cast<char>(c) + (c ? r.Text() : "");
    }
    item.ordinal = -1;
    // The text has three forms: 0xFF followed by a resource number, a single 0 for no text, or a
    // string whose first letter has just been read. The ordinal stays -1 in the last two.
    unsigned first = r.Byte();
    if (first == 0xFF) {
      item.ordinal = r.Word();
    } else if (first != 0) {
      item.text = static_cast<char>(first) + r.Text();
    }
    // Each control ends with the length of its creation data. The compiler writes none, so
    // anything but 0 here means that the fields before it were misread.
    EXPECT_EQ(r.Byte(), 0u);  // no extra bytes
    t.items.push_back(item);
  }
  // Bytes left over mean that the count or a control's length does not match the data.
  EXPECT_TRUE(r.AtEnd());
  return t;
}

// Gives a pointer into the caller's vector, good as long as that vector lives and is not changed,
// or null if no resource has both this type and this number.
const rc::Resource* Find(const std::vector<rc::Resource>& all, int type, int id) {
  for (const rc::Resource& r : all)
    if (r.type == type && r.id == id) return &r;
  return nullptr;
}

// EXPECT records a failed compile but still returns the list, which may then be incomplete.
// Callers therefore check the result of Find before using it.
std::vector<rc::Resource> CompileSetupScript() {
  std::vector<rc::Resource> out;
  std::string error;
  EXPECT_TRUE(rc::CompileFile(std::string(ZUB_SOURCE_DIR) + "/src/res/setup.rc", &out, &error))
      << error;
  return out;
}

// ---- The program's dialogs -----------------------------------------------------

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// What an LTEXT statement gives by default. SS_LEFT is 0 and stands here only to name the kind of
// control.
const DWORD kText = kChild | WS_GROUP | SS_LEFT;
// SS_NOPREFIX makes the control show an ampersand as it is, instead of underlining the letter
// after it.
const DWORD kNoPrefix = kText | SS_NOPREFIX;
const DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kDefault = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
const DWORD kIcon = kChild | SS_ICON;
const DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_UPPERCASE | ES_OEMCONVERT | ES_AUTOHSCROLL;
// Without a caption or a system menu, but visible as soon as it is created.
const DWORD kProgress = WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// WS_VISIBLE is missing on purpose from the value: of the dialogs that use it, only 201 adds it.
const DWORD kModal = WS_POPUP | DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_SETFONT;

// Decides which class the test expects. Static, IconCtl and Frame are all the static class, 0x82,
// and IconCtl has its icon number compared in place of a text.
enum Kind { Static, Button, Edit, Gauge, IconCtl, Frame };

// The text is null for icon controls, and the test must not compare it there, because comparing a
// std::string with a null pointer is undefined.
struct ExpectedItem {
  Kind kind;
  int id;
  DWORD style;
  const char* text;
  int x, y, cx, cy;
};

// The items stand in the order of the script and are compared by index, so moving a control in the
// script means moving its row here. That order is also the dialog's tab order.
struct ExpectedDialog {
  int id;
  DWORD style;
  const char* caption;
  const char* face;
  int x, y, cx, cy;
  std::vector<ExpectedItem> items;
};

// The number -1 as it is stored in a 16-bit id, used for controls that the program never has to
// address.
const WORD kNone = 0xFFFF;

std::vector<ExpectedDialog> Dialogs() {
  // Each row gives id, style, caption, face, position and size, then the controls. A new dialog
  // needs a row here and a higher total at the end of the test that reads this table.
  return {
      {200, kProgress, "", "MS Sans Serif", 10, 70, 248, 98,
       {{IconCtl, 300, kIcon, nullptr, 5, 4, 18, 20},
        {Static, 1001, kText,
         "Please wait while Zubanet is updated.  This process may take a few minutes.", 33, 7, 205,
         21},
        {Gauge, 502, kChild, "", 33, 53, 205, 15},
        {Static, 1005, kText, "Current File:", 33, 33, 58, 11},
        {Static, 503, kText, "", 96, 33, 148, 11}}},
      {201, kModal | WS_VISIBLE, "Welcome", "Helv", 10, 75, 223, 159,
       {{Button, 401, kDefault, "&Update", 8, 59, 40, 14},
        {Button, 402, kButton, "&Review", 8, 103, 40, 14},
        {Button, 403, kButton, "&Exit", 8, 133, 40, 14},
        {IconCtl, 300, kIcon, nullptr, 11, 2, 18, 20},
        {Static, 503, kNoPrefix, "", 37, 8, 177, 44},
        {Static, kNone, kText, "Click on this button to update Zubanet.  ", 59, 62, 158, 12},
        {Static, kNone, kText,
         "Click on this button to review (or change) the directories chosen by the setup program.",
         59, 102, 154, 18},
        {Static, kNone, kText,
         "Click on this button to exit the setup program.  No changes will be made to your "
         "computer.",
         59, 132, 157, 19},
        {Frame, 1502, kChild | SS_BLACKFRAME, "", 7, 87, 208, 1}}},
      {202, kProgress, "", "MS Sans Serif", 10, 70, 247, 117,
       {{IconCtl, 300, kIcon, nullptr, 5, 4, 18, 20},
        {Static, 1001, kText, "Please wait while we locate your copy of Zubanet.", 32, 5, 209, 19},
        {Static, 1002, kText,
         "This process may take several minutes.  No changes are being made to your computer at "
         "this time.",
         6, 57, 234, 19},
        {Button, 403, kButton, "&Exit", 98, 96, 50, 15},
        {Static, 1003, kText, "Checking in:", 32, 33, 44, 9},
        {Static, 501, kText, "", 79, 33, 165, 9}}},
      {205, kModal, "Setup", "Helv", 9, 75, 200, 117,
       {{Button, 407, kDefault, "&Resume", 52, 97, 40, 14},
        {Button, 403, kButton, "&Exit", 108, 97, 40, 14},
        {Static, kNone, kNoPrefix,
         "Zubanet has not been updated and no changes have been made to your computer.", 9, 31,
         186, 19},
        {Static, kNone, kText,
         "Click on \"Resume\" to return to the setup process.  Click on \"Exit\" to exit the "
         "update program now.",
         9, 70, 185, 18},
        {IconCtl, 201, kIcon, nullptr, 6, 7, 18, 20},
        {Static, kNone, kText, "You've asked to exit the setup program.", 33, 14, 157, 12},
        {Static, kNone, kText,
         "If you need assistance, call Zubanet Customer Relations at 1-800-555-0100.", 9, 50, 185,
         17}}},
      {208, kModal, "Review", "Helv", 10, 75, 229, 150,
       {{Edit, 501, kEdit, "", 46, 104, 173, 12},
        {Button, 408, kDefault, "&Install", 38, 130, 40, 14},
        {Button, 409, kButton, "&Restore", 94, 130, 40, 14},
        {Button, 406, kButton, "Cancel", 150, 130, 40, 14},
        {Static, kNone, kText, "Directory:", 9, 105, 35, 8},
        {Static, kNone, kNoPrefix, "Where your current copy of Zubanet is located.", 44, 11, 169,
         11},
        {IconCtl, 300, kIcon, nullptr, 14, 5, 18, 20},
        {Static, kNone, kText,
         "The copy of Zubanet found in this directory on your hard disk will be updated.", 9, 34,
         213, 18},
        {Static, kNone, kText,
         "If you would like to update a different copy of Zubanet, enter the full path of that "
         "copy below.",
         9, 64, 213, 26}}},
      {210, kProgress, "", "MS Sans Serif", 10, 70, 248, 71,
       {{IconCtl, 300, kIcon, nullptr, 5, 4, 18, 20},
        {Static, 1001, kText, "Please wait while we update your Zubanet database.", 32, 5, 209,
         19},
        {Static, 1002, kText, "This process may take a short while.", 31, 55, 209, 13},
        {Gauge, 502, kChild, "", 32, 31, 205, 15}}},
      {212, kModal, "Setup", "Helv", 10, 75, 200, 110,
       {{Button, 408, kDefault, "O&K", 80, 90, 40, 14},
        {Static, kNone, kNoPrefix,
         "If you need assistance, contact Zubanet Customer Relations at 1-800-555-0100.", 5, 57,
         192, 20},
        {Static, kNone, kNoPrefix, "You've asked to stop the setup process.", 33, 10, 160, 12},
        {IconCtl, 300, kIcon, nullptr, 9, 5, 18, 20},
        {Static, kNone, kText,
         "The setup process is not complete.  You will have to restart the setup program to "
         "complete the update of Zubanet.",
         5, 27, 191, 28}}},
      {213, kModal, "Setup", "Helv", 10, 75, 167, 91,
       {{Button, 408, kDefault, "O&K", 63, 71, 40, 14},
        {Static, kNone, kNoPrefix, "Zubanet has been updated!", 38, 11, 117, 11},
        {IconCtl, 300, kIcon, nullptr, 12, 5, 18, 20},
        {Static, kNone, kText,
         "To use Zubanet, click on OK, then double-click on the Zubanet symbol.", 7, 33, 151,
         29}}},
      {215, kModal, "Setup", "Helv", 10, 75, 229, 150,
       {{Edit, 501, kEdit, "", 43, 104, 176, 12},
        {Button, 408, kDefault, "&Continue", 66, 130, 40, 14},
        {Button, 406, kButton, "&Exit", 122, 130, 40, 14},
        {Static, kNone, kText, "Directory:", 6, 105, 35, 8},
        {Static, 503, kNoPrefix, "", 42, 10, 170, 13},
        {IconCtl, 300, kIcon, nullptr, 14, 3, 18, 20},
        {Static, kNone, kText,
         "Setup searched your hard drive for a copy of Zubanet that matches the above "
         "description.  You must first install that software before you use this update "
         "program.",
         6, 25, 215, 28},
        {Static, kNone, kText,
         "If you are sure that you have the required copy of Zubanet installed, enter directory "
         "below and press Enter.",
         6, 55, 211, 22},
        {Static, kNone, kText, "Otherwise, select Exit to return to your desktop.", 6, 80, 213,
         19}}},
  };
}

TEST(SetupScript, EveryDialogAsTheProgramNeedsIt) {
  std::vector<rc::Resource> all = CompileSetupScript();
  for (const ExpectedDialog& want : Dialogs()) {
    // Adds the dialog's number to each failure in this block, including those raised inside
    // ReadTemplate, which does not know which dialog it reads.
    SCOPED_TRACE("dialog " + std::to_string(want.id));
    // 5 is the number of RT_DIALOG.
    const rc::Resource* res = Find(all, 5, want.id);
    ASSERT_NE(res, nullptr);
    Template got = ReadTemplate(res->data);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.caption, want.caption);
    EXPECT_EQ(got.points, 8);
    EXPECT_EQ(got.face, want.face);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    // This has to stop the test, since the loop below indexes got.items by the expected count.
    ASSERT_EQ(got.items.size(), want.items.size());
    for (size_t i = 0; i < want.items.size(); i++) {
      SCOPED_TRACE("control row " + std::to_string(i));
      const ExpectedItem& w = want.items[i];
      const Item& g = got.items[i];
      EXPECT_EQ(g.id, w.id);
      EXPECT_EQ(g.style, w.style);
      EXPECT_EQ(g.x, w.x);
      EXPECT_EQ(g.y, w.y);
      EXPECT_EQ(g.cx, w.cx);
      EXPECT_EQ(g.cy, w.cy);
      // A predefined class is compared by its byte; the gauge is the program's own window class
      // and so appears by name.
      switch (w.kind) {
        case Button: EXPECT_EQ(g.classByte, 0x80); break;
        case Edit: EXPECT_EQ(g.classByte, 0x81); break;
        case Static: case IconCtl: case Frame: EXPECT_EQ(g.classByte, 0x82); break;
        case Gauge: EXPECT_EQ(g.className, "_ZUBSETUP_Gauge"); break;
      }
      // The control's id is not the icon's number: in dialog 205 the icon control has id 201 and
      // still shows icon 300.
      if (w.kind == IconCtl)
        EXPECT_EQ(g.ordinal, 300);  // every icon control shows icon 300
      else
        EXPECT_EQ(g.text, w.text);
    }
  }
  // Nothing else: nine dialogs, one icon, one bitmap, the marker.
  EXPECT_EQ(all.size(), 12u);
}

TEST(SetupScript, ArtworkAndMarker) {
  std::vector<rc::Resource> all = CompileSetupScript();
  // Resource types are given by number: 2 is a bitmap, 3 an icon and 10 RCDATA.
  const rc::Resource* bitmap = Find(all, 2, 350);
  ASSERT_NE(bitmap, nullptr);
  BITMAPINFOHEADER bh;
  // Checked before the copy, so that a short resource fails the test instead of being read past
  // its end.
  ASSERT_GE(bitmap->data.size(), sizeof bh + 8);
  memcpy(&bh, bitmap->data.data(), sizeof bh);
  EXPECT_EQ(bh.biSize, 40u);
  EXPECT_EQ(bh.biWidth, 360);
  EXPECT_EQ(bh.biHeight, 90);
  EXPECT_EQ(bh.biBitCount, 1);
  // A header of 40 bytes, two colours of 4 bytes each, then the rows. 360 pixels at one bit are 45
  // bytes, which a DIB pads to a multiple of four, giving 48 for each of the 90 rows.
  EXPECT_EQ(bitmap->data.size(), 40u + 8u + 48u * 90u);
  // Each colour is stored as blue, green, red and a reserved zero, so this is black followed by
  // white.
  const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  EXPECT_EQ(memcmp(bitmap->data.data() + 40, blackWhite, 8), 0);
  size_t set = 0;
  // Starts behind the header and the colours (40 + 8), so that the white palette entry is not
  // counted as artwork.
  for (size_t i = 48; i < bitmap->data.size(); i++) set += bitmap->data[i] != 0;
  EXPECT_GT(set, 100u);  // there is artwork

  const rc::Resource* icon = Find(all, 3, 300);
  ASSERT_NE(icon, nullptr);
  memcpy(&bh, icon->data.data(), sizeof bh);
  EXPECT_EQ(bh.biWidth, 32);
  // An icon's header counts the colour image and the mask together, so a 32-pixel icon has height
  // 64.
  EXPECT_EQ(bh.biHeight, 64);
  EXPECT_EQ(bh.biBitCount, 4);
  // The header, 16 colours of 4 bytes, 32 x 32 pixels at half a byte (512), and the mask at one
  // bit each (128).
  EXPECT_EQ(icon->data.size(), 40u + 64u + 512u + 128u);

  const rc::Resource* marker = Find(all, 10, 100);
  ASSERT_NE(marker, nullptr);
  // The seven characters are followed by zeros up to 32 bytes. Besides the length, this makes the
  // marker readable as a C string, which the FindLoadLockSize test relies on.
  std::vector<uint8_t> want(32, 0);
  memcpy(want.data(), "_VezoZ_", 7);
  EXPECT_EQ(marker->data, want);
}

// ---- The script language ---------------------------------------------------------

std::vector<rc::Resource> CompileOk(const std::string& text) {
  // Compiles a script that is expected to be valid. The folder given is the current one, so the
  // scripts passed here should not name other files.
  std::vector<rc::Resource> out;
  std::string error;
  EXPECT_TRUE(rc::CompileText(text, "t.rc", ".", &out, &error)) << error;
  return out;
}

TEST(Script, DefaultsStylesAndNot) {
  auto all = CompileOk(
      "#define IDD_TEST 7\n"
      "#define IDC_NAME 0x20\n"
      "IDD_TEST DIALOG DISCARDABLE 1, 2, 3, 4\n"
      "CAPTION \"Title\"\n"
      "BEGIN\n"
      "  LTEXT \"a\", IDC_NAME, 1, 1, 1, 1, NOT WS_GROUP | SS_NOPREFIX\n"
      "  CTEXT \"b\", -1, 1, 1, 1, 1\n"
      "  PUSHBUTTON \"c\", 3, 1, 1, 1, 1, WS_DISABLED\n"
      "  EDITTEXT 4, 1, 1, 1, 1, NOT WS_BORDER\n"
      "  CONTROL \"d\", 5, BUTTON, BS_AUTOCHECKBOX | (WS_TABSTOP | WS_GROUP), 1, 1, 1, 1\n"
      "  CONTROL \"e\", 6, \"edit\", NOT WS_VISIBLE, 1, 1, 1, 1\n"
      "  ICON \"name\", 7, 1, 1\n"
      "END\n");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 7);
  Template t = ReadTemplate(all[0].data);
  // The script has a CAPTION but no STYLE, so this is the default dialog style.
  EXPECT_EQ(t.style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION);  // no FONT: no DS_SETFONT
  EXPECT_EQ(t.caption, "Title");
  ASSERT_EQ(t.items.size(), 7u);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // The rows follow the script. NOT takes a bit out of the defaults: the first text loses
  // WS_GROUP, the edit control loses WS_BORDER and control 6 loses WS_VISIBLE. CONTROL starts from
  // WS_CHILD and WS_VISIBLE alone, so control 5 has a tab stop only because it asks for one. The
  // quoted class "edit" gives the same byte as EDITTEXT.
  struct {
    WORD id;
    DWORD style;
    int classByte;
  } want[] = {
      {0x20, child | SS_LEFT | SS_NOPREFIX, 0x82},
      {0xFFFF, child | WS_GROUP | SS_CENTER, 0x82},
      {3, child | WS_TABSTOP | WS_DISABLED, 0x80},
      {4, child | WS_TABSTOP | ES_LEFT, 0x81},
      {5, child | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0x80},
      {6, WS_CHILD, 0x81},
      {7, child | SS_ICON, 0x82},
  };
  for (size_t i = 0; i < 7; i++) {
    EXPECT_EQ(t.items[i].id, want[i].id) << "row " << i;
    EXPECT_EQ(t.items[i].style, want[i].style) << "row " << i;
    EXPECT_EQ(t.items[i].classByte, want[i].classByte) << "row " << i;
  }
  // An icon given by name is kept as text; the 0xFF form is for icons given by number.
  EXPECT_EQ(t.items[6].text, "name");
}

TEST(Script, IncludedHeadersGiveTheirDefines) {
  std::string dir = testing::TempDir();
  // From a header only the #define lines count, so the guard and the C declaration have to be
  // passed over. The stream is a temporary, closed at the end of the statement, so the file is
  // complete before the compiler opens it.
  std::ofstream(dir + "ids.h") << "#ifndef IDS_H\n#define IDS_H\n#define IDD_MAIN 201\n"
                                  "#  define IDC_TEXT (0x1F5)\nint declaration;\n#endif\n";
  std::vector<rc::Resource> out;
  std::string error;
  // The folder passed here holds only ids.h, so windows.h is accepted without a file of that name
  // beside the script.
  ASSERT_TRUE(rc::CompileText("#include <windows.h>\n#include \"ids.h\"\n"
                              "IDD_MAIN DIALOG 0, 0, 1, 1 BEGIN LTEXT \"\", IDC_TEXT, 0, 0, 1, 1 END\n",
                              "t.rc", dir, &out, &error))
      << error;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 201);
  // 0x1F5 is 501. Its parentheses in the header, and the spaces between # and define, must not
  // matter.
  EXPECT_EQ(ReadTemplate(out[0].data).items.at(0).id, 0x1F5);
  EXPECT_FALSE(rc::CompileText("#include \"missing.h\"\n", "t.rc", dir, &out, &error));
  // The message gives the place of the #include line, not that of the file it names.
  EXPECT_EQ(error, "t.rc:1: cannot open #include file missing.h");
}

TEST(Script, StringsNumbersAndComments) {
  auto all = CompileOk(
      "/* a block\n comment */ 1 RCDATA { \"a\\n\\t\\x41\\101\"\"\\\\\", 258, 0x01020304L // tail\n"
      ", -1 }\n"
      "2 RCDATA BEGIN END\n");
  ASSERT_EQ(all.size(), 2u);
  // Both \x41 and \101 are the letter A, and a doubled quote is one quote. A number is a word, low
  // byte first: 258 is 0x0102 and gives 2, 1. The L suffix makes it four bytes, and -1 becomes FF
  // FF. No zero is added after the string.
  std::vector<uint8_t> want = {'a', '\n', '\t', 'A', 'A', '"', '\\', 2, 1, 4, 3, 2, 1, 0xFF, 0xFF};
  EXPECT_EQ(all[0].data, want);
  // A block without values is still a resource, with no bytes.
  EXPECT_TRUE(all[1].data.empty());
}

TEST(Script, ErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 MENU BEGIN END", "t.rc:1: unsupported resource type MENU"},
      {"\n\n1 DIALOG 0, 0, 1, 1\nSTYLE WS_BOGUS\nBEGIN END", "t.rc:4: unknown style name WS_BOGUS"},
      {"1 DIALOG 0, 0, 1\nBEGIN END", "t.rc:2: expected ',' but found 'BEGIN'"},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LISTBOX 3, 1, 1, 1, 1\nEND",
       "t.rc:3: unsupported control statement LISTBOX"},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\", 3, 1, 1, 1, 1\n", "t.rc:4: dialog is not closed"},
      {"1 RCDATA { \"open\n }", "t.rc:1: string is not closed"},
      {"1 RCDATA { 70000 }", "t.rc:1: word out of range"},
      {"1 RCDATA { 1 }\n1 RCDATA { 2 }", "t.rc:2: RCDATA 1 is defined twice (first at t.rc:1)"},
      {"\"name\" RCDATA { 1 }", "t.rc:1: named resources are not supported"},
      {"#if 1\n", "t.rc:1: unsupported directive #if"},
      {"1 ICON \"missing.ico\"", "t.rc:1: cannot open missing.ico"},
      // A folder or a device where a file belongs is an error, never an abort.
      {"1 BITMAP \"/\"", "t.rc:1: cannot open /"},
      {"1 ICON \"/dev/zero\"", "t.rc:1: cannot open /dev/zero"},
      {"#include \"/\"", "t.rc:1: cannot open #include file /"},
      {"1 RCDATA { 99999999999 }", "t.rc:1: number too large"},
      {"/* never closed", "t.rc:1: comment is not closed"},
      {"1 RCDATA { ; }", "t.rc:1: unexpected character ';'"},
      {"1 DIALOG 0, 0, 1, 1 CAPTION \"a\\0b\" BEGIN END", "t.rc:1: caption holds a zero byte"},
      // A line feed that a message quotes keeps the message on one line.
      {"1 ICON \"a\\nb.ico\"", "t.rc:1: cannot open a0x0Ab.ico"},
      // Texts that would read back as something else.
      {"1 DIALOG 0, 0, 1, 1 BEGIN\nLTEXT \"\\xffx\", 1, 1, 1, 1, 1 END",
       "t.rc:2: control text may not begin with the byte 0xFF"},
      {"1 DIALOG 0, 0, 1, 1 BEGIN CONTROL \"\", 1, \"\\x81x\", 0, 1, 1, 1, 1 END",
       "t.rc:1: class name may not begin with a byte from 0x80 up"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    // Fresh for each row, so a row that sets no message cannot pass with the one before it.
    std::vector<rc::Resource> out;
    std::string error;
    EXPECT_FALSE(rc::CompileText(cases[i].text, "t.rc", "/nonexistent", &out, &error)) << "row " << i;
    // Compares only the beginning, so a message may go on after the text in the table, for
    // instance with a reason.
    EXPECT_EQ(error.compare(0, strlen(cases[i].error), cases[i].error), 0)
        << "row " << i << ": " << error;
  }
}

TEST(Script, EveryCutOfTheProgramScriptCompilesOrFailsCleanly) {
  std::string dir = std::string(ZUB_SOURCE_DIR) + "/src/res";
  std::ifstream in(dir + "/setup.rc", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string whole = text.str();
  // Without this check a script that could not be opened would give an empty string, and the loop
  // below would pass without testing anything.
  ASSERT_GT(whole.size(), 1000u);
  // Cuts at each byte, so also inside words, strings, comments and numbers. Compiling is allowed
  // to succeed, because a cut between two resources leaves a valid script; a failure must still
  // name the file.
  for (size_t length = 0; length < whole.size(); length++) {
    std::vector<rc::Resource> out;
    std::string error;
    if (!rc::CompileText(whole.substr(0, length), "cut.rc", dir, &out, &error)) {
      ASSERT_EQ(error.compare(0, 7, "cut.rc:"), 0) << "length " << length << ": " << error;
    }
  }
}

TEST(Images, DamagedFilesAreRefused) {
  std::vector<uint8_t> image;
  std::string error;
  std::vector<uint8_t> notIcon = {0, 0, 2, 0, 1, 0};
  EXPECT_FALSE(rc::IconImageFromFile(notIcon, &image, &error));
  std::ifstream in(std::string(ZUB_SOURCE_DIR) + "/src/res/backdrop.bmp", std::ios::binary);
  std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole file has to be accepted first, or the refusals below would prove nothing about the
  // cuts.
  ASSERT_TRUE(rc::PackedDibFromFile(bmp, &image, &error)) << error;
  // Starts with an empty file and goes up in steps of 7, which is not a multiple of the 4-byte
  // fields and rows, so the cuts fall at changing places within them.
  for (size_t length = 0; length < bmp.size(); length += 7) {
    std::vector<uint8_t> cut(bmp.begin(), bmp.begin() + length);
    EXPECT_FALSE(rc::PackedDibFromFile(cut, &image, &error)) << "length " << length;
  }
  std::vector<uint8_t> compressed = bmp;
  // The BMP file header takes 14 bytes, and biCompression lies 16 bytes into the info header that
  // follows. Only this byte differs from the accepted file, so the refusal is due to it.
  compressed[14 + 16] = 1;  // BI_RLE8
  EXPECT_FALSE(rc::PackedDibFromFile(compressed, &image, &error));
  EXPECT_NE(error.find("compressed"), std::string::npos);
}

// ---- The rc command -----------------------------------------------------------------

// Runs the rc command with ARGS; gives its exit status and its standard error.
int RunRc(const std::string& args, std::string* errors) {
  std::string errFile = testing::TempDir() + "rc_errors.txt";
  // Standard output is thrown away and only the errors are kept. The shell empties the error file
  // on each run, so messages of an earlier call do not add up.
  std::string command = std::string(ZUB_BIN_DIR) + "/rc " + args + " >/dev/null 2>" + errFile;
  int status = zubtest::RunShell(command);
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  *errors = text.str();
  return status;
}

TEST(RcCommand, ExitStatusAndOneLineErrors) {
  std::string dir = testing::TempDir();
  std::string bad = dir + "bad.rc", good = dir + "good.rc", out = dir + "out.cpp";
  std::ofstream(bad) << "1 RCDATA { 1 }\n2 MENU\n";
  std::ofstream(good) << "1 RCDATA { \"ab\" }\n";
  // Removes what an earlier run may have left, or the check that nothing was written could fail
  // for no reason.
  std::remove(out.c_str());
  std::string errors;
  EXPECT_EQ(RunRc("--help", &errors), 0);
  EXPECT_EQ(RunRc(bad + " -o " + out, &errors), 1);
  EXPECT_EQ(errors, bad + ":2: unsupported resource type MENU\n");
  EXPECT_FALSE(std::ifstream(out).good());  // nothing written on an error
  EXPECT_NE(RunRc("", &errors), 0);
  // A mistake on the command line gives one line too, not a page of usage text.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
  EXPECT_NE(RunRc(good + " --bogus", &errors), 0);
  EXPECT_EQ(RunRc(good + " -o " + out, &errors), 0) << errors;
  std::ifstream source(out);
  std::stringstream text;
  text << source.rdbuf();
  // The output is C++ source that registers its own table, here with one entry, and holds the data
  // as hexadecimal bytes: "ab" becomes 0x61, 0x62.
  EXPECT_NE(text.str().find("w16::RegisterResourceTable(kTable, 1)"), std::string::npos);
  EXPECT_NE(text.str().find("0x61, 0x62,"), std::string::npos);
  std::remove(out.c_str());
}

// ---- The layer's resource calls ---------------------------------------------------

class ResourceCalls : public ::testing::Test {
 protected:
  // The table entries point into the bytes held by resources, so that vector must not change while
  // the table is registered. The table is built in full before registering, since a later
  // push_back could move it.
  void SetUp() override {
    resources = CompileSetupScript();
    for (const rc::Resource& r : resources)
      table.push_back({r.type, r.id, r.data.data(), r.data.size()});
    w16::RegisterResourceTable(table.data(), table.size());
  }
  // Takes the table away while the vectors behind it still exist; the members are destroyed only
  // after TearDown.
  void TearDown() override { w16::RegisterResourceTable(nullptr, 0); }

  zubtest::TempMachine machine;
  std::vector<rc::Resource> resources;
  std::vector<w16::ResourceEntry> table;
  // Just a value that is not null. LoadIcon and LoadCursor take a null instance to mean the
  // system's own icons and cursors, so the two cases must differ.
  HINSTANCE self = reinterpret_cast<HINSTANCE>(1);
};

TEST_F(ResourceCalls, FindLoadLockSize) {
  HRSRC found = FindResource(self, MAKEINTRESOURCE(100), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(self, found), 32u);
  HGLOBAL loaded = LoadResource(self, found);
  ASSERT_NE(loaded, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  EXPECT_STREQ(bytes, "_VezoZ_");
  // Loading again gives the same handle and not a second copy.
  EXPECT_EQ(LoadResource(self, found), loaded);
  // Unlocking and freeing as the program does leaves the resource in place.
  EXPECT_FALSE(GlobalUnlock(loaded));
  EXPECT_FALSE(FreeResource(loaded));
  // The same address after FreeResource shows that pointers the program has kept still refer to
  // the resource.
  EXPECT_EQ(LockResource(LoadResource(self, found)), bytes);
  // "#number" names the same resource.
  EXPECT_EQ(FindResource(self, "#100", RT_RCDATA), found);
}

TEST_F(ResourceCalls, WhatIsNotThereIsNull) {
  EXPECT_EQ(FindResource(self, MAKEINTRESOURCE(203), RT_DIALOG), nullptr);  // no template 203
  EXPECT_EQ(FindResource(self, MAKEINTRESOURCE(100), RT_DIALOG), nullptr);  // wrong type
  EXPECT_EQ(FindResource(self, "MARKER", RT_RCDATA), nullptr);
  // A made-up handle which belongs to no entry of the table.
  EXPECT_EQ(LoadResource(self, reinterpret_cast<HRSRC>(999)), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_EQ(SizeofResource(self, nullptr), 0u);
  // FreeResource returns zero on success, so TRUE is the refusal of a handle that was never
  // loaded; the test above gets FALSE for a real one.
  EXPECT_TRUE(FreeResource(reinterpret_cast<HGLOBAL>(2)));
  // A global block's handle is never taken for a resource.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(block, nullptr);
  // Both kinds of handle have the type HGLOBAL, so the compiler cannot keep them apart and
  // LockResource has to.
  EXPECT_EQ(LockResource(block), nullptr);
  GlobalFree(block);
}

TEST_F(ResourceCalls, IconsAndCursors) {
  HICON icon = LoadIcon(self, MAKEINTRESOURCE(300));
  ASSERT_NE(icon, nullptr);
  // Gives the icon's own DIB header, so the height is again 64 for colour image and mask together.
  const BITMAPINFOHEADER* image = w16::IconImage(icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->biWidth, 32);
  EXPECT_EQ(image->biHeight, 64);
  EXPECT_EQ(LoadIcon(self, MAKEINTRESOURCE(301)), nullptr);
  HICON stock = LoadIcon(nullptr, IDI_HAND);
  // A system icon's handle is simply its number, and it has no image in the table, so IconImage
  // gives null for it.
  EXPECT_EQ(stock, reinterpret_cast<HICON>(32513));
  EXPECT_EQ(w16::IconImage(stock), nullptr);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(self, MAKEINTRESOURCE(5)), nullptr);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  // Sets a known starting point, so its own result is not checked. Each later call must return the
  // cursor set by the call before it.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(SetCursor(arrow), wait);
}

}  // namespace
