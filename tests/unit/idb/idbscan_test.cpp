// idbscan_test.cpp - opening databases larger than one read of the scan:
// headers that straddle a read, records longer than a read, damage and cuts
// near the end of a read, and enough records for the index to be sized from
// the file. Each open is checked against the reading rules of idb.h applied
// header by header to the same bytes (ExpectedScan below).
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "idb_fixture.h"

using namespace idbtest;

namespace {

// The bytes the scan reads at a time; the cases below put records, damage
// and cuts around multiples of it.
constexpr size_t kScanRead = 0x8000;

uint16_t WordAt(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t DwordAt(const std::string& bytes, size_t at) {
  return WordAt(bytes, at) | static_cast<uint32_t>(WordAt(bytes, at + 2)) << 16;
}

bool MagicAt(const std::string& bytes, size_t at) {
  return at + IDB_RECORD_HEADER_SIZE <= bytes.size() && WordAt(bytes, at) == IDB_RECORD_MAGIC;
}

// What an open of BYTES must give: each header read where the last record
// ended, a damaged one resynced at the first candidate whose data another
// header follows, the later of two live copies winning, a last record whose
// data is cut short left out, and the list in the order in which Gids first
// appeared, newest first.
struct Scan {
  bool ok = true;
  std::map<Gid, uint32_t> offsetOf;  // each live Gid's winning header
  std::vector<Gid> walk;             // IdbForEach's order
};

Scan ExpectedScan(const std::string& bytes) {
  Scan scan;
  size_t offset = IDB_FILE_HEADER_SIZE;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < IDB_RECORD_HEADER_SIZE) return Scan{false, {}, {}};
    if (WordAt(bytes, offset) != IDB_RECORD_MAGIC) {
      size_t candidate = offset + 1;
      for (;; candidate++) {
        if (candidate + IDB_RECORD_HEADER_SIZE > bytes.size()) return Scan{false, {}, {}};
        if (MagicAt(bytes, candidate) &&
            MagicAt(bytes, candidate + IDB_RECORD_HEADER_SIZE + WordAt(bytes, candidate + 6)))
          break;
      }
      offset = candidate;
    }
    Gid gid = DwordAt(bytes, offset + 2);
    if (bytes.size() - offset < IDB_RECORD_HEADER_SIZE + size_t{WordAt(bytes, offset + 6)}) break;
    if ((static_cast<unsigned char>(bytes[offset + 9]) & IDB_FLAG_SUPERSEDED) == 0) {
      if (scan.offsetOf.count(gid) == 0) scan.walk.insert(scan.walk.begin(), gid);
      scan.offsetOf[gid] = static_cast<uint32_t>(offset);
    }
    offset += IDB_RECORD_HEADER_SIZE + WordAt(bytes, offset + 6);
  }
  return scan;
}

// Records of lengths from a fixed sequence, data in lower-case letters (so
// that no data byte pair reads as a record magic); every DUPLICATE-th record
// repeats an earlier Gid and every SUPERSEDED-th is marked dead.
std::vector<Rec> Generated(size_t count, size_t longest, size_t duplicate, size_t superseded) {
  std::vector<Rec> recs;
  uint32_t state = 7;
  for (size_t i = 0; i < count; i++) {
    state = state * 1103515245u + 12345u;
    Rec rec;
    rec.gid = static_cast<uint32_t>(i % duplicate == duplicate - 1 ? i / 2 : i) * 2654435761u % 0x01000000u;
    rec.data.assign((state >> 8) % (longest + 1), static_cast<char>('a' + i % 26));
    if (i % superseded == superseded - 1) rec.flags = IDB_FLAG_SUPERSEDED;
    recs.push_back(rec);
  }
  return recs;
}

class IdbScanTest : public IdbTest {
 protected:
  // Opens BYTES and compares what the handle holds with ExpectedScan.
  ::testing::AssertionResult OpensAsTheRulesSay(const std::string& bytes) {
    Put(bytes);
    Scan want = ExpectedScan(bytes);
    WORD status = Open();
    if (status != (want.ok ? IDB_OPEN_OK : IDB_OPEN_BAD))
      return ::testing::AssertionFailure() << "IdbOpen gave " << status;
    if (!want.ok) return ::testing::AssertionSuccess();
    if (IdbRecordCount(handle_) != want.walk.size())
      return ::testing::AssertionFailure() << IdbRecordCount(handle_) << " records, "
                                           << want.walk.size() << " expected";
    if (WalkOrder(handle_) != want.walk) return ::testing::AssertionFailure() << "another walk order";
    for (const auto& [gid, offset] : want.offsetOf) {
      IdbIndexEntry* entry = IdbFindEntry(handle_, gid);
      if (entry == nullptr) return ::testing::AssertionFailure() << "Gid " << gid << " not found";
      if (entry->header.offset != offset)
        return ::testing::AssertionFailure() << "Gid " << gid << " at " << entry->header.offset
                                             << ", expected at " << offset;
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(IdbScanTest, LargeDatabasesOpenAsEveryHeaderReadAloneWould) {
  struct Case {
    const char* what;
    size_t count, longest, duplicate, superseded;
  } cases[] = {
      {"many small records: the index is sized from the file", 100000, 40, 29, 97},
      {"records longer than a read", 300, 65535, 7, 11},
      {"headers only", 5000, 0, 13, 17},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    EXPECT_TRUE(OpensAsTheRulesSay(Database(Generated(c.count, c.longest, c.duplicate, c.superseded))))
        << "row " << i << ": " << c.what;
  }
}

// Many small records and then a tail of large ones: the rate of the small
// ones would promise far more entries than the tail holds. The table ends
// within one doubling of what the entries need, not sized for the promise.
TEST_F(IdbScanTest, ASmallRecordsRateDoesNotSizeTheIndexForALargeTail) {
  std::vector<Rec> recs = Generated(140000, 0, 1000000, 1000000);
  for (uint32_t i = 0; i < 300; i++) recs.push_back({0x7F000000u + i, std::string(65535, 'l')});
  Put(Database(recs));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  ASSERT_EQ(IdbRecordCount(handle_), recs.size());
  DWORD needed = 1;
  while (needed < 2 * recs.size()) needed *= 2;  // what doubling alone reaches
  EXPECT_LE(handle_->slotCount, 2 * needed);
}

TEST_F(IdbScanTest, IndexedGidsStillReadAndWriteInALargeDatabase) {
  std::vector<Rec> recs = Generated(100000, 20, 1000000, 1000000);
  Put(Database(recs));
  ASSERT_EQ(Open(), IDB_OPEN_OK);
  ASSERT_EQ(IdbRecordCount(handle_), recs.size());
  for (size_t i = 0; i < recs.size(); i += 9973) {
    WORD length = 0;
    LPBYTE data = static_cast<LPBYTE>(IdbReadRecord(handle_, recs[i].gid, NULL, &length));
    ASSERT_NE(data, nullptr) << "record " << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), recs[i].data) << "record " << i;
    MemFree(data);
  }
  // A new Gid after the open lands in the same table.
  ASSERT_TRUE(IdbWriteText(handle_, 0x7F000001, "new"));
  EXPECT_NE(IdbFindEntry(handle_, 0x7F000001), nullptr);
  EXPECT_EQ(IdbRecordCount(handle_), recs.size() + 1);
  EXPECT_EQ(WalkOrder(handle_).front(), 0x7F000001u);
}

TEST_F(IdbScanTest, DamageAndCutsAroundTheEndOfARead) {
  const std::string bytes = Database(Generated(3000, 60, 31, 53));
  ASSERT_GT(bytes.size(), 3 * kScanRead);
  // Every record that begins within a header's length of a multiple of the
  // read, damaged in turn; and every cut in that window.
  for (size_t boundary = kScanRead; boundary < 3 * kScanRead; boundary += kScanRead) {
    for (size_t offset = IDB_FILE_HEADER_SIZE; offset < bytes.size();
         offset += IDB_RECORD_HEADER_SIZE + WordAt(bytes, offset + 6)) {
      if (offset + 2 * IDB_RECORD_HEADER_SIZE < boundary || offset > boundary + IDB_RECORD_HEADER_SIZE)
        continue;
      std::string damaged = bytes;
      damaged[offset] = 'X';
      EXPECT_TRUE(OpensAsTheRulesSay(damaged)) << "damage at " << offset;
    }
    for (size_t cut = boundary - IDB_RECORD_HEADER_SIZE; cut <= boundary + 2 * IDB_RECORD_HEADER_SIZE;
         cut++)
      EXPECT_TRUE(OpensAsTheRulesSay(bytes.substr(0, cut))) << "cut at " << cut;
  }
  EXPECT_GT(LogLines("Resyncing record"), 0u);
}

}  // namespace
