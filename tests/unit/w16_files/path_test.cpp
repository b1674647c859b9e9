// path_test.cpp - DOS paths onto host paths and back: drives, case, both
// separators, "..", links out of a drive, relative paths, the listing cache.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <vector>

#include "dos/dircache.h"
#include "files_fixture.h"

namespace filetest {
namespace {

class PathTest : public FilesTest {
 protected:
  // Names on the host are in mixed case, so a match with an upper-case DOS path has to come from
  // the lookup. Of the three links, OUT and SECRET.TXT lead out of drive C and INSIDE leads to
  // another place in it.
  void SetUp() override {
    FilesTest::SetUp();
    Put("drive_c/Zub25/Vora.exe");
    Put("drive_c/Zub25/Idb/main.idx");
    // Lies in the machine's folder but beside drive_c, so it is no part of drive C.
    outside_ = Host("outside");
    fs::create_directories(outside_);
    machine_->writeFile(outside_ + "/secret.txt", "s");
    fs::create_symlink(outside_, Host("drive_c/OUT"));
    fs::create_symlink(outside_ + "/secret.txt", Host("drive_c/Zub25/SECRET.TXT"));
    fs::create_symlink(Host("drive_c/Zub25"), Host("drive_c/INSIDE"));
  }
  std::string outside_;
};

// Existing parts take the host's spelling, while a new last part keeps the case it was given:
// NEW.TXT and new.txt stay different. Steps above the root stay at the root, so C:\..\..\ZUB25 is
// C:\ZUB25. A missing file is no error, but a missing folder before it is. A link that stays
// inside the drive keeps its own name in the result.
TEST_F(PathTest, DosPathsMapOntoTheDrivesFolders) {
  struct Case {
    const char* dos;
    unsigned error;
    const char* host;  // below the machine folder
  } cases[] = {
      {"C:\\ZUB25\\VORA.EXE", 0, "drive_c/Zub25/Vora.exe"},
      {"c:/zub25/vora.exe", 0, "drive_c/Zub25/Vora.exe"},
      {"C:\\ZUB25/IDB\\MAIN.IDX", 0, "drive_c/Zub25/Idb/main.idx"},
      {"C:\\\\ZUB25\\\\VORA.EXE", 0, "drive_c/Zub25/Vora.exe"},
      {"C:\\ZUB25\\NEW.TXT", 0, "drive_c/Zub25/NEW.TXT"},
      {"C:\\ZUB25\\new.txt", 0, "drive_c/Zub25/new.txt"},
      {"C:\\ZUB25\\.\\VORA.EXE", 0, "drive_c/Zub25/Vora.exe"},
      {"C:\\..\\..\\ZUB25\\VORA.EXE", 0, "drive_c/Zub25/Vora.exe"},
      {"C:\\ZUB25\\..\\..\\WINDOWS\\WIN.INI", 0, "drive_c/WINDOWS/WIN.INI"},
      {"C:\\", 0, "drive_c"},
      {"C:\\ZUB25\\", 0, "drive_c/Zub25"},
      {"C:\\INSIDE\\VORA.EXE", 0, "drive_c/INSIDE/Vora.exe"},
      {"C:\\MISSING\\X.TXT", ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\ZUB25\\VORA.EXE\\X", ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\ZUB25\\A*B.TXT", ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\ZU|25\\X", ERROR_PATH_NOT_FOUND, nullptr},
      {"Q:\\X", ERROR_INVALID_DRIVE, nullptr},
      {"C:\\OUT\\SECRET.TXT", ERROR_ACCESS_DENIED, nullptr},
      {"C:\\OUT", ERROR_ACCESS_DENIED, nullptr},
      {"C:\\ZUB25\\SECRET.TXT", ERROR_ACCESS_DENIED, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string host;
    EXPECT_EQ(w16::DosToHost(cases[i].dos, &host), cases[i].error) << "row " << i << ": " << cases[i].dos;
    // Rows that end in an error have no host path, and what the string then holds is not checked.
    if (cases[i].host) {
      // The layer gives paths with links resolved, and the temporary folder may itself be reached
      // through one, so the machine's folder is resolved the same way before comparing.
      EXPECT_EQ(host, fs::weakly_canonical(machine_->folder()).string() + "/" + cases[i].host)
          << "row " << i;
    }
  }
}

TEST_F(PathTest, ALinkOutOfTheDriveIsNotFollowedByTheFileCalls) {
  EXPECT_EQ(_lopen("C:\\ZUB25\\SECRET.TXT", READ), HFILE_ERROR);
  EXPECT_EQ(_lopen("C:\\OUT\\SECRET.TXT", READ), HFILE_ERROR);
  EXPECT_EQ(_lcreat("C:\\OUT\\NEW.TXT", 0), HFILE_ERROR);
  // A failed result is not enough; the create must also have left nothing behind the link.
  EXPECT_FALSE(fs::exists(outside_ + "/NEW.TXT"));
  struct find_t info;
  unsigned error = _dos_findfirst("C:\\ZUB25\\*.*", 0, &info);
  // The listing leaves the link out, so a program never sees a name that it then could not open.
  for (; error == 0; error = _dos_findnext(&info)) EXPECT_STRNE(info.name, "SECRET.TXT");
  // The same file is reachable where its drive really holds it.
  HFILE viaZ = _lopen(("Z:" + outside_ + "/secret.txt").c_str(), READ);
  EXPECT_NE(viaZ, HFILE_ERROR);
  _lclose(viaZ);
}

// The cache knew DATA.TXT as a file and SUB as a directory; the host then
// swapped each for a link out of the drive (and put the directory's time
// back, so that no listing looks changed). No call that writes may follow.
TEST_F(PathTest, ALinkSwappedInAfterALookupIsNotFollowedByAWrite) {
  struct Case {
    const char* what;
    // Each call tells success in its own way, a handle or a zero, so the rows turn it into one
    // answer.
    std::function<bool()> write;  // true when the call succeeded
  } cases[] = {
      {"_lcreat of the file", [] { return _lcreat("C:\\ZUB25\\DATA.TXT", 0) != HFILE_ERROR; }},
      {"_lopen for writing", [] { return _lopen("C:\\ZUB25\\DATA.TXT", WRITE) != HFILE_ERROR; }},
      {"_lopen for reading and writing",
       [] { return _lopen("C:\\ZUB25\\DATA.TXT", READ_WRITE) != HFILE_ERROR; }},
      {"OpenFile OF_CREATE",
       [] {
         OFSTRUCT of;
         return OpenFile("C:\\ZUB25\\DATA.TXT", &of, OF_CREATE) != HFILE_ERROR;
       }},
      {"_dos_setfileattr", [] { return _dos_setfileattr("C:\\ZUB25\\DATA.TXT", _A_RDONLY) == 0; }},
      {"_lcreat in the directory",
       [] { return _lcreat("C:\\ZUB25\\SUB\\NEW.TXT", 0) != HFILE_ERROR; }},
      {"_lcreat over a file in it",
       [] { return _lcreat("C:\\ZUB25\\SUB\\KEEP.TXT", 0) != HFILE_ERROR; }},
      {"_dos_mkdir in it", [] { return _dos_mkdir("C:\\ZUB25\\SUB\\NEWDIR") == 0; }},
      {"_dos_unlink in it", [] { return _dos_unlink("C:\\ZUB25\\SUB\\KEEP.TXT") == 0; }},
      {"_dos_rename into it",
       [] { return _dos_rename("C:\\ZUB25\\VORA.EXE", "C:\\ZUB25\\SUB\\VORA.EXE") == 0; }},
      {"_dos_rename out of it",
       [] { return _dos_rename("C:\\ZUB25\\SUB\\KEEP.TXT", "C:\\ZUB25\\K.TXT") == 0; }},
  };
  // One fixed time, used before and after the swap, so the folder's time is the same in both
  // states.
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // Every round builds both the inside and the outside files anew, so one row cannot spoil the
    // next.
    Put("drive_c/Zub25/DATA.TXT", "inside");
    Put("drive_c/Zub25/SUB/KEEP.TXT", "inside");
    fs::remove_all(outside_ + "/target");
    machine_->writeFile(outside_ + "/target/KEEP.TXT", "outside");
    machine_->writeFile(outside_ + "/target/DATA.TXT", "outside");
    // Set after the files are made, since making them changes the folder's time, and before the
    // lookups, so that the cached listing carries this time.
    fs::last_write_time(Host("drive_c/Zub25"), past);
    // These two opens fill the cache with DATA.TXT as a file and SUB as a directory. If either
    // failed, the row would prove nothing, so the test stops.
    HFILE looked = _lopen("C:\\ZUB25\\DATA.TXT", READ);
    ASSERT_NE(looked, HFILE_ERROR) << cases[i].what;
    _lclose(looked);
    looked = _lopen("C:\\ZUB25\\SUB\\KEEP.TXT", READ);
    ASSERT_NE(looked, HFILE_ERROR) << cases[i].what;
    _lclose(looked);
    fs::remove(Host("drive_c/Zub25/DATA.TXT"));
    fs::create_symlink(outside_ + "/target/DATA.TXT", Host("drive_c/Zub25/DATA.TXT"));
    fs::remove_all(Host("drive_c/Zub25/SUB"));
    fs::create_symlink(outside_ + "/target", Host("drive_c/Zub25/SUB"));
    // The swap changed the folder's time. Left so, the cache could notice and read the folder
    // again, and the stale entry this test is about would be gone before the write.
    fs::last_write_time(Host("drive_c/Zub25"), past);

    EXPECT_FALSE(cases[i].write()) << cases[i].what;
    // The outside folder must hold the same two names, with nothing added by a create, mkdir or
    // rename and nothing removed by an unlink or rename. The names are sorted because a directory
    // is listed in no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outside_ + "/target"))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DATA.TXT", "KEEP.TXT"})) << cases[i].what;
    EXPECT_EQ(machine_->readFile(outside_ + "/target/DATA.TXT"), "outside") << cases[i].what;
    EXPECT_EQ(machine_->readFile(outside_ + "/target/KEEP.TXT"), "outside") << cases[i].what;
    // The attribute call would show only here: making the target read-only takes away the owner's
    // right to write and leaves the content alone.
    EXPECT_EQ(fs::status(outside_ + "/target/DATA.TXT").permissions() & fs::perms::owner_write,
              fs::perms::owner_write)
        << cases[i].what;
    w16::ResetLayer();  // closes what a wrong success opened
    // Removes the links themselves, not what they lead to. If they stayed, the next round's Put
    // would write through them into the outside folder.
    fs::remove(Host("drive_c/Zub25/DATA.TXT"));
    fs::remove(Host("drive_c/Zub25/SUB"));
  }
}

// Covers the forms without a full path: a bare name and "C:NAME" start in the current directory, a
// leading backslash starts at the root of the current drive, and "C:" alone is the current
// directory itself.
TEST_F(PathTest, RelativePathsStartAtTheHostsCurrentDirectory) {
  std::string saved = fs::current_path().string();
  fs::current_path(Host("drive_c/Zub25"));
  // The reset makes the layer take up the directory just changed to; without it the rows could
  // still be worked out from the old one.
  w16::ResetLayer();
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"VORA.EXE", "drive_c/Zub25/Vora.exe"},
      {"idb\\main.idx", "drive_c/Zub25/Idb/main.idx"},
      {"..\\WINDOWS\\WIN.INI", "drive_c/WINDOWS/WIN.INI"},
      {"\\WINDOWS\\WIN.INI", "drive_c/WINDOWS/WIN.INI"},
      {"C:VORA.EXE", "drive_c/Zub25/Vora.exe"},
      {"C:", "drive_c/Zub25"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string host;
    EXPECT_EQ(w16::DosToHost(cases[i].dos, &host), 0u) << "row " << i;
    EXPECT_EQ(host, fs::weakly_canonical(machine_->folder()).string() + "/" + cases[i].host) << "row " << i;
  }
  fs::current_path(saved);
  // Done after going back, so the layer does not keep drive_c/Zub25 as its current directory.
  w16::ResetLayer();
}

TEST_F(PathTest, CurrentDirectoryOutsideEveryDriveIsTheRootOfC) {
  // Only C is listed. With Z:, the host's root, every folder would be on some drive and the case
  // could not arise.
  std::ofstream(machine_->folder() + "/machine.ini") << "[drives]\nC=fixed\n";
  std::string error;
  ASSERT_TRUE(w16::OpenMachine(machine_->folder(), &error)) << error;
  std::string saved = fs::current_path().string();
  fs::current_path(outside_);
  w16::ResetLayer();
  std::string host;
  // The path is relative, and it is found in drive_c although the process stands in outside_, so
  // it was taken from C:\.
  EXPECT_EQ(w16::DosToHost("WINDOWS\\WIN.INI", &host), 0u);
  EXPECT_EQ(host, fs::weakly_canonical(Host("drive_c/WINDOWS/WIN.INI")).string());
  fs::current_path(saved);
}

// A folder in drive_c is also below the host's root, which is Z:, yet the answer names C:. The
// closer drive wins, and Z: serves only what no other drive holds. A ".." and a slash at the end
// are gone from the result, but a drive's root keeps its backslash.
TEST_F(PathTest, HostPathsGiveUpperCaseDosPaths) {
  struct Case {
    std::string host;
    bool inside;
    const char* dos;
  } cases[] = {
      {Host("drive_c/Zub25/Vora.exe"), true, "C:\\ZUB25\\VORA.EXE"},
      {Host("drive_c"), true, "C:\\"},
      {Host("drive_c/Zub25/../WINDOWS/"), true, "C:\\WINDOWS"},
      {Host("drive_a/disk1.txt"), true, "A:\\DISK1.TXT"},
      {"/etc/passwd", true, "Z:\\ETC\\PASSWD"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string dos;
    EXPECT_EQ(w16::HostToDos(cases[i].host, &dos), cases[i].inside) << "row " << i;
    EXPECT_EQ(dos, cases[i].dos) << "row " << i;
  }
  // Without Z: the same host file lies on no drive, and the call says so by returning false.
  std::ofstream(machine_->folder() + "/machine.ini") << "[drives]\nC=fixed\n";
  std::string error;
  ASSERT_TRUE(w16::OpenMachine(machine_->folder(), &error)) << error;
  std::string dos;
  EXPECT_FALSE(w16::HostToDos("/etc/passwd", &dos));
}

// The calls that look at the drive's folder only when they fail: with the
// folder gone behind the layer's back, after every listing on the way was
// cached, each still says the drive is not ready, and says what it said
// before once the folder is back.
TEST_F(PathTest, ADriveWhoseFolderWentAwayIsNotReadyForEveryCall) {
  // The calls in the rows refer to these two variables, so they must live as long as the rows do.
  struct find_t info;
  HFILE file;
  auto dosOpen = [&file](const char* path) {
    unsigned error = _dos_open(path, DOS_O_RDONLY, &file);
    // Every row is called three times, so a handle left open would add up and would also keep the
    // file in use.
    if (error == 0) _dos_close(file);
    return error;
  };
  auto readOpen = [](const char* path) {
    HFILE h = _lopen(path, READ);
    // _lopen tells only that it failed, so 1 here means any error and is not a DOS error code.
    if (h == HFILE_ERROR) return 1u;
    _lclose(h);
    return 0u;
  };
  struct Row {
    const char* what;
    std::function<unsigned()> call;
    // Some of these are errors already, such as a missing name. With the folder gone they must
    // change to not ready, and afterwards change back.
    unsigned present;  // the result with the folder there
  } rows[] = {
      // First: a failed check of a directory forgets its listing.
      {"open of a name cached in its own case", [&] { return dosOpen("C:\\ZUB25\\EXACT.TXT"); }, 0},
      {"find in a directory", [&] { return _dos_findfirst("C:\\ZUB25\\*.*", _A_SUBDIR, &info); }, 0},
      {"find in the root", [&] { return _dos_findfirst("C:\\*.*", _A_SUBDIR, &info); }, 0},
      {"find of the drive alone", [&] { return _dos_findfirst("C:", 0, &info); }, ERROR_NO_MORE_FILES},
      {"volume label", [&] { return _dos_findfirst("C:\\*.*", _A_VOLID, &info); }, ERROR_NO_MORE_FILES},
      {"find in a missing directory", [&] { return _dos_findfirst("C:\\ZUB25\\NO\\*.*", 0, &info); },
       ERROR_PATH_NOT_FOUND},
      {"open of a cached file", [&] { return dosOpen("C:\\ZUB25\\VORA.EXE"); }, 0},
      {"open of a missing name", [&] { return dosOpen("C:\\ZUB25\\IDB\\NONE.IDX"); }, ERROR_FILE_NOT_FOUND},
      {"open of a bad name", [&] { return dosOpen("C:\\ZUB25\\A|B"); }, ERROR_FILE_NOT_FOUND},
  };
  // The host name is in upper case like the DOS path, so this lookup needs no change of case.
  Put("drive_c/Zub25/EXACT.TXT");
  ASSERT_EQ(readOpen("C:\\ZUB25\\IDB\\MAIN.IDX"), 0u);  // every listing on the way cached
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.present) << row.what << ", folder there";
  // A rename on the host takes the folder away whole, so the cached listings still describe it and
  // it can be put back unchanged.
  fs::rename(Host("drive_c"), Host("drive_c.away"));
  for (const Row& row : rows)
    EXPECT_EQ(row.call(), static_cast<unsigned>(ERROR_NOT_READY)) << row.what << ", folder gone";
  EXPECT_EQ(readOpen("C:\\ZUB25\\IDB\\MAIN.IDX"), 1u);
  // With the folder back under its old name the same rows run again: having been not ready must
  // leave nothing behind in the cache.
  fs::rename(Host("drive_c.away"), Host("drive_c"));
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.present) << row.what << ", folder back";
}

TEST_F(PathTest, ListingsAreReadOnceAndChangesOnTheHostAreSeen) {
  // Directories changed long ago: their listings can be trusted by their time.
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* dir : {"drive_c", "drive_c/Zub25", "drive_c/Zub25/Idb"}) fs::last_write_time(Host(dir), past);
  std::string host;
  ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\IDB\\MAIN.IDX", &host), 0u);
  // The count is taken after the first lookup, which had to read the folders. Five more lookups
  // must leave it as it is.
  uint64_t reads = w16::DirCacheReads();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\IDB\\MAIN.IDX", &host), 0u);
  EXPECT_EQ(w16::DirCacheReads(), reads);  // no directory is read again for a known path

  // The file does not exist yet, so the name comes back as it was asked for. Once the host has
  // made late.txt, the same question must give the host's spelling.
  ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\LATE.TXT", &host), 0u);
  EXPECT_EQ(fs::path(host).filename(), "LATE.TXT");
  Put("drive_c/Zub25/late.txt");
  ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\LATE.TXT", &host), 0u);
  EXPECT_EQ(fs::path(host).filename(), "late.txt");
  // Only the case changes, so a cache that compared names without case would see no difference and
  // go on giving late.txt.
  fs::rename(Host("drive_c/Zub25/late.txt"), Host("drive_c/Zub25/Late.Txt"));
  ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\LATE.TXT", &host), 0u);
  EXPECT_EQ(fs::path(host).filename(), "Late.Txt");

  // A listing first read by a lookup that missed: a file the host makes
  // before the next lookup is found by it.
  MakeDir("drive_c/Zub25/Fresh");
  // The old time makes the empty folder's listing one that may be kept, so the file made next has
  // to be noticed by the change of time.
  fs::last_write_time(Host("drive_c/Zub25/Fresh"), past);
  ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\FRESH\\NEW.TXT", &host), 0u);
  EXPECT_EQ(fs::path(host).filename(), "NEW.TXT");
  Put("drive_c/Zub25/Fresh/new.txt");
  ASSERT_EQ(w16::DosToHost("C:\\ZUB25\\FRESH\\NEW.TXT", &host), 0u);
  EXPECT_EQ(fs::path(host).filename(), "new.txt");
}

}  // namespace
}  // namespace filetest
