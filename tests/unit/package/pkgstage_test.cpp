// pkgstage_test.cpp - copying archives out of the package in 32768-byte
// chunks, the disk-full prompt, delivering unzip.dll as the first entry,
// binding the decompressor, and DestPath.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>

#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "package_builder.h"
#include "temp_machine.h"
#include "w16/layer.h"

using pkgtest::BuildPackage;
using pkgtest::PackageSpec;

namespace {

namespace fs = std::filesystem;

// The bytes must differ from chunk to chunk, or a lost or repeated chunk could pass unseen. Since
// i * 131 alone repeats every 256 bytes, it would look the same in each 32768-byte chunk. The i /
// 251 term breaks that: with seed 0, byte 0 is 0 and byte 32768 is 130. The seed shifts the whole
// pattern, so two archives of one size can be told apart.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return bytes;
}

// The package code keeps its state in globals (FatalError, DestDir, PackagePath, PackageTable), so
// the fixture resets them around each test. A test calls Open before Stage, since Stage takes its
// entry from the PackageTable that Open has read.
class Staging : public ::testing::Test {
 protected:
  // Tests that loop over rows also call this by hand, because GoogleTest runs it only once per
  // test. It therefore has to work when C:\DEST already exists, which create_directories accepts.
  void SetUp() override {
    MemReset();
    LogReset();
    PkgReset();
    FatalError = 0;
    lstrcpy(DestDir, "C:\\DEST");
    fs::create_directories(machine_.hostC("DEST"));
  }
  void TearDown() override {
    // The hook lives in the layer, not in the fixture, and one test's hook holds a reference to a
    // local variable. It must be gone before the next test can raise a box.
    w16::SetMessageBoxHook({});
    PkgClose();
  }

  // Reads a package with these entries through -X; the header must read.
  void Open(const std::vector<pkgtest::TableEntry>& entries) {
    PackageSpec spec;
    spec.entries = entries;
    machine_.writeFile(machine_.hostC("PKG.ZUB"), BuildPackage(spec));
    lstrcpy(PackagePath, "C:\\PKG.ZUB");
    // ASSERT macros return from the function they stand in, which is why Open is void and reports
    // failure through GoogleTest alone.
    ASSERT_EQ(PkgOpen(), 1);
    ASSERT_EQ(PkgReadHeader(), 1) << "fatal error " << FatalError;
  }

  // Stages entry INDEX into C:\DEST\decworkf; gives StageArchive's result.
  BOOL Stage(WORD index) {
    // _lcreat truncates what an earlier call left, so Staged sees the bytes of this call only. The
    // file is closed before the result goes back, so a test may read it at once.
    HFILE file = _lcreat("C:\\DEST\\decworkf", 0);
    EXPECT_NE(file, HFILE_ERROR);
    BOOL result = StageArchive(file, PackageTable->entry[index]);
    _lclose(file);
    return result;
  }

  std::string Staged() const { return machine_.readFile(machine_.hostC("DEST\\decworkf")); }

  zubtest::TempMachine machine_;
};

// A chunk is 32768 bytes; the last one carries what remains.
TEST_F(Staging, CopiesInChunksOf32768) {
  struct Row {
    size_t size;
    uint64_t writes;
  };
  // The sizes sit on both sides of each chunk border. An exact multiple needs no empty last write
  // (65536 gives 2) and an empty archive writes nothing. 100000 bytes are three full chunks, 98304
  // bytes, and one of 1696.
  const Row rows[] = {{0, 0}, {1, 1}, {32767, 1}, {32768, 1}, {32769, 2}, {65536, 2}, {100000, 4}};
  std::vector<pkgtest::TableEntry> entries;
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row)
    entries.push_back({"F" + std::to_string(row), 1, Pattern(rows[row].size, row)});
  Open(entries);
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    // The call counts start over here, so the writes checked below belong to this row alone: rows
    // 1 and 2 each expect 1, not a running total.
    ASSERT_TRUE(w16::SetFaultPlan("", nullptr));
    EXPECT_EQ(Stage(static_cast<WORD>(row)), 1) << "row " << row;
    EXPECT_EQ(w16::FaultCalls(w16::Fault::Write), rows[row].writes) << "row " << row;
    EXPECT_EQ(Staged(), entries[row].archive) << "row " << row;
  }
  EXPECT_EQ(FatalError, 0);
}

TEST_F(Staging, ArchivePastTheEndOfThePackageIsError8) {
  // The entry claims 40000 bytes while only the 5 of "short" follow, so the package ends in the
  // middle of the first chunk.
  Open({{"A.DAT", 10, "short", 40000}});
  EXPECT_EQ(Stage(0), 0);
  EXPECT_EQ(FatalError, 8);
}

TEST_F(Staging, FailedSeekIsError7) {
  Open({{"A.DAT", 10, "0123456789"}});
  HFILE file = _lcreat("C:\\DEST\\decworkf", 0);
  // The plan is set after the package is open and the target exists, so that the failing seek is
  // the one StageArchive makes.
  ASSERT_TRUE(w16::SetFaultPlan("seek:1", nullptr));
  EXPECT_EQ(StageArchive(file, PackageTable->entry[0]), 0);
  _lclose(file);
  EXPECT_EQ(FatalError, 7);
}

// A short write is a full disk: Retry writes the chunk again from its start,
// Cancel ends with error 9.
TEST_F(Staging, FullDiskAsksAndRetriesOrCancels) {
  // 70000 bytes make three chunks: 32768, 32768 and 4464. A fault on the second write has a good
  // chunk before it and another after it, so a retry from the wrong place would change the staged
  // file.
  const std::string archive = Pattern(70000, 3);
  Open({{"A.DAT", 1, archive}});
  int asked = 0;
  w16::SetMessageBoxHook([&](HWND, const char*, const char*, UINT style) {
    ++asked;
    EXPECT_EQ(style & MB_TYPEMASK, MB_RETRYCANCEL);
    return IDRETRY;
  });
  // Only write 2 fails. The retry is write 3 and succeeds, hence exactly one question.
  ASSERT_TRUE(w16::SetFaultPlan("write:2", nullptr));
  EXPECT_EQ(Stage(0), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Staged(), archive);

  w16::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDCANCEL; });
  ASSERT_TRUE(w16::SetFaultPlan("write:1", nullptr));
  EXPECT_EQ(Stage(0), 0);
  EXPECT_EQ(FatalError, 9);
}

TEST_F(Staging, DeliversALibraryNamedUnzipDllFirstAtTheTopLevel) {
  struct Row {
    std::vector<std::string> names;
    bool delivered;
  };
  // Case does not matter, but the name must be complete, must have no folder and must be entry 0.
  // Where nothing is delivered the call still returns 1, and FirstEntry stays 0; a delivery moves
  // it to 1.
  const Row rows[] = {
      {{"unzip.dll", "VORA.EXE"}, true},
      {{"UNZIP.DLL", "VORA.EXE"}, true},
      {{"UnZip.Dll"}, true},
      {{"SUB\\unzip.dll", "VORA.EXE"}, false},
      {{"VORA.EXE", "unzip.dll"}, false},
      {{"unzip.dl"}, false},
      {{}, false},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    SetUp();
    // Emptied for each row, or a library delivered by the row before would be counted again.
    fs::remove_all(machine_.hostC("DEST"));
    fs::create_directories(machine_.hostC("DEST"));
    // The entry's index is its seed, so delivering the second archive under the first one's name
    // would fail the comparison.
    std::vector<pkgtest::TableEntry> entries;
    for (const std::string& name : rows[row].names)
      entries.push_back({name, 40000, Pattern(40000, entries.size())});
    Open(entries);
    EXPECT_EQ(PkgDeliverDecompressor(), 1) << "row " << row;
    EXPECT_EQ(FirstEntry, rows[row].delivered ? 1 : 0) << "row " << row;
    size_t files = 0;
    for (const auto& item : fs::directory_iterator(machine_.hostC("DEST"))) {
      ++files;
      // The file keeps the spelling of the package, such as UnZip.Dll. The check also shows that
      // no staging file is left beside it.
      EXPECT_EQ(item.path().filename().string(), rows[row].names[0]) << "row " << row;
      EXPECT_EQ(machine_.readFile(item.path().string()), entries[0].archive) << "row " << row;
    }
    EXPECT_EQ(files, rows[row].delivered ? 1u : 0u) << "row " << row;
    PkgClose();
  }
}

TEST_F(Staging, DeliveryFailuresGive11And12) {
  Open({{"unzip.dll", 10, "0123456789"}});
  // The package is fine here; the folder to deliver into does not exist.
  lstrcpy(DestDir, "C:\\MISSING");
  EXPECT_EQ(PkgDeliverDecompressor(), 0);
  EXPECT_EQ(FatalError, 11);

  // Cleared by hand so that the 12 below can come only from the second delivery.
  FatalError = 0;
  lstrcpy(DestDir, "C:\\DEST");
  ASSERT_TRUE(w16::SetFaultPlan("close:1", nullptr));
  EXPECT_EQ(PkgDeliverDecompressor(), 0);
  EXPECT_EQ(FatalError, 12);
}

// A library that cannot be delivered whole leaves the installed one as it
// was; the partial copy is deleted, unless deleting fails too (then it is
// the staging file that the install truncates).
TEST_F(Staging, AFailedDeliveryKeepsTheInstalledLibrary) {
  // Each row breaks another step: the second of three chunk writes with the prompt cancelled (9),
  // the closing of the copy (12), and the file operations after it (11). In the last row the
  // delete fails as well, so decworkf remains.
  const struct {
    const char* faults;
    WORD fatal;
    std::vector<std::string> files;
  } rows[] = {{"write:2", 9, {"unzip.dll"}},
              {"close:1", 12, {"unzip.dll"}},
              {"meta:1+", 11, {"decworkf", "unzip.dll"}}};
  const std::string installed = Pattern(30000, 9);
  for (const auto& row : rows) {
    SetUp();
    fs::remove_all(machine_.hostC("DEST"));
    fs::create_directories(machine_.hostC("DEST"));
    machine_.writeFile(machine_.hostC("DEST\\unzip.dll"), installed);
    Open({{"unzip.dll", 70000, Pattern(70000, 4)}});
    w16::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDCANCEL; });
    ASSERT_TRUE(w16::SetFaultPlan(row.faults, nullptr));
    EXPECT_EQ(PkgDeliverDecompressor(), 0) << row.faults;
    EXPECT_EQ(FatalError, row.fatal) << row.faults;
    // The faults end here, so that PkgClose and the next row's package are not hit by them.
    ASSERT_TRUE(w16::SetFaultPlan("", nullptr));
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(machine_.hostC("DEST")))
      names.push_back(item.path().filename().string());
    // directory_iterator gives no fixed order, while the rows list their names sorted.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, row.files) << row.faults;
    EXPECT_EQ(machine_.readFile(machine_.hostC("DEST\\unzip.dll")), installed) << row.faults;
    PkgClose();
  }
}

TEST_F(Staging, BindsUnzipDllFromTheDestination) {
  Open({});
  // With no unzip.dll in C:\DEST the load itself fails: error 13 and no library handle.
  EXPECT_EQ(BindDecompressor(), 0);
  EXPECT_EQ(FatalError, 13);
  EXPECT_EQ(DecompLibrary, nullptr);

  FatalError = 0;
  // This file loads but does not serve as a decompressor, so the error is 14 and the handle is
  // kept. A caller has to unbind after this failure too.
  fs::copy_file(NOT_A_DECOMPRESSOR, machine_.hostC("DEST\\unzip.dll"));
  EXPECT_EQ(BindDecompressor(), 0);
  EXPECT_EQ(FatalError, 14);
  EXPECT_NE(DecompLibrary, nullptr);  // stays loaded until unbound
  UnbindDecompressor();
  EXPECT_EQ(DecompLibrary, nullptr);

  FatalError = 0;
  // The file from the step before is still there, hence overwrite_existing. It was unbound first,
  // so it is no longer loaded when it is replaced.
  fs::copy_file(std::string(ZUB_BIN_DIR) + "/unzip.dll", machine_.hostC("DEST\\unzip.dll"),
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(BindDecompressor(), 1);
  EXPECT_EQ(FatalError, 0);
  EXPECT_NE(UnZipEntry, nullptr);
  UnbindDecompressor();
  EXPECT_EQ(DecompLibrary, nullptr);
  EXPECT_EQ(UnZipEntry, nullptr);
}

TEST_F(Staging, DestPathJoinsWithOneBackslash) {
  struct Row {
    const char* destDir;
    std::string name;
    std::string expected;
    WORD fatal;
  };
  const Row rows[] = {
      {"C:\\ZUB25", "decworkf", "C:\\ZUB25\\decworkf", 0},
      {"C:\\ZUB25", "", "C:\\ZUB25", 0},
      {"C:\\", "X.DAT", "C:\\\\X.DAT", 0},
      {"C:\\ZUB25", "TOOL\\X.DAT", "C:\\ZUB25\\TOOL\\X.DAT", 0},
      {"C:\\ZUB25", std::string(143 - 9, 'n'), "C:\\ZUB25\\" + std::string(143 - 9, 'n'), 0},
      {"C:\\ZUB25", std::string(143 - 8, 'n'), "", 6},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    FatalError = 0;
    lstrcpy(DestDir, rows[row].destDir);
    // The old content shows that a refused path empties the buffer instead of leaving it as it
    // was.
    char out[PATH_SIZE] = "stale";
    EXPECT_EQ(DestPath(out, rows[row].name.c_str()), out) << "row " << row;
    EXPECT_EQ(std::string(out), rows[row].expected) << "row " << row;
    EXPECT_EQ(FatalError, rows[row].fatal) << "row " << row;
  }
  // An earlier fatal error is kept.
  FatalError = 9;
  // 9 + 200 characters are too long and would give error 6 if FatalError were still 0.
  char out[PATH_SIZE];
  DestPath(out, std::string(200, 'n').c_str());
  EXPECT_EQ(FatalError, 9);
}

}  // namespace
