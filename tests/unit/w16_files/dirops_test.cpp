// dirops_test.cpp - make and remove directories, rename, delete, and the
// attributes of files and directories.
#include "files_fixture.h"

namespace filetest {
namespace {

// Drives the DOS calls that rename, make, remove and delete, and those that read and set
// attributes, then compares both the returned error code and the host folder behind the drive. The
// fixture lays out a small tree on C and adds a fixed drive D, so that a move across drives can be
// tried. The tables run their rows in order on one tree, and many rows use what an earlier row
// left behind, so moving or dropping a row changes what later ones test.
class DirOpsTest : public FilesTest {
 protected:
  void SetUp() override {
    // Open has to come first: it replaces the machine, and Put and MakeDir write into the folder
    // of the machine now open.
    Open("[drives]\nD=fixed\n");
    Put("drive_c/ZUB25/VORA.EXE", "vora");
    Put("drive_c/ZUB25/OLD.DAT", "old");
    Put("drive_c/ZUB25/Keep.Dat", "keep");
    Put("drive_c/ZUB25/IDB/MAIN.IDX", "idx");
    MakeDir("drive_d");
  }
};

// The contents of OLD.DAT travel through the rows: to NEW.DAT, to IDB\MOVED.DAT, and at last to
// IDB2\MOVED.DAT when their directory is renamed. The refused rows in between check that the file
// stays where it was.
TEST_F(DirOpsTest, RenameRules) {
  struct Case {
    const char* from;
    const char* to;
    unsigned error;
    const char* hostAfter;  // where the source's contents are afterwards
  } cases[] = {
      {"C:\\ZUB25\\OLD.DAT", "C:\\ZUB25\\NEW.DAT", 0, "drive_c/ZUB25/NEW.DAT"},
      {"C:\\ZUB25\\NEW.DAT", "C:\\ZUB25\\IDB\\MOVED.DAT", 0, "drive_c/ZUB25/IDB/MOVED.DAT"},
      {"C:\\ZUB25\\IDB\\MOVED.DAT", "D:\\MOVED.DAT", ERROR_NOT_SAME_DEVICE, "drive_c/ZUB25/IDB/MOVED.DAT"},
      {"C:\\ZUB25\\IDB\\MOVED.DAT", "C:\\ZUB25\\KEEP.DAT", ERROR_ACCESS_DENIED, "drive_c/ZUB25/IDB/MOVED.DAT"},
      {"C:\\ZUB25\\IDB\\MOVED.DAT", "C:\\ZUB25\\IDB\\moved.dat", ERROR_ACCESS_DENIED, "drive_c/ZUB25/IDB/MOVED.DAT"},
      {"C:\\ZUB25\\MISSING.DAT", "C:\\ZUB25\\X.DAT", ERROR_FILE_NOT_FOUND, nullptr},
      {"C:\\ZUB25\\IDB\\MOVED.DAT", "C:\\NODIR\\X.DAT", ERROR_PATH_NOT_FOUND, "drive_c/ZUB25/IDB/MOVED.DAT"},
      {"C:\\ZUB25\\IDB", "C:\\ZUB25\\IDB2", 0, "drive_c/ZUB25/IDB2/MOVED.DAT"},
      {"C:\\ZUB25\\IDB2", "C:\\ZUB25\\IDB2\\INNER", ERROR_ACCESS_DENIED, "drive_c/ZUB25/IDB2/MOVED.DAT"},
      {"Q:\\X", "Q:\\Y", ERROR_INVALID_DRIVE, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(_dos_rename(cases[i].from, cases[i].to), cases[i].error) << "row " << i;
    // A null hostAfter marks a source that does not exist, so there is nothing to look for on the
    // host.
    if (cases[i].hostAfter) {
      EXPECT_TRUE(Exists(cases[i].hostAfter)) << "row " << i;
    }
  }
  EXPECT_EQ(Read("drive_c/ZUB25/Keep.Dat"), "keep");  // never replaced
  // The text "old" that SetUp wrote has come through two file renames and one directory rename.
  EXPECT_EQ(Read("drive_c/ZUB25/IDB2/MOVED.DAT"), "old");
  // The moved directory's contents answer at their new DOS path.
  HFILE file = _lopen("C:\\ZUB25\\IDB2\\MAIN.IDX", READ);
  EXPECT_NE(file, HFILE_ERROR);
  _lclose(file);
  // The old path must stop answering as well, even though the directory was in use under that name
  // in the rows above.
  EXPECT_EQ(_lopen("C:\\ZUB25\\IDB\\MAIN.IDX", READ), HFILE_ERROR);
}

// NEW is made by the first row, refused by the next two, removed by its lower-case name near the
// end, and no longer found by the last row.
TEST_F(DirOpsTest, MakeAndRemoveDirectories) {
  struct Case {
    const char* call;  // "mkdir" or "rmdir"
    const char* path;
    unsigned error;
  } cases[] = {
      {"mkdir", "C:\\ZUB25\\NEW", 0},
      {"mkdir", "C:\\ZUB25\\NEW", ERROR_ACCESS_DENIED},          // exists
      {"mkdir", "C:\\ZUB25\\new", ERROR_ACCESS_DENIED},          // exists, in another case
      {"mkdir", "C:\\ZUB25\\VORA.EXE", ERROR_ACCESS_DENIED},     // a file of that name
      {"mkdir", "C:\\ZUB25\\A\\B", ERROR_PATH_NOT_FOUND},        // one level only
      {"mkdir", "C:\\ZUB25\\A*", ERROR_PATH_NOT_FOUND},
      {"mkdir", "C:\\", ERROR_ACCESS_DENIED},
      {"rmdir", "C:\\ZUB25\\IDB", ERROR_ACCESS_DENIED},          // not empty
      {"rmdir", "C:\\ZUB25\\VORA.EXE", ERROR_PATH_NOT_FOUND},
      {"rmdir", "C:\\ZUB25\\MISSING", ERROR_PATH_NOT_FOUND},
      {"rmdir", "C:\\", ERROR_ACCESS_DENIED},
      {"rmdir", "c:\\zub25\\new", 0},
      {"rmdir", "C:\\ZUB25\\NEW", ERROR_PATH_NOT_FOUND},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // The call name is turned into a std::string because == on two const char pointers would
    // compare addresses, not text.
    unsigned error = std::string(cases[i].call) == "mkdir" ? _dos_mkdir(cases[i].path) : _dos_rmdir(cases[i].path);
    EXPECT_EQ(error, cases[i].error) << "row " << i << ": " << cases[i].call << " " << cases[i].path;
  }
  EXPECT_FALSE(Exists("drive_c/ZUB25/NEW"));
  // The refused rmdir of IDB must not have taken any of its contents.
  EXPECT_TRUE(Exists("drive_c/ZUB25/IDB/MAIN.IDX"));
}

TEST_F(DirOpsTest, TheCurrentDirectoryCannotBeRemoved) {
  MakeDir("drive_c/ZUB25/WORK");
  // The working directory belongs to the whole process, so it is saved here and put back below;
  // otherwise later tests would start inside this test's temporary folder.
  std::string saved = fs::current_path().string();
  fs::current_path(Host("drive_c/ZUB25/WORK"));
  // The layer is reset after each change of the host's working directory, so that it starts afresh
  // from the new one.
  w16::ResetLayer();
  EXPECT_EQ(_dos_rmdir("C:\\ZUB25\\WORK"), static_cast<unsigned>(ERROR_CURRENT_DIRECTORY));
  fs::current_path(saved);
  w16::ResetLayer();
  // The same empty directory now goes, which shows that only its being current held it back
  // before.
  EXPECT_EQ(_dos_rmdir("C:\\ZUB25\\WORK"), 0u);
}

TEST_F(DirOpsTest, DeleteRules) {
  // Taking away all three write bits makes the file read-only to DOS. A POSIX host judges a
  // deletion by the directory's permissions, so the refusal expected below has to come from the
  // layer.
  fs::permissions(Put("drive_c/ZUB25/RO.DAT"), fs::perms::owner_write | fs::perms::group_write |
                                                   fs::perms::others_write,
                  fs::perm_options::remove);
  struct Case {
    const char* path;
    unsigned error;
  } cases[] = {
      {"C:\\ZUB25\\OLD.DAT", 0},
      {"C:\\ZUB25\\OLD.DAT", ERROR_FILE_NOT_FOUND},
      {"C:\\ZUB25\\*.DAT", ERROR_FILE_NOT_FOUND},  // no wildcards
      {"C:\\ZUB25\\IDB", ERROR_ACCESS_DENIED},
      {"C:\\ZUB25\\RO.DAT", ERROR_ACCESS_DENIED},
      {"C:\\NODIR\\X.DAT", ERROR_PATH_NOT_FOUND},
      {"c:\\zub25\\keep.dat", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(_dos_unlink(cases[i].path), cases[i].error) << "row " << i;
  EXPECT_TRUE(Exists("drive_c/ZUB25/RO.DAT"));
  // The last row named the file in lower case, yet the host's mixed-case file is the one that
  // went.
  EXPECT_FALSE(Exists("drive_c/ZUB25/Keep.Dat"));
  // Once its read-only attribute is cleared, it goes.
  EXPECT_EQ(_dos_setfileattr("C:\\ZUB25\\RO.DAT", _A_ARCH), 0u);
  EXPECT_EQ(_dos_unlink("C:\\ZUB25\\RO.DAT"), 0u);
}

// Setting attributes replaces the old set and does not add to it: VORA.EXE goes from read-only and
// archive to hidden and system, with nothing carried over. The two refused rows read 0 because the
// row before them left 0. A directory keeps _A_SUBDIR whatever is set.
TEST_F(DirOpsTest, AttributesRoundTrip) {
  MakeDir("drive_c/ZUB25/.config");
  struct Case {
    const char* path;
    unsigned set;
    unsigned setError;
    unsigned reads;
  } cases[] = {
      {"C:\\ZUB25\\VORA.EXE", _A_RDONLY | _A_ARCH, 0, _A_RDONLY | _A_ARCH},
      {"C:\\ZUB25\\VORA.EXE", _A_HIDDEN | _A_SYSTEM, 0, _A_HIDDEN | _A_SYSTEM},
      {"C:\\ZUB25\\VORA.EXE", _A_ARCH, 0, _A_ARCH},
      {"C:\\ZUB25\\VORA.EXE", 0, 0, 0},
      {"C:\\ZUB25\\VORA.EXE", _A_SUBDIR, ERROR_ACCESS_DENIED, 0},
      {"C:\\ZUB25\\VORA.EXE", _A_VOLID, ERROR_ACCESS_DENIED, 0},
      {"C:\\ZUB25\\IDB", _A_HIDDEN, 0, _A_SUBDIR | _A_HIDDEN},
      {"C:\\ZUB25\\IDB", _A_RDONLY, 0, _A_SUBDIR | _A_RDONLY},
      {"C:\\ZUB25\\IDB", 0, 0, _A_SUBDIR},
      {"C:\\ZUB25\\.CONFIG", 0, 0, _A_SUBDIR | _A_HIDDEN},  // a dot name is hidden
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(_dos_setfileattr(cases[i].path, cases[i].set), cases[i].setError) << "row " << i;
    // No row expects 0xFFFF, so a call that reports success without filling in the value is
    // caught.
    unsigned attrib = 0xFFFF;
    EXPECT_EQ(_dos_getfileattr(cases[i].path, &attrib), 0u) << "row " << i;
    EXPECT_EQ(attrib, cases[i].reads) << "row " << i;
  }
  // A read-only directory still takes new files, as on DOS.
  EXPECT_EQ(_dos_setfileattr("C:\\ZUB25\\IDB", _A_RDONLY), 0u);
  HFILE file = _lcreat("C:\\ZUB25\\IDB\\NEW.TXT", 0);
  EXPECT_NE(file, HFILE_ERROR);
  _lclose(file);
  unsigned attrib = 0;
  EXPECT_EQ(_dos_getfileattr("C:\\", &attrib), 0u);
  EXPECT_EQ(attrib, static_cast<unsigned>(_A_SUBDIR));
  // A missing last name and a missing directory on the way to it give different errors.
  EXPECT_EQ(_dos_getfileattr("C:\\ZUB25\\MISSING", &attrib), static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(_dos_getfileattr("C:\\NODIR\\X", &attrib), static_cast<unsigned>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_getfileattr("Q:\\", &attrib), static_cast<unsigned>(ERROR_INVALID_DRIVE));
}

}  // namespace
}  // namespace filetest
