// module_test.cpp - the program's own module, modules the machine counts as
// loaded, and procedure instances.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

// This test program's file name, in upper case, with and without extension.
std::string OwnName(bool withExtension) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::string name = withExtension ? self.filename().string() : self.stem().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

TEST(Modules, TheProgramAnswersToItsModuleAndFileName) {
  zubtest::TempMachine machine;
  HINSTANCE self = w16::ProgramInstance();
  ASSERT_NE(self, nullptr);
  EXPECT_GE(reinterpret_cast<uintptr_t>(self), 32u);
  std::string module = OwnName(false);
  EXPECT_EQ(GetModuleHandle(module.c_str()), self);
  EXPECT_EQ(GetModuleHandle((module + ".exe").c_str()), self);
  EXPECT_EQ(GetModuleHandle(("C:\\ELSEWHERE\\" + module).c_str()), self);
  EXPECT_EQ(GetModuleHandle(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandle(""), nullptr);
  EXPECT_EQ(GetModuleHandle("VORA.EXE"), nullptr);

  // The program's file by its DOS name: the host's root is drive Z.
  char name[144];
  int length = GetModuleFileName(self, name, sizeof name);
  ASSERT_GT(length, 0);
  EXPECT_EQ(length, lstrlen(name));
  std::string text = name;
  EXPECT_EQ(text.substr(0, 3), "Z:\\");
  std::string file = "\\" + OwnName(true);
  ASSERT_GT(text.size(), file.size());
  EXPECT_EQ(text.substr(text.size() - file.size()), file);
  // Cut to the buffer: size - 1 characters and the zero.
  char small[8];
  EXPECT_EQ(GetModuleFileName(self, small, sizeof small), 7);
  EXPECT_EQ(std::string(small), text.substr(0, 7));
  EXPECT_EQ(GetModuleFileName(self, small, 0), 0);
  EXPECT_EQ(GetModuleFileName(reinterpret_cast<HINSTANCE>(0x1234), name, sizeof name), 0);
}

TEST(Modules, TheMachinesLoadedModulesAreSeen) {
  zubtest::MachineOptions options;
  options.extraIni = "[modules]\nloaded=VORA.EXE,CTL3D.DLL\n";
  zubtest::TempMachine machine(options);
  HMODULE vora = GetModuleHandle("VORA.EXE");
  EXPECT_NE(vora, nullptr);
  EXPECT_EQ(GetModuleHandle("vora"), vora);  // the same module keeps its handle
  EXPECT_NE(GetModuleHandle("CTL3D.DLL"), nullptr);
  EXPECT_NE(GetModuleHandle("CTL3D.DLL"), vora);
  EXPECT_EQ(GetModuleHandle("ZUBANET.EXE"), nullptr);
}

TEST(Modules, ProcInstancesAreTheProceduresAndCanFailForMemory) {
  auto proc = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&lstrlen));
  EXPECT_EQ(MakeProcInstance(proc, w16::ProgramInstance()), proc);
  FreeProcInstance(proc);
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("alloc:1", &error)) << error;
  EXPECT_EQ(MakeProcInstance(proc, w16::ProgramInstance()), nullptr);
  EXPECT_EQ(MakeProcInstance(proc, w16::ProgramInstance()), proc);
  w16::ResetLayer();
}

}  // namespace
