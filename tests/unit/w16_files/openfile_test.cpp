// openfile_test.cpp - OpenFile: the search for a bare name (current
// directory, Windows directory, its SYSTEM directory, the program's
// directory, the DOS PATH, in that order) and the OFSTRUCT it fills.
#include <cstring>

#include "files_fixture.h"

namespace filetest {
namespace {

class OpenFileTest : public FilesTest {
 protected:
  // The host's current directory is changed before the reset, so that the layer takes C:\HERE as
  // its own, and the program's directory is set after it. PATH has a blank after its semicolon,
  // which the search has to skip.
  void SetUp() override {
    Open("[environment]\nPATH=C:\\DOS; D:\\TOOLS\n[drives]\nD=fixed\n");
    MakeDir("drive_d/TOOLS");
    MakeDir("drive_c/DOS");
    MakeDir("drive_c/HERE");
    saved_ = fs::current_path().string();
    fs::current_path(Host("drive_c/HERE"));
    w16::ResetLayer();
    w16::SetProgramDirectoryDos("C:\\ZUB25\\");
  }
  void TearDown() override {
    // Goes back first, so the process does not stand in a folder of the machine while the fixture
    // ends.
    fs::current_path(saved_);
    FilesTest::TearDown();
  }
  std::string saved_;
};

TEST_F(OpenFileTest, ABareNameIsSearchedInTheDocumentedOrder) {
  // Each row adds one more copy, earlier in the order, which must then win.
  struct Case {
    const char* host;
    const char* found;
  } cases[] = {
      {"drive_d/TOOLS/ole2.dll", "D:\\TOOLS\\OLE2.DLL"},
      {"drive_c/DOS/OLE2.DLL", "C:\\DOS\\OLE2.DLL"},
      {"drive_c/ZUB25/OLE2.DLL", "C:\\ZUB25\\OLE2.DLL"},
      {"drive_c/WINDOWS/SYSTEM/OLE2.DLL", "C:\\WINDOWS\\SYSTEM\\OLE2.DLL"},
      {"drive_c/WINDOWS/Ole2.Dll", "C:\\WINDOWS\\OLE2.DLL"},
      {"drive_c/HERE/OLE2.DLL", "C:\\HERE\\OLE2.DLL"},
  };
  OFSTRUCT of;
  // No copy exists yet, so the whole search runs and fails.
  EXPECT_EQ(OpenFile("OLE2.DLL", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  // Rows run from the last place searched to the first, and earlier copies stay. In row 1 both
  // D:\TOOLS and C:\DOS hold the file, and C:\DOS must win.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Put(cases[i].host);
    // Fills the struct with junk so that values left from the row before cannot pass the checks.
    std::memset(&of, 0x55, sizeof of);
    HFILE result = OpenFile("ole2.dll", &of, OF_EXIST);
    EXPECT_NE(result, HFILE_ERROR) << "row " << i;
    EXPECT_STREQ(of.szPathName, cases[i].found) << "row " << i;
    EXPECT_EQ(of.nErrCode, 0u) << "row " << i;
    EXPECT_EQ(of.cBytes, sizeof of) << "row " << i;
    EXPECT_EQ(of.fFixedDisk, 1) << "row " << i;
  }
  // OF_EXIST closes the file again.
  EXPECT_EQ(_lclose(OpenFile("OLE2.DLL", &of, OF_EXIST)), HFILE_ERROR);
}

// One backslash is enough to stop the search. C:\HERE has no SYSTEM folder, so the error is about
// the path and not the file, though C:\WINDOWS\SYSTEM holds the name.
TEST_F(OpenFileTest, NamesWithAPathAreNotSearched) {
  Put("drive_c/WINDOWS/SYSTEM/OLE2.DLL");
  OFSTRUCT of;
  EXPECT_EQ(OpenFile("SYSTEM\\OLE2.DLL", &of, OF_EXIST), HFILE_ERROR);  // relative to C:\HERE
  EXPECT_EQ(of.nErrCode, static_cast<UINT>(ERROR_PATH_NOT_FOUND));
  EXPECT_NE(OpenFile("C:\\WINDOWS\\SYSTEM\\OLE2.DLL", &of, OF_EXIST), HFILE_ERROR);
}

TEST_F(OpenFileTest, OpenCreateDeleteParseAndReopen) {
  OFSTRUCT of;
  HFILE created = OpenFile("NEW.TXT", &of, OF_CREATE);
  ASSERT_NE(created, HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\HERE\\NEW.TXT");
  EXPECT_EQ(_lwrite(created, "abc", 3), 3u);
  _lclose(created);
  EXPECT_EQ(Read("drive_c/HERE/NEW.TXT"), "abc");

  // OF_REOPEN takes the full path from szPathName, filled by the create above, so no name is
  // needed and the same struct must be passed on.
  HFILE reopened = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
  ASSERT_NE(reopened, HFILE_ERROR);
  char text[4] = {};
  EXPECT_EQ(_lread(reopened, text, 3), 3u);
  EXPECT_STREQ(text, "abc");
  _lclose(reopened);

  // OF_PARSE only works out the path: from C:\HERE up to C:\, into DOS, up again, then X.TXT,
  // which need not exist. Success is 0 here because no file is opened.
  EXPECT_EQ(OpenFile("..\\DOS\\..\\X.TXT", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\X.TXT");
  EXPECT_EQ(OpenFile("Q:\\X.TXT", &of, OF_PARSE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, static_cast<UINT>(ERROR_INVALID_DRIVE));

  EXPECT_EQ(OpenFile("C:\\HERE\\NEW.TXT", &of, OF_DELETE), 1);
  EXPECT_FALSE(Exists("drive_c/HERE/NEW.TXT"));
  EXPECT_EQ(OpenFile("C:\\HERE\\NEW.TXT", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenFile("A.TXT", nullptr, OF_EXIST), HFILE_ERROR);

  HFILE floppy = OpenFile("A:\\DISK.TXT", &of, OF_CREATE);
  ASSERT_NE(floppy, HFILE_ERROR);
  // A: is a removable drive, so the flag is off, unlike for C: and D: above.
  EXPECT_EQ(of.fFixedDisk, 0);
  _lclose(floppy);
}

}  // namespace
}  // namespace filetest
