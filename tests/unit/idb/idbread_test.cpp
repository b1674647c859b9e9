// idbread_test.cpp - the reader: opening with the index, which duplicate
// wins, cut tails, resyncs past damaged headers, reading records, finding a
// database by its type, and a truncation sweep.
#include <sys/stat.h>

#include <filesystem>

#include "idb_fixture.h"

namespace fs = std::filesystem;

namespace idbtest {
namespace {

// Writes small database images to the test's C: drive with Put, opens them through the fixture's
// Open and checks what the handle then gives: the record count, the walk order, the entries and
// the data. Damaged images start from a good Database string, with a byte changed at OffsetOf or
// the tail cut off before Put, so the file must be written before Open scans it. The tests share
// handle_, which holds the opened database and is expected to be null after a failed open. Reads
// made without a buffer return a block that the test gives back with MemFree. The three records
// below start with the highest Gid, so file order and Gid order differ.
const std::vector<Rec> kThree = {
    {0x14000006, std::string("\x01\x02\x05\x00", 4)},
    {0x01000010, "first text", 't'},
    {0x01000011, std::string(300, 'x'), 'p'},
};

TEST_F(IdbTest, OpensEveryLiveRecordAndReadsItBack) {
  Put(Database(kThree));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_EQ(IdbRecordCount(handle_), 3u);
  Records expected = {
      {0x14000006, kThree[0].data}, {0x01000010, kThree[1].data}, {0x01000011, kThree[2].data}};
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), expected));
  // The walk goes from the Gid seen last back to the first.
  EXPECT_EQ(WalkOrder(handle_), (std::vector<Gid>{0x01000011, 0x01000010, 0x14000006}));
  IdbIndexEntry* entry = IdbFindEntry(handle_, 0x01000011);
  ASSERT_NE(entry, nullptr);
  // The file header takes 10 bytes and a record header 22, so the third record starts at 10 + (22
  // + 4) + (22 + 10) = 68.
  EXPECT_EQ(DWORD{entry->header.offset}, OffsetOf(kThree, 2));
  EXPECT_EQ(entry->header.kind, 'p');
  EXPECT_EQ(IdbReadRecord(handle_, 0x01000099, NULL, NULL), nullptr);
}

TEST_F(IdbTest, ShortFilesOpenEmpty) {
  const std::string sizes[] = {FileHeader(), FileHeader().substr(0, 4), "", "DC"};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
    Put(sizes[i]);
    ASSERT_EQ(Open(), IDB_OPEN_OK) << "row " << i;
    EXPECT_EQ(IdbRecordCount(handle_), 0u) << "row " << i;
    EXPECT_EQ(IdbReadRecord(handle_, 0x14000006, NULL, NULL), nullptr) << "row " << i;
    // Gid 0 has to come back as not found too, even though the index holds nothing at all.
    EXPECT_EQ(IdbReadRecord(handle_, 0, NULL, NULL), nullptr) << "row " << i;
  }
}

TEST_F(IdbTest, StrayBytesAfterTheLastRecordFailTheOpen) {
  const std::string good = Database(kThree);
  // A record header is 22 bytes, so 1 to 21 bytes are a header that cannot be read whole. From 22
  // bytes on the header is complete and only data is missing, which is the cut-record case that
  // opens.
  for (size_t stray = 1; stray <= 21; stray++) {
    Put(good + RecordBytes({0x01000012, "next"}, good.size()).substr(0, stray));
    EXPECT_EQ(Open(), IDB_OPEN_BAD) << stray << " stray bytes";
    EXPECT_EQ(handle_, nullptr) << stray << " stray bytes";
  }
}

TEST_F(IdbTest, TheLaterOfTwoLiveCopiesWins) {
  std::vector<Rec> recs = {{7, "old"}, {8, "other"}, {7, "newer copy"}};
  Put(Database(recs));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  // Both copies of Gid 7 share one index entry, so three records in the file count as two.
  EXPECT_EQ(IdbRecordCount(handle_), 2u);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{7, "newer copy"}, {8, "other"}})));
  // The entry points at the later copy: 10 + (22 + 3) + (22 + 5) = 62, not at the first one's
  // offset 10.
  EXPECT_EQ(DWORD{IdbFindEntry(handle_, 7)->header.offset}, OffsetOf(recs, 2));
  // The Gid keeps its place in the walk from its first appearance.
  EXPECT_EQ(WalkOrder(handle_), (std::vector<Gid>{8, 7}));
}

TEST_F(IdbTest, SupersededRecordsAreSkipped) {
  // The flag is tested as a bit, so a record with 0x01 set beside it is dead as well. The last
  // record shows that a dead copy does not displace a live one, although it comes later in the
  // file.
  Put(Database({{7, "dead", 'b', IDB_FLAG_SUPERSEDED},
                {8, "live"},
                {9, "dead too", 'b', IDB_FLAG_SUPERSEDED | 0x01},
                {8, "dead copy after the live one", 'b', IDB_FLAG_SUPERSEDED}}));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_EQ(IdbRecordCount(handle_), 1u);
  EXPECT_EQ(IdbReadRecord(handle_, 7, NULL, NULL), nullptr);
  EXPECT_EQ(IdbReadRecord(handle_, 9, NULL, NULL), nullptr);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{8, "live"}})));
}

TEST_F(IdbTest, ADamagedHeaderIsResyncedPast) {
  std::vector<Rec> recs = {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, "five"}};
  std::string bytes = Database(recs);
  bytes[OffsetOf(recs, 1)] = 'X';  // record 2 loses its magic
  Put(bytes);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  // Record 3 is the first candidate with a header right behind its data.
  EXPECT_TRUE(SameRecords(LiveRecords(handle_),
                          (Records{{1, "one"}, {3, "three"}, {4, "four"}, {5, "five"}})));
  EXPECT_EQ(LogLines("Resyncing record"), 1u);
}

TEST_F(IdbTest, RecordsInsideTheSkippedBytesAreLost) {
  // Record 2's data holds what looks like a record header; the resync must
  // not stop there, since no header follows that candidate's data.
  std::string fake = RecordBytes({99, "zz"}, 0);
  // Record 2 starts at 35 and its data at 57, which puts the fake header at 59. The fake's two
  // data bytes end at 83, where "cd" stands instead of a magic, so the search goes on to record 3
  // at 85, whose data record 4's header follows.
  std::vector<Rec> recs = {{1, "one"}, {2, "ab" + fake + "cd"}, {3, "three"}, {4, "four"}};
  std::string bytes = Database(recs);
  // The first byte still matches, so the header counts as damaged only if both bytes of the magic
  // are compared.
  bytes[OffsetOf(recs, 1) + 1] = 0;  // the magic's second byte
  Put(bytes);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{1, "one"}, {3, "three"}, {4, "four"}})));
  EXPECT_EQ(LogLines("Resyncing record"), 1u);
}

TEST_F(IdbTest, EachDamagedHeaderIsLoggedOnce) {
  // Seven records give both damaged headers two good records behind them: 3 and 4 after the first,
  // 6 and 7 after the second. Record 4 stays live although a damaged header follows it, because it
  // is reached from the end of record 3 and not as a resync candidate.
  std::vector<Rec> recs = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}, {7, "g"}};
  std::string bytes = Database(recs);
  bytes[OffsetOf(recs, 1)] = 0;
  bytes[OffsetOf(recs, 4)] = 0;
  Put(bytes);
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_),
                          (Records{{1, "a"}, {3, "c"}, {4, "d"}, {6, "f"}, {7, "g"}})));
  EXPECT_EQ(LogLines("Resyncing record"), 2u);
}

TEST_F(IdbTest, NoGoodRecordAfterTheDamageFailsTheOpen) {
  const char* cases[] = {"before the last record", "at the last record"};
  for (size_t i = 0; i < 2; i++) {
    std::vector<Rec> recs = {{1, "one"}, {2, "two"}, {3, "three"}};
    std::string bytes = Database(recs);
    // With record 2 damaged, record 3 is intact but the file ends after its data, so no header
    // confirms it as a candidate. With record 3 damaged, no later header exists to try.
    bytes[OffsetOf(recs, 1 + i)] = 'X';
    Put(bytes);
    EXPECT_EQ(Open(), IDB_OPEN_BAD) << cases[i];
    EXPECT_EQ(handle_, nullptr) << cases[i];
  }
}

TEST_F(IdbTest, ARecordOfLengthZeroReadsAsOneZeroByte) {
  Put(Database({{5, ""}, {6, "x"}}));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  // Preset to a nonzero value, so the 0 checked below must have been stored by the read.
  WORD length = 77;
  LPBYTE data = static_cast<LPBYTE>(IdbReadRecord(handle_, 5, NULL, &length));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data[0], 0);
  MemFree(data);
}

TEST_F(IdbTest, ReadsIntoTheCallersBufferWithoutATerminator) {
  Put(Database(kThree));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  char buffer[16];
  // The filler shows where the read stops: the ten bytes of text are followed by an untouched '#',
  // so a caller's buffer needs room for the data only.
  memset(buffer, '#', sizeof buffer);
  WORD length = 0;
  EXPECT_EQ(IdbReadRecord(handle_, 0x01000010, buffer, &length), buffer);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::string(buffer, 11), "first text#");
  // Without a buffer the reader allocates one and ends the text with a zero byte, which makes it
  // usable as a C string; the caller frees it.
  LPSTR text = static_cast<LPSTR>(IdbReadRecord(handle_, 0x01000010, NULL, NULL));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "first text");
  MemFree(text);
}

TEST_F(IdbTest, AScrambledRecordReadsPlain) {
  Put(Database({{0x14000044, "ZUB26 header", 't', IDB_FLAG_SCRAMBLED}}));
  std::string bytes = FileBytes();
  EXPECT_EQ(bytes.find("ZUB26"), std::string::npos);  // the file holds it scrambled
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_TRUE(SameRecords(LiveRecords(handle_), (Records{{0x14000044, "ZUB26 header"}})));
  // Unscrambling XORs the bytes with a fixed mask, so it is its own inverse: one pass gives 1 ^
  // IDB_SCRAMBLE_MASK, and a second restores the original values.
  BYTE roundTrip[3] = {1, 2, 3};
  IdbUnscramble(roundTrip, 3);
  EXPECT_EQ(roundTrip[0], 1 ^ IDB_SCRAMBLE_MASK);
  IdbUnscramble(roundTrip, 3);
  EXPECT_EQ(roundTrip[2], 3);
}

// A last record whose data the file cuts short is an append that never
// completed: it is left out, and an older copy of its Gid stays live.
TEST_F(IdbTest, ALastRecordCutShortIsLeftOut) {
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    Records live;
  } cases[] = {
      {"a new Gid", {{1, "one"}, {2, std::string(100, 'y')}}, {{1, "one"}}},
      {"a new copy of an older record",
       {{1, "one"}, {2, "two"}, {1, std::string(100, 'y')}},
       {{1, "one"}, {2, "two"}}},
  };
  for (const Case& c : cases) {
    std::string bytes = Database(c.recs);
    // Taking 40 bytes off leaves the last header whole with 60 of its 100 data bytes, so the cut
    // falls in the data and not in the header.
    Put(bytes.substr(0, bytes.size() - 40));
    ASSERT_EQ(Open(), IDB_OPEN_OK) << c.what;
    EXPECT_EQ(IdbRecordCount(handle_), c.live.size()) << c.what;
    EXPECT_TRUE(SameRecords(LiveRecords(handle_), c.live)) << c.what;
  }
}

TEST_F(IdbTest, LargeRecordsReadWhole) {
  // 65535 is the largest length a WORD holds, and with a terminator the block needs 65536 bytes,
  // one more than 16 bits can count. 40000 would turn negative in a signed 16-bit length.
  std::vector<Rec> recs = {{1, std::string(65535, 'L')}, {2, std::string(40000, 'M')}, {3, "s"}};
  Put(Database(recs));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_TRUE(
      SameRecords(LiveRecords(handle_), (Records{{1, recs[0].data}, {2, recs[1].data}, {3, "s"}})));
}

TEST_F(IdbTest, FilesThatDoNotOpenGiveTwo) {
  EXPECT_EQ(Open("C:\\IDB\\MISSING.IDX"), IDB_OPEN_MISSING);
  EXPECT_EQ(Open("C:\\NODIR\\MAIN.IDX"), IDB_OPEN_MISSING);
  Put(Database(kThree));
  ASSERT_EQ(chmod(Host().c_str(), 0444), 0);
  // The file exists but is read-only, and the ordinary open reports it with the same status as a
  // missing one.
  EXPECT_EQ(Open(), IDB_OPEN_MISSING);
  EXPECT_EQ(handle_, nullptr);
  // A read-only handle still reads it.
  ASSERT_EQ(IdbOpenReadOnly(kMainPath, &handle_), IDB_OPEN_OK);
  EXPECT_EQ(IdbRecordCount(handle_), 3u);
}

TEST_F(IdbTest, NullHandlesAreRefused) {
  EXPECT_EQ(IdbReadRecord(NULL, 1, NULL, NULL), nullptr);
  EXPECT_EQ(IdbRecordCount(NULL), 0u);
  EXPECT_EQ(IdbClose(NULL), 0);
}

TEST_F(IdbTest, CloseGivesEveryBlockBack) {
  std::vector<Rec> recs;
  // Gids go up in steps of 3, which leaves gaps: 0x01000001 below lies between two stored Gids and
  // must not be found.
  for (uint32_t i = 0; i < 3000; i++) recs.push_back({0x01000000 + i * 3, std::to_string(i)});
  Put(Database(recs));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  EXPECT_EQ(IdbRecordCount(handle_), 3000u);
  for (uint32_t i = 0; i < 3000; i += 499) {
    LPSTR text = static_cast<LPSTR>(IdbReadRecord(handle_, 0x01000000 + i * 3, NULL, NULL));
    ASSERT_NE(text, nullptr) << i;
    EXPECT_EQ(std::string(text), std::to_string(i));
    // The texts belong to the caller and not to the handle, so they have to be freed here for the
    // final count of live blocks to reach zero.
    MemFree(text);
  }
  EXPECT_EQ(IdbFindEntry(handle_, 0x01000001), nullptr);
  EXPECT_EQ(IdbClose(handle_), 1);
  handle_ = nullptr;
  MemReleaseAll();
  EXPECT_EQ(MemLiveHandles(), 0u);
}

// ---- IdbFindFile ----

TEST_F(IdbTest, FindFileGoesByTheHeaderType) {
  // The wanted database has the unusual extension and the one named .DB has another type, so a
  // search that went by file names would pick the wrong file.
  Put(Database({{1, "merge"}}, 0x01000402), "C:\\IDB\\AAA.DB");  // right magic, other type
  Put("DC", "C:\\IDB\\BBB.DAT");                                 // shorter than 10 bytes
  Put(Database({{1, "main"}}), "C:\\IDB\\CCC.XYZ");
  char out[PATH_SIZE];
  EXPECT_EQ(IdbFindFile(out, "C:\\IDB", DbTypeClient), out);
  EXPECT_STREQ(out, "C:\\IDB\\CCC.XYZ");
  EXPECT_EQ(IdbFindFile(out, "C:\\IDB", 0x01000402), out);
  EXPECT_STREQ(out, "C:\\IDB\\AAA.DB");
  EXPECT_EQ(IdbFindFile(out, "C:\\IDB", 0x7777), nullptr);
  EXPECT_EQ(IdbFindFile(out, "C:\\NOWHERE", DbTypeClient), nullptr);
}

// ---- Truncation sweep ----

TEST_F(IdbTest, EveryCutOfAGoodDatabaseOpensCleanly) {
  // The mix covers a record without data, where the header's end is also the record's end, and a
  // superseded one, whose header and length still have to be stepped over.
  std::vector<Rec> recs = {{1, "one"},
                           {2, ""},
                           {3, std::string(40, 't'), 't'},
                           {4, "dead", 'b', IDB_FLAG_SUPERSEDED},
                           {5, "end"}};
  const std::string bytes = Database(recs);
  for (size_t cut = 0; cut <= bytes.size(); cut++) {
    Put(bytes.substr(0, cut));
    WORD status = Open();
    ASSERT_TRUE(status == IDB_OPEN_OK || status == IDB_OPEN_BAD) << "cut " << cut;
    // A cut at a record boundary (or inside data) opens; inside a header it does not.
    size_t boundary = IDB_FILE_HEADER_SIZE;
    bool insideHeader = false;
    // Stops at the record the cut falls in. Record 1 spans 10 to 35, so cuts 11 to 31 are inside
    // its header and cuts 32 to 34 inside its data; at 35 the next boundary equals the cut and the
    // loop ends without marking it.
    for (size_t i = 0; i < recs.size() && boundary < cut; i++) {
      if (cut < boundary + IDB_RECORD_HEADER_SIZE) insideHeader = true;
      boundary += IDB_RECORD_HEADER_SIZE + recs[i].data.size();
    }
    EXPECT_EQ(status, insideHeader ? IDB_OPEN_BAD : IDB_OPEN_OK) << "cut " << cut;
    if (status == IDB_OPEN_OK) LiveRecords(handle_);  // every read fails cleanly or succeeds
  }
}

}  // namespace
}  // namespace idbtest
