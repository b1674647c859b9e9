// update_fixture.h - whole runs of setup on a temporary machine under the
// scripted user: the client installations on the drives, the update package
// built with mkpkg, the run with its time limit, and what the run left: the
// log's lines, the transcript, the databases and WIN.INI.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "idb_builder.h"
#include "temp_machine.h"

namespace updatetest {

// The version record of a client at build BYTE1.BYTE2 (bytes 0 and 3 kept).
std::string Version(int byte1, int byte2);
// The records every test client holds besides its version record.
extern const std::vector<idbtest::Rec> kClientRecords;
// The records of the package's MERGE.DB.
extern const std::vector<idbtest::Rec> kMergeRecords;
// The package's system library system\OLE2.DLL, and an older installed copy.
extern const char kNewLibrary[];
extern const char kOldLibrary[];

struct RunResult {
  int status = -1;                      // exit status; -1 when it had to be killed
  std::vector<std::string> transcript;  // the transcript's lines
  std::string stderrText;
};

class UpdateTest : public ::testing::Test {
 public:
  explicit UpdateTest(const std::string& extraIni = "");

  // A client in DIR (a DOS path such as "C:\\ZUB25"): VORA.EXE unless told
  // otherwise, and IDB\MAIN.IDX with VERSION and kClientRecords, its file
  // dated DAY days after the 1st of January 1996.
  void Client(const std::string& dir, const std::string& version, int day, bool program = true);
  void AppPath(const std::string& value);
  // An older OLE2.DLL in C:\WINDOWS\SYSTEM.
  void OldLibrary();
  std::string AppPath() const;
  // The host path of DOS path PATH on any drive of the machine.
  std::string Host(const std::string& path) const;

  // Runs the update program with SCRIPT (lines of the scripted user).
  RunResult Run(const std::string& script);
  // The lines of a log file (DOS path), without their CR LF; empty when none.
  std::vector<std::string> LogLines(const std::string& path) const;
  // Every update.log on the machine's drives, as DOS paths.
  std::vector<std::string> LogFiles() const;
  // The live records of a database (DOS path).
  idbtest::Records Records(const std::string& path) const;
  // Every file of drive folders with its content, to compare a machine.
  std::string Snapshot() const;

  zubtest::TempMachine machine;
  std::string setupPath;  // the setup program with the test package
};

// LINES has every line of WANT, in WANT's order, each exactly; for a line
// of WANT that ends in "*", a line that begins with the rest.
::testing::AssertionResult HasInOrder(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& want);

// The records a client holds after a successful update: kClientRecords and
// kMergeRecords, the version record stamped 90.3 and the two text records.
idbtest::Records UpdatedRecords(const std::string& clientVersion);

}  // namespace updatetest
