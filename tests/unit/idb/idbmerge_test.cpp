// idbmerge_test.cpp - the merge of IDB\MERGE.DB into IDB\MAIN.IDX on small
// databases: what is copied and how, the order of the batches, the version
// stamp and the two texts, every fatal error with what it leaves behind,
// and records the writer refuses.
#include <filesystem>
#include <string>
#include <vector>

#include "app/fatal.h"
#include "idb/idbmerge.h"
#include "idb_fixture.h"
#include "package/package.h"

namespace {

namespace fs = std::filesystem;
using idbtest::Database;
using idbtest::Rec;
using idbtest::Records;

constexpr const char* kMergePath = "C:\\IDB\\MERGE.DB";
const std::string kVersion("\x07\x11\x02", 3);  // byte 0 kept by the stamp

class MergeTest : public idbtest::IdbTest {
 protected:
  void SetUp() override {
    IdbTest::SetUp();
    PkgReset();
    IdbMergeReset();
    lstrcpy(DestDir, "C:");
    lstrcpy(MergeDir, "C:");
    FatalError = 0;
  }
  void TearDown() override {
    IdbMergeReset();
    PkgReset();
    DestDir[0] = 0;
    MergeDir[0] = 0;
    FatalError = 0;
    IdbTest::TearDown();
  }
  std::string Log() const { return machine_.readFile(machine_.hostC("C:\\update.log")); }
  std::string AppPath() const {
    char value[PATH_SIZE];
    GetProfileString("VORA", "AppPath", "<none>", value, sizeof value);
    return value;
  }
  // The live record headers of the main database, by Gid.
  IdbRecordHeader Header(Gid gid) {
    EXPECT_EQ(Open(), IDB_OPEN_OK);
    IdbIndexEntry FAR* entry = IdbFindEntry(handle_, gid);
    EXPECT_NE(entry, nullptr) << gid;
    return entry ? entry->header : IdbRecordHeader{};
  }
};

// The whole merge on a small pair: zero-length records counted and not
// copied, a same-length record in place, another length appended over a
// superseded copy, the kinds by the Gid's top byte, the stamp, the texts,
// the merge database deleted and AppPath written.
TEST_F(MergeTest, CopiesStampsAndCleansUp) {
  const std::vector<Rec> main = {{GID_VERSION, kVersion}, {0x01000001, "same"}, {0x14000002, "short"}};
  Put(Database(main));
  Put(Database({{GID_VERSION, std::string("\x00\x50\x02", 3)},
                {0x01000001, "SAME"},
                {0x14000002, "much longer", 'p'},
                {0x01000003, "", 'b'},
                {0x22000004, "new", 'p'}}),
      kMergePath);
  NewDbVersion = 0x035A;
  lstrcpy(HeaderRecordText, "HDR");
  lstrcpy(MarkerText, "MARK");
  ASSERT_EQ(IdbMerge(), 1) << FatalError;
  EXPECT_EQ(FatalError, 0);
  // The merge database's own version record is copied too, then stamped.
  EXPECT_TRUE(idbtest::SameRecords(Reopened(), Records{{GID_VERSION, std::string("\x00\x5A\x03", 3)},
                                                       {0x01000001, "SAME"},
                                                       {0x14000002, "much longer"},
                                                       {0x22000004, "new"},
                                                       {GID_HEADER_TEXT, "HDR"},
                                                       {GID_MARKER_TEXT, "MARK"}}));
  std::string bytes = FileBytes();
  // In place: the record stands where it stood; appended: the old copy is dead.
  EXPECT_EQ(bytes.substr(idbtest::OffsetOf(main, 1) + IDB_RECORD_HEADER_SIZE, 4), "SAME");
  EXPECT_EQ(static_cast<uint8_t>(bytes[idbtest::OffsetOf(main, 2) + 9]) & IDB_FLAG_SUPERSEDED,
            IDB_FLAG_SUPERSEDED);
  EXPECT_EQ(Header(0x01000001).kind, IDB_KIND_P);
  EXPECT_EQ(Header(0x14000002).kind, IDB_KIND_BINARY);
  EXPECT_EQ(Header(0x22000004).kind, IDB_KIND_BINARY);
  EXPECT_EQ(Header(GID_HEADER_TEXT).kind, IDB_KIND_TEXT);
  EXPECT_EQ(Log(),
            "Old version: 80.2\r\n"
            "Wrote GID 335544326 (size 3)\r\n"
            "Wrote GID 16777217 (size 4)\r\n"
            "Wrote GID 335544322 (size 11)\r\n"
            "Wrote GID 570425348 (size 3)\r\n"
            "New version: 90.3\r\n");
  EXPECT_FALSE(fs::exists(Host(kMergePath)));
  EXPECT_EQ(AppPath(), "C:");
}

// Visited from the file's end: 32000 + 32000 is exactly the limit and waits;
// the 10 bytes after them pass it, and the three go out in file order.
TEST_F(MergeTest, ABatchIsWrittenOnlyWhenItPassesTheLimit) {
  Put(Database({{GID_VERSION, kVersion}}));
  Put(Database({{0x14000001, "first"},
                {0x14000002, std::string(10, 'b')},
                {0x14000003, std::string(32000, 'c')},
                {0x14000004, std::string(32000, 'd')}}),
      kMergePath);
  ASSERT_EQ(IdbMerge(), 1) << FatalError;
  EXPECT_EQ(Log(),
            "Old version: 0.0\r\n"
            "Wrote GID 335544322 (size 10)\r\n"
            "Wrote GID 335544323 (size 32000)\r\n"
            "Wrote GID 335544324 (size 32000)\r\n"
            "Wrote GID 335544321 (size 5)\r\n");
  EXPECT_EQ(Reopened().size(), 5u);
}

TEST_F(MergeTest, FatalErrorsLeaveTheMergeDatabaseAndWinIniAlone) {
  struct Case {
    bool mainExists;
    std::string version;  // the main database's version record; "-" for none
    WORD newVersion;
    const char* header;
    const char* marker;
    const char* faults;
    WORD fatal;
  } cases[] = {
      {false, kVersion, 0, "", "", "", FATAL_DB_OPEN},
      {true, "-", 0x035A, "", "", "", FATAL_DB_VERSION_READ},
      {true, kVersion, 0x035A, "", "", "write:1+", FATAL_DB_VERSION_WRITE},
      {true, kVersion, 0, "HDR", "", "write:1+", FATAL_DB_HEADER_TEXT},
      {true, kVersion, 0, "", "MARK", "write:1+", FATAL_DB_MARKER_TEXT},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    fs::remove(Host());
    if (cases[i].mainExists)
      Put(Database(cases[i].version == "-" ? std::vector<Rec>{{0x14000009, "x"}}
                                           : std::vector<Rec>{{GID_VERSION, cases[i].version}}));
    const std::string before = cases[i].mainExists ? FileBytes() : "";
    Put(Database({}), kMergePath);
    NewDbVersion = cases[i].newVersion;
    lstrcpy(HeaderRecordText, cases[i].header);
    lstrcpy(MarkerText, cases[i].marker);
    FatalError = 0;
    ASSERT_TRUE(w16::SetFaultPlan(cases[i].faults, nullptr));
    EXPECT_EQ(IdbMerge(), 0) << "row " << i;
    w16::SetFaultPlan("", nullptr);
    EXPECT_EQ(FatalError, cases[i].fatal) << "row " << i;
    EXPECT_TRUE(fs::exists(Host(kMergePath))) << "row " << i;
    EXPECT_EQ(AppPath(), "<none>") << "row " << i;
    if (cases[i].mainExists) {
      EXPECT_TRUE(idbtest::SameBytes(FileBytes(), before)) << "row " << i;
    }
  }
}

// A version record too short for the word is lengthened to hold it, its
// own bytes kept; the short copy is superseded, not lost from the file.
TEST_F(MergeTest, AShortVersionRecordIsLengthenedToTakeTheStamp) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", std::string("\x00\x5A\x03", 3)},
      {"\x09", std::string("\x09\x5A\x03", 3)},
      {"\x09\x01", std::string("\x09\x5A\x03", 3)},
      {std::string("\x09\x01\x02\x03", 4), std::string("\x09\x5A\x03\x03", 4)},
  };
  MergeDir[0] = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Put(Database({{GID_VERSION, cases[i].before}, {0x14000001, "kept"}}));
    NewDbVersion = 0x035A;
    EXPECT_EQ(IdbMerge(), 1) << "row " << i << ": " << FatalError;
    EXPECT_TRUE(idbtest::SameRecords(Reopened(), Records{{GID_VERSION, cases[i].after},
                                                         {0x14000001, "kept"}}))
        << "row " << i;
  }
  EXPECT_EQ(LogLines("New version: 90.3"), 4u);
}

// A main database whose last record is cut short takes no appended record:
// each such record is a failed write, logged, and the merge goes on; one of
// unchanged length is still rewritten in place; then the merge fails with
// error 26 before the stamp, keeping MERGE.DB for the next run, rather than
// report the update done without the record.
// A damaged stretch whose resync candidate has its data run exactly to the
// end of the file: an append there would make the next open take it, so the
// writer refuses appends while rewrites in place go ahead.
TEST_F(MergeTest, RecordsTheWriterRefusesFailTheMerge) {
  const std::string records = idbtest::RecordBytes({GID_VERSION, kVersion}, 50) +
                              idbtest::RecordBytes({0x14000001, "abcd"}, 75);
  const std::string candidate =
      idbtest::RecordBytes({0x999, std::string(10, '\0') + records}, 18).substr(0, 22);
  Put(idbtest::FileHeader() + std::string(8, '\0') + candidate + std::string(10, '\0') + records);
  Put(Database({{0x14000001, "ABCD"}, {0x14000003, "new"}}), kMergePath);
  NewDbVersion = 0x035A;
  lstrcpy(HeaderRecordText, "HDR");
  ASSERT_EQ(IdbMerge(), 0);
  EXPECT_EQ(FatalError, FATAL_DB_RECORDS);
  std::string log = Log();
  EXPECT_NE(log.find("Failed to write GID 335544323\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Wrote GID 335544321 (size 4)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Records not merged: 1\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("New version:"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(Host(kMergePath)));
  EXPECT_EQ(AppPath(), "<none>");
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  Records live = idbtest::LiveRecords(handle_);
  EXPECT_EQ(live[0x14000001], "ABCD");
  EXPECT_EQ(live[GID_VERSION], kVersion);
  EXPECT_EQ(live.count(0x14000003), 0u);
  EXPECT_EQ(live.count(0x14000044), 0u);
}

// A main database that a killed append left with a cut last record, or
// whose damaged stretch holds a candidate running past its end, still takes
// every record of the merge.
TEST_F(MergeTest, AMergeIntoADatabaseWithACutOrDamagedTailWritesEveryRecord) {
  const std::string whole =
      Database({{GID_VERSION, kVersion}, {0x14000001, "abcd"}, {0x14000002, "cut record"}});
  const std::string records = idbtest::RecordBytes({GID_VERSION, kVersion}, 140) +
                              idbtest::RecordBytes({0x14000001, "abcd"}, 165);
  const std::string pastTheEnd =
      idbtest::FileHeader() + std::string(8, '\0') +
      idbtest::RecordBytes({0x999, std::string(200, 'q')}, 18).substr(0, 22) +
      std::string(100, '\0') + records;
  struct Case {
    const char* what;
    std::string main;
  } cases[] = {
      {"a cut last record", whole.substr(0, whole.size() - 3)},
      {"a candidate running past the end", pastTheEnd},
  };
  for (const Case& c : cases) {
    Put(c.main);
    Put(Database({{0x14000001, "ABCD"}, {0x14000003, "new"}}), kMergePath);
    NewDbVersion = 0x035A;
    ASSERT_EQ(IdbMerge(), 1) << c.what << ": " << FatalError;
    EXPECT_EQ(Log().find("Failed to write"), std::string::npos) << c.what << ": " << Log();
    ASSERT_EQ(Open(), IDB_OPEN_OK) << c.what;
    Records live = idbtest::LiveRecords(handle_);
    EXPECT_EQ(live[0x14000001], "ABCD") << c.what;
    EXPECT_EQ(live[0x14000003], "new") << c.what;
    EXPECT_EQ(live.count(0x14000002), 0u) << c.what;
    IdbClose(handle_);
    handle_ = nullptr;
    fs::remove(Host("C:\\update.log"));
    LogReset();
    WriteProfileString("VORA", NULL, NULL);
  }
}

// Without MergeDir (the package carries no merge database) the main one is
// still stamped; a merge database the package carried that cannot be opened
// is a merge that did not happen: error 26, no stamp, WIN.INI untouched.
TEST_F(MergeTest, AMergeDatabaseThatCannotBeOpenedFailsTheMerge) {
  struct Case {
    bool mergeDir;  // MergeDir set (the package carried the entry), no file there
    BOOL result;
    WORD fatal;
    const char* log;
    const char* appPath;
  } cases[] = {
      {false, 1, 0, "New version: 90.3\r\n", "C:"},
      {true, 0, FATAL_DB_RECORDS, "Couldn't open old db\r\n", "<none>"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    fs::remove(Host("C:\\update.log"));
    LogReset();
    Put(Database({{GID_VERSION, kVersion}}));
    lstrcpy(MergeDir, cases[i].mergeDir ? "C:" : "");
    NewDbVersion = 0x035A;
    FatalError = 0;
    EXPECT_EQ(IdbMerge(), cases[i].result) << "row " << i;
    EXPECT_EQ(FatalError, cases[i].fatal) << "row " << i;
    EXPECT_EQ(Log(), cases[i].log) << "row " << i;
    EXPECT_EQ(AppPath(), cases[i].appPath) << "row " << i;
    WriteProfileString("VORA", NULL, NULL);
  }
}

}  // namespace
