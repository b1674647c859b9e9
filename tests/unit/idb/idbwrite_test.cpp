// idbwrite_test.cpp - the writer: appends, in-place rewrites, superseding,
// text records, the walk, the disk-space question, and that a write which
// fails or is cancelled at any point leaves the file as it was before it.
#include <filesystem>

#include "fault_sweep.h"
#include "idb_fixture.h"

namespace fs = std::filesystem;

namespace idbtest {
namespace {

const std::vector<Rec> kBase = {
    {0x14000006, std::string("\x01\x02\x05\x00", 4)},
    {0x01000010, "first text", 't'},
    {0x01000011, std::string(300, 'x'), 'p'},
};

Records BaseRecords() {
  Records records;
  for (const Rec& rec : kBase) records[rec.gid] = rec.data;
  return records;
}

BOOL Write(IdbHandle handle, Gid gid, const std::string& data, WORD kind = IDB_KIND_BINARY) {
  return IdbWriteRecord(handle, gid, data.data(), static_cast<WORD>(data.size()), kind);
}

TEST_F(IdbTest, ANewGidIsAppended) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  const std::string before = FileBytes();
  EXPECT_EQ(Write(handle_, 0x01000020, "hello", IDB_KIND_P), 1);
  EXPECT_EQ(IdbRecordCount(handle_), 4u);
  EXPECT_TRUE(
      SameBytes(FileBytes(), before + RecordBytes({0x01000020, "hello", 'p'}, before.size())));
  EXPECT_EQ(WalkOrder(handle_).front(), 0x01000020u);  // new Gids come first
  Records expected = BaseRecords();
  expected[0x01000020] = "hello";
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), expected));
  EXPECT_TRUE(SameRecords(Reopened(), expected));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(IdbTest, TheSameLengthIsRewrittenInPlace) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  std::string expectedBytes = FileBytes();
  uint32_t at = OffsetOf(kBase, 1);
  expectedBytes.replace(at, 32, RecordBytes({0x01000010, "FIRST TEXT", 'b'}, at));
  EXPECT_EQ(Write(handle_, 0x01000010, "FIRST TEXT"), 1);
  EXPECT_TRUE(SameBytes(FileBytes(), expectedBytes));
  EXPECT_EQ(IdbRecordCount(handle_), 3u);
  Records expected = BaseRecords();
  expected[0x01000010] = "FIRST TEXT";
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), expected));
  EXPECT_TRUE(SameRecords(Reopened(), expected));
}

TEST_F(IdbTest, AnotherLengthAppendsAndSupersedesTheOldCopy) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  const std::string before = FileBytes();
  EXPECT_EQ(Write(handle_, 0x01000010, "a longer text now", IDB_KIND_TEXT), 1);
  std::string after = FileBytes();
  ASSERT_EQ(after.size(), before.size() + 22 + 17);
  std::string expected =
      before + RecordBytes({0x01000010, "a longer text now", 't'}, before.size());
  expected[OffsetOf(kBase, 1) + 9] = IDB_FLAG_SUPERSEDED;  // the old header's flags
  EXPECT_EQ(after, expected);
  EXPECT_EQ(IdbRecordCount(handle_), 3u);
  EXPECT_EQ(DWORD{IdbFindEntry(handle_, 0x01000010)->header.offset}, before.size());
  Records records = BaseRecords();
  records[0x01000010] = "a longer text now";
  EXPECT_TRUE(SameRecords(Reopened(), records));
  EXPECT_EQ(IdbRecordCount(handle_), 3u);
}

TEST_F(IdbTest, HeadersCarryKindAndOffsetAndNoFlags) {
  Put(Database({{1, "abc", 'p', IDB_FLAG_SCRAMBLED}}));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  const size_t end = FileBytes().size();
  EXPECT_EQ(IdbWriteRecord(handle_, 2, NULL, 0, 0), 1);           // a header alone, kind 'b'
  EXPECT_EQ(Write(handle_, 3, "k", 0x1274), 1);                   // the kind's low byte
  EXPECT_EQ(IdbWriteText(handle_, GID_HEADER_TEXT, "ZUB26"), 1);  // 5 bytes, kind 't'
  EXPECT_EQ(Write(handle_, 1, "xyz"), 1);                         // scrambled comes out plain
  std::string bytes = FileBytes();
  std::string expected = RecordBytes({1, "xyz", 'b'}, 10) + RecordBytes({2, "", 'b'}, end) +
                         RecordBytes({3, "k", 't'}, end + 22) +
                         RecordBytes({GID_HEADER_TEXT, "ZUB26", 't'}, end + 45);
  EXPECT_EQ(bytes.substr(10), expected);
  LPSTR text = static_cast<LPSTR>(IdbReadRecord(handle_, GID_HEADER_TEXT, NULL, NULL));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "ZUB26");
  MemFree(text);
  EXPECT_TRUE(SameRecords(Reopened(),
                          (Records{{1, "xyz"}, {2, ""}, {3, "k"}, {GID_HEADER_TEXT, "ZUB26"}})));
}

TEST_F(IdbTest, RefusedWritesChangeNothing) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  const std::string before = FileBytes();
  EXPECT_EQ(IdbWriteRecord(NULL, 1, "x", 1, 0), 0);
  EXPECT_EQ(IdbWriteRecord(handle_, 0x01000010, NULL, 10, 0), 0);  // no data for its length
  EXPECT_TRUE(SameBytes(FileBytes(), before));
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), BaseRecords()));
  // A file too short for its file header: a record there would never be read.
  Put("DC\x01", "C:\\IDB\\SHORT.IDX");
  ASSERT_EQ(Open("C:\\IDB\\SHORT.IDX"), IDB_OPEN_OK);
  EXPECT_EQ(Write(handle_, 1, "x"), 0);
  EXPECT_TRUE(SameBytes(FileBytes("C:\\IDB\\SHORT.IDX"), "DC\x01"));
}

// The last record declares more data than the file holds: a kill cut an
// append short. The open leaves it out (an older copy of its Gid stays
// live); the next append cuts it off and stands where it began, and a
// rewrite in place of another record leaves it for the append after.
TEST_F(IdbTest, ACutLastRecordIsCutOffByTheNextAppend) {
  const std::vector<Rec> recs = {{1, "one"}, {3, "old three"}, {2, "two"}, {3, std::string(300, 'c')}};
  const uint32_t cutAt = OffsetOf(recs, 3);
  const std::string cut = Database(recs).substr(0, cutAt + 22 + 100);
  const Records live = {{1, "one"}, {2, "two"}, {3, "old three"}};
  struct Case {
    const char* what;
    Gid gid;
    std::string data;
    Records after;
  } cases[] = {
      {"a new Gid", 4, "four", {{1, "one"}, {2, "two"}, {3, "old three"}, {4, "four"}}},
      {"another length: append and supersede", 1, "a longer one",
       {{1, "a longer one"}, {2, "two"}, {3, "old three"}}},
      {"the cut record's Gid, the length it had", 3, std::string(300, 'R'),
       {{1, "one"}, {2, "two"}, {3, std::string(300, 'R')}}},
  };
  for (const Case& c : cases) {
    Put(cut);
    ASSERT_EQ(Open(), IDB_OPEN_OK) << c.what;
    ASSERT_TRUE(SameRecords(LiveRecords(handle_), live)) << c.what;
    EXPECT_EQ(Write(handle_, c.gid, c.data), 1) << c.what;
    const std::string bytes = FileBytes();
    EXPECT_EQ(bytes.size(), cutAt + 22 + c.data.size()) << c.what;
    EXPECT_EQ(bytes.substr(cutAt, 22 + c.data.size()).substr(22), c.data) << c.what;
    EXPECT_TRUE(SameRecords(LiveRecords(handle_), c.after)) << c.what;
    EXPECT_TRUE(SameRecords(Reopened(), c.after)) << c.what;
  }
  Put(cut);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_EQ(Write(handle_, 2, "TWO"), 1);  // in place
  EXPECT_EQ(FileBytes().size(), cut.size());
  EXPECT_EQ(Write(handle_, 5, "five"), 1);
  EXPECT_TRUE(SameRecords(Reopened(), (Records{{1, "one"}, {2, "TWO"}, {3, "old three"}, {5, "five"}})));
  // When the cut cannot be made, nothing is written and the state stays.
  Put(cut);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  ASSERT_TRUE(w16::SetFaultPlan("write:1", nullptr));
  EXPECT_EQ(Write(handle_, 4, "four"), 0);
  w16::SetFaultPlan("", nullptr);
  EXPECT_TRUE(SameBytes(FileBytes(), cut));
  EXPECT_EQ(Write(handle_, 4, "four"), 1);
  EXPECT_TRUE(SameRecords(Reopened(), cases[0].after));
  // Nor does a write that the room question turns down cut anything.
  Put(cut);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  ASSERT_TRUE(w16::SetFaultPlan("meta:1", nullptr));  // the free-space query
  EXPECT_EQ(Write(handle_, 4, "four"), 0);
  w16::SetFaultPlan("", nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(SameBytes(FileBytes(), cut));
}

// A damaged stretch resynced onto a candidate whose data the header of a cut
// last record follows: that header is what the resync stands on. An append
// that cuts the record off and then fails puts the header back, so the file
// opens with the same records as before, whichever call failed.
TEST_F(IdbTest, AFailedAppendKeepsTheCutHeaderAResyncStandsOn) {
  const std::string candidate = RecordBytes({0x999, "xx"}, 18);
  const std::string cutRecord = RecordBytes({5, std::string(100, 'c')}, 42).substr(0, 22 + 30);
  const std::string file = FileHeader() + std::string(8, '\0') + candidate + cutRecord;
  ASSERT_EQ(file.size(), 94u);
  const Records live = {{0x999, "xx"}};
  for (const char* plan : {"write:1", "write:2", "write:3", "seek:1", "seek:2", "seek:3",
                           "seek:4", "seek:5", "read:1"}) {
    Put(file);
    ASSERT_EQ(Open(), IDB_OPEN_OK) << plan;
    ASSERT_TRUE(SameRecords(LiveRecords(handle_), live)) << plan;
    ASSERT_TRUE(w16::SetFaultPlan(plan, nullptr));
    BOOL written = Write(handle_, 7, "seven");
    w16::SetFaultPlan("", nullptr);
    Records after = live;
    if (written) after[7] = "seven";
    EXPECT_TRUE(SameRecords(Reopened(), after)) << plan;
  }
}

// A damaged stretch holding a candidate whose data runs past the end of the
// file: appends go ahead, except one whose header would stand where the
// header after that candidate's data would, which would make the next open
// resync onto it and lose the records inside its data.
TEST_F(IdbTest, AResyncCandidateRunningPastTheEndBarsOnlyItsNextHeader) {
  const std::string records = RecordBytes({1, "one"}, 50) + RecordBytes({2, "two"}, 75);
  // The candidate at 18 declares 100 bytes: its next header would stand at 140.
  const std::string candidate = RecordBytes({0x999, std::string(100, 'q')}, 18).substr(0, 22);
  const std::string file = FileHeader() + std::string(8, '\0') + candidate +
                           std::string(10, '\0') + records;
  ASSERT_EQ(file.size(), 100u);
  Put(file);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  ASSERT_TRUE(SameRecords(LiveRecords(handle_), (Records{{1, "one"}, {2, "two"}})));
  // 100 + 22 + 4 = 126; then 126 + 22 - 8 = 140 would be the barred place.
  EXPECT_EQ(Write(handle_, 3, "four"), 1);
  const std::string before = FileBytes();
  EXPECT_EQ(Write(handle_, 4, ""), 1);  // 126 + 22 = 148: past it, its place holds data
  EXPECT_TRUE(SameRecords(Reopened(), (Records{{1, "one"}, {2, "two"}, {3, "four"}, {4, ""}})));
  // From the first state again, to the barred place exactly.
  Put(file);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_EQ(Write(handle_, 3, std::string(18, 'z')), 1);  // ends at 140
  const std::string atPlace = FileBytes();
  EXPECT_EQ(Write(handle_, 4, "x"), 0);
  EXPECT_TRUE(SameBytes(FileBytes(), atPlace));
  EXPECT_EQ(Write(handle_, 3, std::string(18, 'Z')), 1);  // in place still works
  EXPECT_TRUE(SameRecords(Reopened(), (Records{{1, "one"}, {2, "two"}, {3, std::string(18, 'Z')}})));
}

// A damaged header, then a candidate whose data runs exactly to the end of
// the file: the resync passes over it for want of a header after it and goes
// on at the records inside its data. A record appended at the end would be
// that header, and the next open would take the candidate and lose them.
TEST_F(IdbTest, AFileWhoseResyncDependsOnItsEndTakesNoAppend) {
  const std::string records = RecordBytes({1, "one"}, 50) + RecordBytes({2, "two"}, 75);
  const std::string candidate =
      RecordBytes({0x999, std::string(10, '\0') + records}, 18).substr(0, 22);
  const std::string file = FileHeader() + std::string(8, '\0') + candidate +
                           std::string(10, '\0') + records;
  ASSERT_EQ(file.size(), 18u + 22 + 10 + records.size());
  const Records live = {{1, "one"}, {2, "two"}};
  Put(file);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  ASSERT_TRUE(SameRecords(LiveRecords(handle_), live));
  EXPECT_EQ(Write(handle_, 3, "three"), 0);
  EXPECT_EQ(Write(handle_, 1, "a longer one"), 0);
  EXPECT_TRUE(SameBytes(FileBytes(), file));
  EXPECT_TRUE(SameRecords(Reopened(), live));
  EXPECT_EQ(Write(handle_, 1, "ONE"), 1);  // in place
  EXPECT_TRUE(SameRecords(Reopened(), (Records{{1, "ONE"}, {2, "two"}})));
}

int visits;
BOOL StopAtOnce(IdbHandle, Gid, WORD) {
  visits++;
  return 0;
}

TEST_F(IdbTest, AVisitorCanStopTheWalk) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  visits = 0;
  EXPECT_EQ(IdbForEach(handle_, StopAtOnce), 1);
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(IdbForEach(NULL, StopAtOnce), 0);
}

// ---- A block that takes two writes: a failure between them ----

TEST_F(IdbTest, AWriteCancelledPartWayLeavesTheFileAsItWas) {
  const std::string big(65535, 'B');
  Put(Database({{1, "one"}, {2, big}}));
  struct Case {
    const char* what;
    Gid gid;
    std::string data;
  } cases[] = {
      {"append", 3, std::string(65535, 'N')},
      {"in place", 2, std::string(65535, 'R')},
      {"append and supersede", 1, std::string(65535, 'S')},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    ASSERT_EQ(Open(), IDB_OPEN_OK) << cases[i].what;
    const std::string before = FileBytes();
    ASSERT_TRUE(w16::SetFaultPlan("write:2", nullptr));  // the block's second part
    boxes_.clear();
    EXPECT_EQ(Write(handle_, cases[i].gid, cases[i].data), 0) << cases[i].what;
    w16::SetFaultPlan("", nullptr);
    EXPECT_EQ(boxes_.size(), 1u) << cases[i].what;
    EXPECT_TRUE(SameBytes(FileBytes(), before)) << cases[i].what;
    EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{1, "one"}, {2, big}})))
        << cases[i].what;
    EXPECT_TRUE(SameRecords(Reopened(), (Records{{1, "one"}, {2, big}}))) << cases[i].what;
  }
}

TEST_F(IdbTest, AFailedSupersedeMarkTakesTheNewCopyBack) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  const std::string before = FileBytes();
  ASSERT_TRUE(w16::SetFaultPlan("write:2", nullptr));  // 1: the new copy, 2: the mark
  EXPECT_EQ(Write(handle_, 0x01000010, "a longer text now"), 0);
  w16::SetFaultPlan("", nullptr);
  EXPECT_TRUE(SameBytes(FileBytes(), before));
  EXPECT_EQ(IdbFindEntry(handle_, 0x01000010)->header.flags, 0);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), BaseRecords()));
  EXPECT_TRUE(SameRecords(Reopened(), BaseRecords()));
}

// The mark fails and so does taking the new copy back: the file holds two
// live copies, the next open takes the later one, so the write is in effect.
TEST_F(IdbTest, ANewCopyThatCannotBeTakenBackIsTheLiveOne) {
  Put(Database(kBase));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  const size_t before = FileBytes().size();
  ASSERT_TRUE(w16::SetFaultPlan("write:2+", nullptr));  // the mark and the cut-back
  EXPECT_EQ(Write(handle_, 0x01000010, "a longer text now"), 1);
  w16::SetFaultPlan("", nullptr);
  EXPECT_EQ(FileBytes().size(), before + 22 + 17);
  Records after = BaseRecords();
  after[0x01000010] = "a longer text now";
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), after));
  EXPECT_TRUE(SameRecords(Reopened(), after));
}

// ---- The fault sweep: a Write fault at call 1, 2, 3 ... answered Cancel ----

TEST_F(IdbTest, AWriteFaultAnywhereLosesNoCompletedWrite) {
  struct Step {
    Gid gid;
    std::string data;
  } steps[] = {
      {0x01000020, "appended"},                          // a new Gid
      {0x14000006, std::string("\x01\x5A\x03\x00", 4)},  // in place
      {0x01000010, "now longer than before"},            // append, then mark the old copy
      {GID_MARKER_TEXT, "ZUB26 marker"},
      {0x01000030, std::string(65535, 'H')},  // two writes for one block
      {0x01000030, std::string(65535, 'I')},  // the same, in place
      {0x01000011, ""},                       // shorter: a header alone
  };
  Records model;
  zubtest::FaultPass pass;
  pass.prepare = [&] {
    Put(Database(kBase));
    ASSERT_EQ(Open(), IDB_OPEN_OK);
    model = BaseRecords();
  };
  pass.operation = [&] {
    for (const Step& step : steps)
      if (Write(handle_, step.gid, step.data)) model[step.gid] = step.data;
  };
  pass.check = [&](const std::string& plan) {
    EXPECT_TRUE(SameRecords(LiveRecords(handle_), model)) << plan;
    EXPECT_TRUE(SameRecords(Reopened(), model)) << plan;
  };
  EXPECT_GT(zubtest::SweepFault(w16::Fault::Write, pass), 0u);
  // The last pass had no fault: every step was written.
  EXPECT_EQ(model.size(), BaseRecords().size() + 3);
}

// ---- The disk-space question, on a drive that has no room ----

class FullDriveTest : public IdbTest {
 protected:
  // D: offers 2 KiB in 512-byte clusters; FILLER.DAT takes all but one.
  FullDriveTest() : IdbTest("[drives]\nD=fixed\n[drive D]\nfree=2048\ncluster=512\n") {
    fs::create_directories(machine_.folder() + "/drive_d");
    std::string error;
    if (!w16::OpenMachine(machine_.folder(), &error)) ADD_FAILURE() << error;
    w16::ResetLayer();
  }
  void SetUp() override {
    IdbTest::SetUp();
    Put(Database({{5, "old"}}), "D:\\MAIN.IDX");           // one cluster
    machine_.writeFile(Filler(), std::string(1024, 'f'));  // two more
  }
  std::string Filler() const { return machine_.folder() + "/drive_d/FILLER.DAT"; }
  std::string Host(const std::string& dos) const {
    return machine_.folder() + "/drive_d/" + dos.substr(3);
  }
  void Put(const std::string& bytes, const std::string& dos) {
    machine_.writeFile(Host(dos), bytes);
  }
};

const char kSpaceText[] =
    "There is not enough disk space to continue!\n\nPlease delete one or more files from drive "
    "D: and then select Retry to continue.";

TEST_F(FullDriveTest, CancelAtTheQuestionKeepsTheOldCopyLive) {
  ASSERT_EQ(IdbOpen("d:\\MAIN.IDX", &handle_), IDB_OPEN_OK);  // a lower-case drive letter
  const std::string before = machine_.readFile(Host("D:\\MAIN.IDX"));
  EXPECT_EQ(Write(handle_, 5, "longer than old"), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], kSpaceText);
  EXPECT_EQ(machine_.readFile(Host("D:\\MAIN.IDX")), before);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{5, "old"}})));
  IdbClose(handle_);
  ASSERT_EQ(IdbOpen("D:\\MAIN.IDX", &handle_), IDB_OPEN_OK);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{5, "old"}})));
  // In place needs no room: no question.
  boxes_.clear();
  EXPECT_EQ(Write(handle_, 5, "new"), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FullDriveTest, RetryAfterFreeingSpaceWrites) {
  ASSERT_EQ(IdbOpen("D:\\MAIN.IDX", &handle_), IDB_OPEN_OK);
  int asked = 0;
  onBox_ = [this, &asked] {
    if (++asked == 2) fs::remove(Filler());  // the first Retry finds the drive still full
    return IDRETRY;
  };
  EXPECT_EQ(Write(handle_, 6, "added"), 1);
  EXPECT_EQ(asked, 2);
  IdbClose(handle_);
  ASSERT_EQ(IdbOpen("D:\\MAIN.IDX", &handle_), IDB_OPEN_OK);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{5, "old"}, {6, "added"}})));
}

}  // namespace
}  // namespace idbtest
