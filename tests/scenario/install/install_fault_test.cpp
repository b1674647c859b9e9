// install_fault_test.cpp - InstallFiles with one failing platform call at a
// time (opening, reading, writing, closing, file services, loading the
// library, making a window): call 1, 2, 3 ... of each kind until a pass runs
// without the fault firing. Every pass must end in success or a fatal error,
// and no file may be left partly written: each installed file is absent (the
// loop deletes it before extracting), as it was, or whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "install/fileutil.h"
#include "install/install.h"
#include "install_fixture.h"
#include "package/package.h"
#include "w16/layer.h"

namespace installtest {
namespace {

const uint32_t kOld = DosStamp(1994, 1, 2, 3, 4, 6);
const uint32_t kNew = DosStamp(1996, 3, 14, 10, 20, 30);

struct Target {
  const char* path;  // where the entry ends up
  const char* old;   // what stands there before each pass (null: nothing)
  bool system;       // a system library, which may be retained
};

class InstallFaults : public InstallScenario {
 protected:
  // Puts a file in place through the layer, so that its caches see it.
  void Put(const std::string& dos, const std::string& content, uint32_t stamp) {
    std::string directory = dos.substr(0, dos.rfind('\\'));
    CreateDirPath(directory.c_str());
    HFILE file = _lcreat(dos.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR) << dos;
    ASSERT_EQ(_lwrite(file, content.data(), (UINT)content.size()), content.size());
    ASSERT_NE(_lclose(file), HFILE_ERROR);
    ASSERT_EQ(FileSetStamp(dos.c_str(), stamp), 1);
  }
};

TEST_F(InstallFaults, EveryPassEndsCleanlyAndLeavesNoPartialFile) {
  const std::string vora = Content(40000, 1), tool = Content(3000, 2), library = Content(20000, 3);
  Package(
      "",
      {{"VORA.EXE", vora, kNew}, {"TOOL\\X.DAT", tool, kNew}, {"system\\ole2.dll", library, kNew}});
  const Target targets[] = {{"C:\\ZUB25\\VORA.EXE", "the old client", false},
                            {"C:\\ZUB25\\TOOL\\X.DAT", nullptr, false},
                            {"C:\\WINDOWS\\SYSTEM\\OLE2.DLL", "the old library", true}};
  const std::string whole[] = {vora, tool, library};
  // Every kind but alloc, whose Cancel ends the program at once.
  const struct {
    const char* name;
    w16::Fault fault;
  } kinds[] = {{"open", w16::Fault::Open},   {"read", w16::Fault::Read},
               {"write", w16::Fault::Write}, {"seek", w16::Fault::Seek},
               {"close", w16::Fault::Close}, {"meta", w16::Fault::Meta},
               {"load", w16::Fault::Load},   {"window", w16::Fault::Window}};
  for (const auto& kind : kinds) {
    bool fired = true;
    for (int at = 1; fired; ++at) {
      const std::string plan = std::string(kind.name) + ":" + std::to_string(at);
      SCOPED_TRACE("fault " + plan);
      for (const Target& target : targets) {
        FileDelete(target.path);
        if (target.old) Put(target.path, target.old, kOld);
      }
      FatalError = 0;
      InstallReset();
      ASSERT_TRUE(ReadPackage());
      ASSERT_TRUE(w16::SetFaultPlan(plan, nullptr));
      BOOL installed = Install();
      fired = w16::FaultCalls(kind.fault) >= static_cast<uint64_t>(at);
      w16::SetFaultPlan("", nullptr);
      if (installed) {
        EXPECT_EQ(FatalError, 0);
      } else {
        EXPECT_NE(FatalError, 0);
      }
      for (size_t t = 0; t < sizeof targets / sizeof targets[0]; ++t) {
        const bool there = Exists(targets[t].path);
        const std::string now = there ? Read(targets[t].path) : "";
        const bool isWhole = there && now == whole[t];
        const bool isOld = there && targets[t].old && now == targets[t].old;
        EXPECT_TRUE(!there || isWhole || isOld)
            << targets[t].path << " holds " << now.size() << " bytes, neither old nor new";
        // A system library whose stamp a failed query reads as 0 is retained.
        if (installed) {
          EXPECT_TRUE(isWhole || (targets[t].system && isOld)) << targets[t].path;
        }
      }
      boxes.clear();
    }
  }
}

}  // namespace
}  // namespace installtest
