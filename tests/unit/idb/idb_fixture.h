// idb_fixture.h - a temporary machine with the database at C:\IDB\MAIN.IDX,
// the program's modules reset, message boxes answered by the test, and the
// run log written through to C:\update.log so that its lines can be read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "idb/idb.h"
#include "idb_builder.h"
#include "log/log.h"
#include "mem/mem.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace idbtest {

constexpr const char* kMainPath = "C:\\IDB\\MAIN.IDX";

// Comparisons that name the first difference instead of printing kilobytes.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were expected, first difference at " << at;
}

inline std::string Shown(const std::string& data) {
  return data.size() <= 40 ? "\"" + data + "\"" : std::to_string(data.size()) + " bytes";
}

inline ::testing::AssertionResult SameRecords(const Records& got, const Records& want) {
  if (got == want) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (const auto& [gid, data] : want) {
    auto found = got.find(gid);
    if (found == got.end())
      failure << " Gid " << gid << " missing;";
    else if (found->second != data)
      failure << " Gid " << gid << " holds " << Shown(found->second) << " for " << Shown(data)
              << ";";
  }
  for (const auto& entry : got)
    if (want.count(entry.first) == 0) failure << " Gid " << entry.first << " unexpected;";
  return failure;
}

class IdbTest : public ::testing::Test {
 protected:
  explicit IdbTest(const std::string& extraIni = "")
      : machine_(zubtest::MachineOptions{extraIni}) {}

  void SetUp() override {
    MemReset();
    LogReset();
    IdbReset();
    CrashMode = 1;
    w16::SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
      boxes_.push_back(text);
      return onBox_ ? onBox_() : IDCANCEL;
    });
  }
  void TearDown() override {
    IdbClose(handle_);
    handle_ = nullptr;
    w16::SetMessageBoxHook({});
    w16::SetFaultPlan("", nullptr);
    LogReset();
    CrashMode = 0;
    MemReleaseAll();
  }

  std::string Host(const std::string& dos = kMainPath) const { return machine_.hostC(dos); }
  void Put(const std::string& bytes, const std::string& dos = kMainPath) {
    machine_.writeFile(Host(dos), bytes);
  }
  std::string FileBytes(const std::string& dos = kMainPath) const {
    return machine_.readFile(Host(dos));
  }
  // Opens (after closing the handle held); gives IdbOpen's result.
  WORD Open(const std::string& dos = kMainPath) {
    IdbClose(handle_);
    handle_ = nullptr;
    return IdbOpen(dos.c_str(), &handle_);
  }
  // Closes and opens again; the live records as the next run would see them.
  Records Reopened() {
    EXPECT_EQ(Open(), IDB_OPEN_OK);
    return LiveRecords(handle_);
  }
  // How many lines of the run log hold TEXT.
  size_t LogLines(const std::string& text) const {
    std::string log = machine_.readFile(machine_.hostC("C:\\update.log"));
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) count++;
    return count;
  }

  zubtest::TempMachine machine_;
  IdbHandle handle_ = nullptr;
  std::vector<std::string> boxes_;
  std::function<int()> onBox_;
};

}  // namespace idbtest
