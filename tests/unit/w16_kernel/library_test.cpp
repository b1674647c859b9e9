// library_test.cpp - LoadLibrary, GetProcAddress and FreeLibrary on a
// temporary machine: the platform's error numbers, a real library that
// calls back into the layer, reference counts, and a rewritten file loaded
// afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace fs = std::filesystem;

namespace {

// Loads built test libraries through DOS paths and calls into them. Install puts a library on the
// fixture's machine, LoadLibrary turns its DOS name into a value, and Number makes that value
// comparable: below 32 it is an error, from 32 up a handle. GetProcAddress then finds an export by
// handle and As gives it a callable type. Such a pointer is good only while its library stays
// loaded.
uintptr_t Number(HINSTANCE h) { return reinterpret_cast<uintptr_t>(h); }

// An export as the function it is.
template <typename Function>
Function As(FARPROC proc) {
  // Function has to match the export's real signature, as nothing checks it here and a call
  // through a wrong type is undefined.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(proc));
}

class Libraries : public ::testing::Test {
 protected:
  zubtest::TempMachine machine;

  // copy_file creates no folders, so they are made first. Overwriting lets a test put another
  // library under a name already in use.
  void Install(const char* built, const std::string& dosPath) {
    std::string host = machine.hostC(dosPath);
    fs::create_directories(fs::path(host).parent_path());
    fs::copy_file(built, host, fs::copy_options::overwrite_existing);
  }
};

TEST_F(Libraries, ErrorNumbersBelow32) {
  machine.writeFile(machine.hostC("ZUB25\\NOTES.DLL"), "This is not a library.\r\n");
  machine.writeFile(machine.hostC("ZUB25\\EMPTY.DLL"), "");
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The file begins as an ELF object does but stops after 7 bytes, so a check of the first
  // four alone would accept it.
  machine.writeFile(machine.hostC("ZUB25\\ELFISH.DLL"), std::string("\x7f" "ELF\x02\x01\x01", 7));
  fs::create_directories(machine.hostC("ZUB25\\FOLDER.DLL"));
  // A missing file in an existing folder gives 2, a missing folder or drive 3, and a file that is
  // no library 11. A folder with a library's name counts as a missing file.
  struct Row {
    const char* name;
    uintptr_t expected;
  } rows[] = {
      {"C:\\ZUB25\\MISSING.DLL", 2},
      {"C:\\NOWHERE\\UNZIP.DLL", 3},
      {"Q:\\UNZIP.DLL", 3},
      {"C:\\ZUB25\\NOTES.DLL", 11},
      {"C:\\ZUB25\\EMPTY.DLL", 11},
      {"C:\\ZUB25\\ELFISH.DLL", 11},
      {"C:\\ZUB25\\FOLDER.DLL", 2},
      {"NOSUCHLIB", 2},  // a bare name searched along the path
      {"", 2},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    EXPECT_EQ(Number(LoadLibrary(rows[i].name)), rows[i].expected) << "row " << i << " " << rows[i].name;
}

TEST_F(Libraries, ALoadedLibraryCallsTheLayer) {
  Install(TESTLIB1, "ZUB25\\UNZIP.DLL");
  // The file was installed in upper case, so this also shows that case does not matter.
  // GetModuleFileName below still reports the name in upper case.
  HINSTANCE lib = LoadLibrary("c:\\zub25\\unzip.dll");
  ASSERT_GE(Number(lib), 32u);
  auto length = As<int (*)(LPCSTR)>(GetProcAddress(lib, "TestLength"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("C:\\ZUB25"), 8);
  EXPECT_EQ(GetProcAddress(lib, "_UnZIP"), nullptr);  // no such export
  EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(1)), nullptr);  // ordinals are not numbered
  // 2 is an error number from LoadLibrary, so a caller that passes a failed result on gets null.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HINSTANCE>(2), "TestLength"), nullptr);

  char name[144];
  EXPECT_EQ(GetModuleFileName(lib, name, sizeof name), 18);
  EXPECT_STREQ(name, "C:\\ZUB25\\UNZIP.DLL");
  EXPECT_EQ(GetModuleHandle("UNZIP.DLL"), lib);
  EXPECT_EQ(GetModuleHandle("unzip"), lib);
  EXPECT_EQ(GetModuleHandle("C:\\OTHER\\Unzip.Dll"), lib);  // known by its file name
  FreeLibrary(lib);
  EXPECT_EQ(GetModuleHandle("UNZIP.DLL"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "TestLength"), nullptr);
}

TEST_F(Libraries, ABareNameIsFoundAlongTheSearchPathWithDllAdded) {
  Install(TESTLIB1, "WINDOWS\\SYSTEM\\CTL3D.DLL");
  HINSTANCE lib = LoadLibrary("ctl3d");
  ASSERT_GE(Number(lib), 32u);
  char name[144];
  GetModuleFileName(lib, name, sizeof name);
  EXPECT_STREQ(name, "C:\\WINDOWS\\SYSTEM\\CTL3D.DLL");
  FreeLibrary(lib);
}

TEST_F(Libraries, UsesAreCountedAndARewrittenFileLoadsAfresh) {
  Install(TESTLIB1, "ZUB25\\UNZIP.DLL");
  HINSTANCE first = LoadLibrary("C:\\ZUB25\\UNZIP.DLL");
  // Loading the same file again adds a use and returns the same handle, so two calls of
  // FreeLibrary are needed before the module is gone.
  HINSTANCE second = LoadLibrary("C:\\ZUB25\\UNZIP.DLL");
  ASSERT_GE(Number(first), 32u);
  EXPECT_EQ(second, first);
  auto variant = As<int (*)()>(GetProcAddress(first, "TestVariant"));
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant(), 1);
  FreeLibrary(first);
  EXPECT_EQ(GetModuleHandle("UNZIP"), first);  // one use is left
  FreeLibrary(second);
  EXPECT_EQ(GetModuleHandle("UNZIP"), nullptr);
  FreeLibrary(second);  // no library any more: nothing happens

  // The path is the same but the library behind it is now another, so a copy kept from the earlier
  // load would still answer 1. The old variant pointer is dead and must be fetched again before
  // use.
  Install(TESTLIB2, "ZUB25\\UNZIP.DLL");
  HINSTANCE again = LoadLibrary("C:\\ZUB25\\UNZIP.DLL");
  ASSERT_GE(Number(again), 32u);
  variant = As<int (*)()>(GetProcAddress(again, "TestVariant"));
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant(), 2);
  FreeLibrary(again);
}

// Two different libraries loaded at once are two objects, each with its own
// exports, however the host numbers the files they were loaded from.
TEST_F(Libraries, TwoLibrariesLoadedAtOnceStayApart) {
  Install(TESTLIB1, "ONE\\FIRST.DLL");
  Install(TESTLIB2, "TWO\\SECOND.DLL");
  HINSTANCE first = LoadLibrary("C:\\ONE\\FIRST.DLL");
  HINSTANCE second = LoadLibrary("C:\\TWO\\SECOND.DLL");
  ASSERT_GE(Number(first), 32u);
  ASSERT_GE(Number(second), 32u);
  EXPECT_NE(first, second);
  // Both libraries export the same name, so the results 1 and 2 show that each lookup stays within
  // the handle it was given.
  auto firstVariant = As<int (*)()>(GetProcAddress(first, "TestVariant"));
  auto secondVariant = As<int (*)()>(GetProcAddress(second, "TestVariant"));
  ASSERT_NE(firstVariant, nullptr);
  ASSERT_NE(secondVariant, nullptr);
  EXPECT_EQ(firstVariant(), 1);
  EXPECT_EQ(secondVariant(), 2);
  FreeLibrary(second);
  FreeLibrary(first);
}

TEST_F(Libraries, ALoadFaultGivesFileNotFound) {
  Install(TESTLIB1, "ZUB25\\UNZIP.DLL");
  std::string error;
  // The file is there, so the 2 comes from the plan alone. It covers just the first load, and the
  // second one succeeds.
  ASSERT_TRUE(w16::SetFaultPlan("load:1", &error)) << error;
  EXPECT_EQ(Number(LoadLibrary("C:\\ZUB25\\UNZIP.DLL")), 2u);
  HINSTANCE lib = LoadLibrary("C:\\ZUB25\\UNZIP.DLL");
  EXPECT_GE(Number(lib), 32u);
  FreeLibrary(lib);
}

TEST_F(Libraries, ResetUnloadsEverything) {
  Install(TESTLIB1, "ZUB25\\UNZIP.DLL");
  HINSTANCE lib = LoadLibrary("C:\\ZUB25\\UNZIP.DLL");
  ASSERT_GE(Number(lib), 32u);
  // The reset drops the library although its use was never given back, and the old handle no
  // longer finds exports.
  w16::ResetLayer();
  EXPECT_EQ(GetModuleHandle("UNZIP.DLL"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "TestVariant"), nullptr);
}

}  // namespace
