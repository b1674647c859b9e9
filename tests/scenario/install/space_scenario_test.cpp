// space_scenario_test.cpp - SpaceCheck as the update flow asks it, on a
// machine whose D: has 2048-byte clusters, for packages built with mkpkg:
// the lines it logs, the total it gives, the drives it cannot judge.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "install/space.h"
#include "install_fixture.h"
#include "log/log.h"
#include "w16/layer.h"

namespace installtest {
namespace {

class Space : public InstallScenario {
 protected:
  Space()
      : InstallScenario(
            MachineSpec{{},
                        "[drives]\nD=fixed\nE=fixed\n[drive D]\nfree=16384\ncluster=2048\n"
                        "[drive E]\nfree=1M\nreadonly=yes\n"}) {}

  // SpaceCheck of D:\ZUB25; its result, the total, and the lines it logged.
  BOOL Check(DWORD* total, std::string* lines, int drive = 3) {
    BOOL fits = SpaceCheck(drive, "D:\\ZUB25", total);
    *lines = Log();
    return fits;
  }
  std::string DriveLine() {
    struct diskfree_t space;
    EXPECT_EQ(_dos_getdiskfree(4, &space), 0u);
    return "Drive D: cluster size = 2048, free space = " +
           std::to_string(static_cast<unsigned>(space.avail_clusters) * 2048u) + "\r\n";
  }
};

struct SpaceRow {
  std::vector<PackageFile> entries;
  std::vector<PackageFile> existing;  // files already in D:\ZUB25
  DWORD needed, savings, total;
  bool fits;
};

void PrintTo(const SpaceRow& row, std::ostream* out) {
  *out << row.entries.size() << " entries, " << row.existing.size() << " existing, total "
       << row.total;
}

class SpaceRows : public Space, public ::testing::WithParamInterface<SpaceRow> {};

TEST_P(SpaceRows, LogsEachStepAndGivesTheTotal) {
  const SpaceRow& row = GetParam();
  Package("", row.entries, false);
  for (const PackageFile& file : row.existing) Write("D:\\ZUB25\\" + file.name, file.content);
  lstrcpy(DestDir, "D:\\ZUB25");
  std::string drive = DriveLine();
  DWORD total = 77;
  std::string log;
  EXPECT_EQ(Check(&total, &log), row.fits);
  EXPECT_EQ(total, row.total);
  std::string expected = drive + "Space needed = " + std::to_string(row.needed) +
                         ", extra from old = 0, existing savings = " + std::to_string(row.savings) +
                         "\r\nTotal = " + std::to_string(row.total) + "\r\n" +
                         (row.fits ? "It'll fit" : "Won't fit") + "\r\n";
  EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpaceRows,
                         ::testing::Values(
                             // An entry of exactly one cluster counts two.
                             SpaceRow{{{"A.DAT", std::string(2048, 'a')}}, {}, 4096, 0, 4096, true},
                             // A merge database of one byte: one cluster, counted twice.
                             SpaceRow{{{"IDB\\MERGE.DB", "m"}}, {}, 4096, 0, 4096, true},
                             // 4096 + 4096 + 8192 is the drive's 16384 free bytes: no room.
                             SpaceRow{{{"A.DAT", std::string(2048, 'a')},
                                       {"IDB\\MERGE.DB", "m"},
                                       {"B.DAT", std::string(8191, 'b')}},
                                      {},
                                      16384,
                                      0,
                                      16384,
                                      false},
                             // A larger old copy saves the new size; a smaller one its own size;
                             // the client's database never saves.
                             SpaceRow{{{"A.DAT", std::string(100, 'a')},
                                       {"B.DAT", std::string(5000, 'b')},
                                       {"IDB\\MAIN.IDX", std::string(100, 'i')}},
                                      {{"A.DAT", std::string(3000, 'o')},
                                       {"B.DAT", std::string(10, 'o')},
                                       {"IDB\\MAIN.IDX", std::string(100, 'o')}},
                                      2048 + 6144 + 2048,
                                      2048 + 2048,
                                      6144,
                                      true}));

TEST_F(Space, DrivesThatCannotBeJudged) {
  Package("", {{"A.DAT", "a"}}, false);
  struct Row {
    int drive;
    const char* plan;  // faults of the layer during the check
    const char* line;
  } rows[] = {
      {7, "", "H:\\ not writable"},           // no such drive
      {4, "", "E:\\ not writable"},           // a read-only root
      {3, "meta:2", "No stats for drive D"},  // the root answers, its record does not
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(w16::SetFaultPlan(row.plan, nullptr));
    DWORD total = 77;
    std::string log;
    EXPECT_EQ(Check(&total, &log, row.drive), 0) << row.line;
    w16::SetFaultPlan("", nullptr);
    EXPECT_EQ(total, 0u) << row.line;
    EXPECT_EQ(log, std::string(row.line) + "\r\n");
    LogReset();
  }
  EXPECT_EQ(SpaceCheck(7, "H:\\ZUB25", nullptr), 0);  // no out value at all
}

}  // namespace
}  // namespace installtest
