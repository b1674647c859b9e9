// diskfree_test.cpp - free-space records from the host disk (a fake statvfs
// through the host table) and from free=, which the drive also enforces; and
// the write-protected drive.
#include "dos/diskfree.h"

#include <sys/statvfs.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "base/hostio.h"
#include "files_fixture.h"

namespace filetest {
namespace {

struct FakeDisk {
  unsigned long frsize;
  uint64_t blocks, avail;
};
FakeDisk g_disk;

int FakeStatvfs(const char*, struct statvfs* st) {
  std::memset(st, 0, sizeof *st);
  st->f_frsize = st->f_bsize = g_disk.frsize;
  st->f_blocks = g_disk.blocks;
  st->f_bavail = st->f_bfree = g_disk.avail;
  return 0;
}

TEST_F(FilesTest, RecordsOfHostDisksSmallAndHuge) {
  Open("[drive A]\ncluster=4096\n");
  constexpr uint64_t MiB = 1024 * 1024;
  struct Case {
    FakeDisk disk;
    int drive;  // 1 = A (cluster=4096), 3 = C
    WORD total, avail, sectorsPerCluster;
  } cases[] = {
      {{4096, 10 * MiB / 4096, 5 * MiB / 4096}, 3, 5120, 2560, 4},        // 10 MiB: 2 KiB clusters
      {{4096, 100 * MiB / 4096, 0}, 3, 51200, 0, 4},                       // full
      {{4096, 1024 * MiB / 4096, 512 * MiB / 4096}, 3, 32768, 16384, 64},  // 1 GiB: 32 KiB
      {{512, 3ull << 30, 2ull << 30}, 3, 65535, 65535, 64},                // 1.5 TiB: the most that fits
      {{4096, 10 * MiB / 4096, 5 * MiB / 4096}, 1, 2560, 1280, 8},         // cluster= from machine.ini
  };
  w16::HostTable table = w16::DefaultHostTable();
  table.statvfs = FakeStatvfs;
  w16::SetHostTable(table);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    g_disk = cases[i].disk;
    struct diskfree_t record = {};
    ASSERT_EQ(_dos_getdiskfree(cases[i].drive, &record), 0u) << "row " << i;
    EXPECT_EQ(record.total_clusters, cases[i].total) << "row " << i;
    EXPECT_EQ(record.avail_clusters, cases[i].avail) << "row " << i;
    EXPECT_EQ(record.sectors_per_cluster, cases[i].sectorsPerCluster) << "row " << i;
    EXPECT_EQ(record.bytes_per_sector, 512) << "row " << i;
  }
  w16::ResetLayer();  // puts the real table back
}

TEST_F(FilesTest, DrivesThatCannotBeAsked) {
  Open("[drives]\nD=fixed,nowhere\n");
  struct diskfree_t record = {1, 2, 3, 4};
  EXPECT_EQ(_dos_getdiskfree(2, &record), static_cast<unsigned>(ERROR_INVALID_DRIVE));  // B:
  EXPECT_EQ(_dos_getdiskfree(4, &record), static_cast<unsigned>(ERROR_NOT_READY));      // D:
  EXPECT_EQ(_dos_getdiskfree(27, &record), static_cast<unsigned>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(record.total_clusters, 1);  // untouched on failure
  struct diskfree_t current, z;
  ASSERT_EQ(_dos_getdiskfree(0, &current), 0u);  // the current drive: the host's directory lies in Z:
  ASSERT_EQ(_dos_getdiskfree(26, &z), 0u);
  EXPECT_EQ(current.sectors_per_cluster, z.sectors_per_cluster);
  EXPECT_EQ(current.total_clusters, z.total_clusters);
}

class LimitedDriveTest : public FilesTest {
 protected:
  void SetUp() override {
    Open("[drive C]\nfree=64K\ncluster=2048\n");
    Put("drive_c/FILLER.BIN", std::string(8192, 'f'));  // 4 clusters
  }
  WORD Avail() {
    struct diskfree_t record;
    EXPECT_EQ(_dos_getdiskfree(3, &record), 0u);
    EXPECT_EQ(record.total_clusters, 32);
    return record.avail_clusters;
  }
};

TEST_F(LimitedDriveTest, AWriteBeyondTheFreeSpaceIsShortAndFreedSpaceIsSeen) {
  EXPECT_EQ(Avail(), 28);
  std::vector<char> data(60000, 'd');
  HFILE file = _lcreat("C:\\BIG.BIN", 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, data.data(), 60000), 28u * 2048);  // whole clusters, as a full disk
  EXPECT_EQ(Avail(), 0);
  EXPECT_EQ(_lwrite(file, data.data(), 100), 0u);
  fs::remove(Host("drive_c/FILLER.BIN"));  // freed on the host, behind the layer's back
  EXPECT_EQ(_lwrite(file, data.data(), 60000 - 28 * 2048), 60000u - 28 * 2048);
  EXPECT_EQ(Avail(), 2);
  // Cutting the file through the layer frees its clusters too.
  EXPECT_EQ(_llseek(file, 0, 0), 0);
  EXPECT_EQ(_lwrite(file, data.data(), 0), 0u);
  EXPECT_EQ(Avail(), 32);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(fs::file_size(Host("drive_c/BIG.BIN")), 0u);
}

TEST_F(LimitedDriveTest, QueriesReadOnlyWhatTheHostChanged) {
  Put("drive_c/A/B/DEEP.BIN", std::string(4096, 'd'));  // 2 clusters, two levels down
  // Directories changed long ago: their times can be trusted.
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* dir :
       {"drive_c", "drive_c/A", "drive_c/A/B", "drive_c/WINDOWS", "drive_c/WINDOWS/SYSTEM"})
    fs::last_write_time(Host(dir), past);
  uint64_t reads = w16::DriveSpaceReads();
  EXPECT_EQ(Avail(), 26);
  EXPECT_EQ(w16::DriveSpaceReads(), reads + 5);  // drive_c, A, A/B, WINDOWS, SYSTEM
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Avail(), 26);
  EXPECT_EQ(w16::DriveSpaceReads(), reads + 5);  // nothing read again on an unchanged drive
  // The layer's own writes are counted as they happen.
  HFILE file = _lopen("C:\\FILLER.BIN", WRITE);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_llseek(file, 0, 2), 8192);
  std::string more(4096, 'm');
  EXPECT_EQ(_lwrite(file, more.data(), 4096), 4096u);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(Avail(), 24);
  EXPECT_EQ(w16::DriveSpaceReads(), reads + 5);
  // Freed on the host, deep down, behind the layer's back: the next query
  // sees it, reading that directory alone.
  fs::remove(Host("drive_c/A/B/DEEP.BIN"));
  EXPECT_EQ(Avail(), 26);
  EXPECT_EQ(w16::DriveSpaceReads(), reads + 6);
  // A folder removed on the host takes its files with it.
  Put("drive_c/A/B/C/MORE.BIN", std::string(2048, 'm'));
  EXPECT_EQ(Avail(), 25);
  fs::remove_all(Host("drive_c/A/B"));
  EXPECT_EQ(Avail(), 26);
}

TEST_F(LimitedDriveTest, OverwritingInsideAFileNeedsNoNewClusters) {
  Put("drive_c/FILL2.BIN", std::string(28 * 2048, 'f'));
  EXPECT_EQ(Avail(), 0);
  HFILE file = _lopen("C:\\FILL2.BIN", READ_WRITE);
  ASSERT_NE(file, HFILE_ERROR);
  std::vector<char> data(4096, 'n');
  EXPECT_EQ(_llseek(file, 1000, 0), 1000);
  EXPECT_EQ(_lwrite(file, data.data(), 4096), 4096u);
  EXPECT_EQ(_llseek(file, 0, 2), 28 * 2048);
  EXPECT_EQ(_lwrite(file, data.data(), 1), 0u);
  _lclose(file);
  // Deleting through the layer gives the space back.
  EXPECT_EQ(_dos_unlink("C:\\FILLER.BIN"), 0u);
  EXPECT_EQ(Avail(), 4);
}

TEST_F(FilesTest, AWriteProtectedDriveRefusesEveryChange) {
  Open("[drives]\nR=cdrom,cd\n[drive R]\nreadonly=yes\n");
  Put("cd/README.TXT", "read me");
  MakeDir("cd/DIR");
  HFILE file = _lopen("R:\\README.TXT", READ);
  ASSERT_NE(file, HFILE_ERROR);
  char text[8] = {};
  EXPECT_EQ(_lread(file, text, 7), 7u);
  EXPECT_EQ(_lwrite(file, "x", 1), static_cast<UINT>(HFILE_ERROR));
  _lclose(file);
  EXPECT_EQ(_lopen("R:\\README.TXT", WRITE), HFILE_ERROR);
  EXPECT_EQ(_lopen("R:\\README.TXT", READ_WRITE), HFILE_ERROR);
  EXPECT_EQ(_lcreat("R:\\NEW.TXT", 0), HFILE_ERROR);
  EXPECT_EQ(_lcreat("R:\\README.TXT", 0), HFILE_ERROR);
  const unsigned protect = ERROR_WRITE_PROTECT;
  EXPECT_EQ(_dos_mkdir("R:\\NEWDIR"), protect);
  EXPECT_EQ(_dos_rmdir("R:\\DIR"), protect);
  EXPECT_EQ(_dos_unlink("R:\\README.TXT"), protect);
  EXPECT_EQ(_dos_rename("R:\\README.TXT", "R:\\OTHER.TXT"), protect);
  EXPECT_EQ(_dos_setfileattr("R:\\README.TXT", _A_RDONLY), protect);
  HFILE opened = HFILE_ERROR;
  EXPECT_EQ(_dos_open("R:\\README.TXT", DOS_O_RDWR, &opened), protect);
  unsigned attrib = 0;
  EXPECT_EQ(_dos_getfileattr("R:\\", &attrib), 0u);
  EXPECT_EQ(attrib, static_cast<unsigned>(_A_SUBDIR | _A_RDONLY));
  EXPECT_EQ(Read("cd/README.TXT"), "read me");
  EXPECT_FALSE(Exists("cd/NEW.TXT"));
  EXPECT_TRUE(Exists("cd/DIR"));
  EXPECT_EQ(GetDriveType('R' - 'A'), static_cast<UINT>(DRIVE_REMOTE));
}

}  // namespace
}  // namespace filetest
