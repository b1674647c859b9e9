// space_test.cpp - the space estimate's sums where packages that a package
// tool would build cannot reach: sizes near 4 GiB whose 32-bit sum wraps
// below the savings (the total then keeps its value), and the entry that a
// delivered decompressor takes out of the count.
#include "install/space.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "package_builder.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace {

namespace fs = std::filesystem;

class SpaceSums : public ::testing::Test {
 protected:
  // D: has 2048-byte clusters and plenty of room.
  SpaceSums()
      : machine_(zubtest::MachineOptions{"[drives]\nD=fixed\n[drive D]\nfree=1M\ncluster=2048\n"}) {
    fs::create_directories(machine_.folder() + "/drive_d/ZUB25");
    std::string error;
    if (!w16::OpenMachine(machine_.folder(), &error)) ADD_FAILURE() << error;
    w16::ResetLayer();
    MemReset();
    LogReset();
    PkgReset();
    FatalError = 0;
  }
  ~SpaceSums() override { PkgClose(); }

  void Read(const std::vector<pkgtest::TableEntry>& entries) {
    pkgtest::PackageSpec spec;
    spec.entries = entries;
    machine_.writeFile(machine_.hostC("PKG.ZUB"), pkgtest::BuildPackage(spec));
    lstrcpy(PackagePath, "C:\\PKG.ZUB");
    ASSERT_TRUE(PkgOpen() && PkgReadHeader()) << "fatal error " << FatalError;
  }

  zubtest::TempMachine machine_;
};

TEST_F(SpaceSums, AWrappedSumBelowTheSavingsIsNotReduced) {
  // 0xFFFFF000 rounds to 0xFFFFF800; with B.DAT's 10240 the sum wraps to
  // 8192, below the 10240 that the existing B.DAT saves.
  Read({{"A.DAT", 0xFFFFF000u, "a"}, {"B.DAT", 10000, "b"}});
  machine_.writeFile(machine_.folder() + "/drive_d/ZUB25/B.DAT", std::string(10000, 'o'));
  EXPECT_EQ(SpaceNeeded(2048), 8192u);
  EXPECT_EQ(SpaceSavings(2048, "D:\\ZUB25"), 10240u);
  DWORD total = 0;
  EXPECT_EQ(SpaceCheck(3, "D:\\ZUB25", &total), 1);
  EXPECT_EQ(total, 8192u);
}

TEST_F(SpaceSums, TheDeliveredDecompressorIsNoLongerCounted) {
  Read({{"unzip.dll", 3000, "u"}, {"A.DAT", 100, "a"}});
  EXPECT_EQ(SpaceNeeded(2048), 4096u + 2048u);
  FirstEntry = 1;
  EXPECT_EQ(SpaceNeeded(2048), 2048u);
}

}  // namespace
