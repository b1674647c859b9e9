// pkgread_test.cpp - the package reader: every field in file order, the
// lists, the archive offsets, the marker resource, and damaged packages with
// the fatal error number each must give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "package_builder.h"
#include "temp_machine.h"
#include "w16/layer.h"

using pkgtest::BuildHeader;
using pkgtest::BuildPackage;
using pkgtest::PackageSpec;
using pkgtest::TableEntry;

namespace {

// Feeds hand-made package bytes to the reader and compares the globals it fills, or the number in
// FatalError, with what went in. A test shapes a PackageSpec, BuildPackage encodes it, and Read
// stores the bytes on the temporary machine's drive C before calling PkgOpen and then
// PkgReadHeader. The results live in globals such as PackageTable and RenameRules, so tests that
// loop over rows call SetUp before a read and PkgClose after it. MarkerResource leaves PackagePath
// empty instead, which makes PkgOpen find the package through a registered resource.
class PackageReader : public ::testing::Test {
 protected:
  // Looping tests also call this by hand, since the framework runs it just once per test. Without
  // it a row could see the FatalError or the lists of the row before.
  void SetUp() override {
    MemReset();
    LogReset();
    PkgReset();
    FatalError = 0;
    // An empty path makes PkgOpen turn to the marker resource; Read fills it in to take the other
    // route.
    PackagePath[0] = 0;
    lstrcpy(DestDir, "C:\\DEST");
  }
  // Runs after a failed ASSERT too, so a test that stops early still gives up its file and memory.
  // A second close after a test's own PkgClose does no harm, as CloseIsSafeInEveryState checks.
  void TearDown() override { PkgClose(); }

  // Writes the bytes as C:\PKG.ZUB and reads them as the -X option does;
  // gives 0 on success, else the fatal error number.
  WORD Read(const std::string& bytes) {
    // The host path and the C: path below name the same file, once for the test and once for the
    // reader.
    machine_.writeFile(machine_.hostC("PKG.ZUB"), bytes);
    lstrcpy(PackagePath, "C:\\PKG.ZUB");
    // PkgReadHeader runs only when PkgOpen succeeded, so the number returned belongs to the first
    // step that failed.
    if (!PkgOpen() || !PkgReadHeader()) return FatalError;
    return 0;
  }

  zubtest::TempMachine machine_;
};

// Installed sizes and archive lengths all differ, so a reader that mixed up the two, or two
// entries, would give wrong sums. The archives hold 100, 200 and 50 bytes, 350 in all, against an
// installed total of 6000.
PackageSpec ThreeEntries() {
  PackageSpec spec;
  spec.entries = {{"VORA.EXE", 1000, std::string(100, 'a')},
                  {"system\\ole2.dll", 2000, std::string(200, 'b')},
                  {"TOOL\\X.DAT", 3000, std::string(50, 'c')}};
  return spec;
}

TEST_F(PackageReader, ReadsEveryFieldInFileOrder) {
  // An ASSERT, because the checks below follow pointers that a failed read may leave null. The
  // ASSERTs on the counts guard the indexing in the same way.
  ASSERT_EQ(Read(BuildPackage(ThreeEntries())), 0);
  EXPECT_STREQ(PackageTitle, "Zubanet 2.6 Update");
  EXPECT_STREQ(HeaderRecordText, "ZUB26");
  EXPECT_STREQ(WelcomeText, "Welcome.\n\nSetup updates Zubanet.");
  EXPECT_STREQ(NotFoundText, "Setup could not find Zubanet.");
  EXPECT_EQ(NewDbVersion, 0x0602);
  ASSERT_EQ(PackageNumberCount, 2);
  EXPECT_EQ(PackageNumbers[0], 7u);
  EXPECT_EQ(PackageNumbers[1], 9u);
  ASSERT_EQ(ReservedPairs.count, 1);
  EXPECT_STREQ(ReservedPairs.firsts[0], "a");
  EXPECT_STREQ(ReservedPairs.seconds[0], "b");
  ASSERT_EQ(RenameRules.count, 2);
  EXPECT_STREQ(RenameRules.firsts[0], "TOOL\\*.INI");
  EXPECT_STREQ(RenameRules.seconds[0], "");
  EXPECT_STREQ(RenameRules.firsts[1], "OLD.DAT");
  EXPECT_STREQ(RenameRules.seconds[1], "NEW.DAT");
  ASSERT_EQ(PackageDirs.count, 2);
  EXPECT_STREQ(PackageDirs.firsts[0], "TOOL");
  EXPECT_STREQ(PackageDirs.firsts[1], "IDB");
  // Directories have no second name, so that array is absent even though the list is not empty.
  EXPECT_EQ(PackageDirs.seconds, nullptr);
  ASSERT_EQ(AcceptedBuildCount, 2);
  EXPECT_EQ(AcceptedBuilds[0], 0x035A);
  EXPECT_EQ(AcceptedBuilds[1], 0x0502);
  ASSERT_NE(PackageTable, nullptr);
  ASSERT_EQ(PackageTable->count, 3);
  EXPECT_STREQ(PackageTable->entry[1]->name, "system\\ole2.dll");
  EXPECT_EQ(PackageTable->entry[1]->installedSize, 2000u);
  EXPECT_EQ(PackageTable->entry[1]->archiveSize, 200u);
  // With -X the marker resource is not read.
  EXPECT_STREQ(MarkerText, "");
  // A package named by path begins at position 0 of its file; only the marker resource gives
  // another start.
  EXPECT_EQ(PackageOffset, 0u);
  // The file stays open after the header is read, and 0 stands for no open file.
  EXPECT_NE(PackageFile, 0);
}

TEST_F(PackageReader, ArchivesLieBackToBackBehindTheTable) {
  size_t tableEnd = 0;
  std::string bytes = BuildPackage(ThreeEntries(), &tableEnd);
  ASSERT_EQ(Read(bytes), 0);
  // An archive's offset is the end of the table plus the archive sizes before it: 0 for the first,
  // 100 for the second, 100 + 200 = 300 for the third.
  EXPECT_EQ(PackageTable->entry[0]->archiveOffset, tableEnd);
  EXPECT_EQ(PackageTable->entry[1]->archiveOffset, tableEnd + 100);
  EXPECT_EQ(PackageTable->entry[2]->archiveOffset, tableEnd + 300);
  // The total adds installed sizes, 1000 + 2000 + 3000, and not the archive sizes.
  EXPECT_EQ(PackageTable->totalSize, 6000u);
}

TEST_F(PackageReader, EmptyListsAllocateNoArrays) {
  PackageSpec spec;
  // The PackageSpec constructor fills these lists with typical values, so they must be emptied one
  // by one; the entries start out empty.
  spec.numbers.clear();
  spec.reservedPairs.clear();
  spec.renames.clear();
  spec.dirs.clear();
  spec.builds.clear();
  ASSERT_EQ(Read(BuildPackage(spec)), 0);
  EXPECT_EQ(PackageNumbers, nullptr);
  EXPECT_EQ(RenameRules.count, 0);
  EXPECT_EQ(RenameRules.firsts, nullptr);
  EXPECT_EQ(RenameRules.seconds, nullptr);
  EXPECT_EQ(PackageDirs.firsts, nullptr);
  EXPECT_EQ(AcceptedBuildCount, 0);
  // Unlike the lists, the table is allocated even when it has no entries, so its count can be read
  // without a null check.
  ASSERT_NE(PackageTable, nullptr);
  EXPECT_EQ(PackageTable->count, 0);
  EXPECT_EQ(PackageTable->totalSize, 0u);
}

// Each string field takes field size - 1 characters whole and refuses one more.
TEST_F(PackageReader, StringsFillTheirFieldsAndNoMore) {
  struct Field {
    const char* what;
    size_t fieldSize;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*set)(PackageSpec&, const std::string&);
    const char* held;  // where the text lands, null when it is not kept
  };
  const Field fields[] = {
      {"reserved 1", 144, [](PackageSpec& s, const std::string& t) { s.reserved1 = t; }, nullptr},
      {"reserved 2", 64, [](PackageSpec& s, const std::string& t) { s.reserved2 = t; }, nullptr},
      {"reserved 3", 128, [](PackageSpec& s, const std::string& t) { s.reserved3 = t; }, nullptr},
      {"title", 64, [](PackageSpec& s, const std::string& t) { s.title = t; }, PackageTitle},
      {"record", 32, [](PackageSpec& s, const std::string& t) { s.record = t; }, HeaderRecordText},
      {"welcome", 512, [](PackageSpec& s, const std::string& t) { s.welcome = t; }, WelcomeText},
      {"not found", 256, [](PackageSpec& s, const std::string& t) { s.notFound = t; },
       NotFoundText},
      {"rename", 128, [](PackageSpec& s, const std::string& t) { s.renames[1].second = t; },
       nullptr},
      {"dir", 128, [](PackageSpec& s, const std::string& t) { s.dirs[0] = t; }, nullptr},
  };
  for (size_t row = 0; row < sizeof(fields) / sizeof(fields[0]); ++row) {
    const Field& field = fields[row];
    for (size_t extra = 0; extra < 2; ++extra) {
      SetUp();
      PackageSpec spec;
      // The field size counts the terminating null. For the title, 64, the first pass makes 63
      // characters and must succeed; the second makes 64 and must give fatal error 5.
      std::string text(field.fieldSize - 1 + extra, 'x');
      field.set(spec, text);
      WORD result = Read(BuildPackage(spec));
      EXPECT_EQ(result, extra ? 5 : 0)
          << "row " << row << " (" << field.what << ") length " << text.size();
      if (!extra && field.held) {
        EXPECT_EQ(std::string(field.held), text) << "row " << row;
      }
      // The directory's text is reached through an array that exists only after the read, so its
      // address cannot stand in the table of fields and is looked up here.
      if (!extra && std::string(field.what) == "dir") {
        EXPECT_EQ(std::string(PackageDirs.firsts[0]), text) << "row " << row;
      }
      // Closes this pass before the next SetUp resets the state; TearDown would close only the
      // last one.
      PkgClose();
    }
  }
}

TEST_F(PackageReader, AcceptedBuildsHoldAtMost64Words) {
  PackageSpec spec;
  spec.builds.assign(64, 0x0502);
  // A different value in the last slot shows that the 64th word is really read and stored at index
  // 63.
  spec.builds[63] = 0x0777;
  ASSERT_EQ(Read(BuildPackage(spec)), 0);
  EXPECT_EQ(AcceptedBuildCount, 64);
  EXPECT_EQ(AcceptedBuilds[63], 0x0777);
  PkgClose();

  SetUp();
  spec.builds.assign(65, 0x0502);
  EXPECT_EQ(Read(BuildPackage(spec)), 5);
  // A list that is too long is refused as a whole: the count stays 0 and is not cut to 64.
  EXPECT_EQ(AcceptedBuildCount, 0);
}

// Names are joined onto DestDir and written to: anything that could leave it
// is a damaged package.
TEST_F(PackageReader, EntryNamesMustStayInsideTheDestination) {
  struct Row {
    // A std::string and not a char pointer, so that the row with a null byte inside keeps all its
    // 10 bytes on the way into the package.
    std::string name;
    WORD expected;
  };
  // A part is refused as a parent only when it is exactly "..", so "..A\B.." passes, and both
  // slashes separate parts, so "TOOL/../X.DAT" fails. Control bytes such as 0x01 and 0x1F are
  // refused, while 0x7F and 0xE9 are accepted. The two long rows sit on either side of
  // ENTRY_NAME_MAX.
  const Row rows[] = {
      {"VORA.EXE", 0},
      {"system\\ole2.dll", 0},
      {"IDB\\MERGE.DB", 0},
      {"..A\\B..", 0},
      {"A\\.\\B", 0},
      {std::string(ENTRY_NAME_MAX, 'n'), 0},
      {std::string(ENTRY_NAME_MAX + 1, 'n'), 6},
      {"", 6},
      {"\\WINDOWS\\WIN.INI", 6},
      {"/etc/passwd", 6},
      {"C:\\AUTOEXEC.BAT", 6},
      {"C:X.DAT", 6},
      {"..\\X.DAT", 6},
      {"TOOL\\..\\..\\X.DAT", 6},
      {"TOOL/../X.DAT", 6},
      {"..", 6},
      {"TOOL\\", 6},
      {"TOOL\\\\X.DAT", 6},
      {std::string("X.DAT\0.EXE", 10), 6},
      // What no file name can hold, so that setup could never create it.
      {"A|B.DAT", 6},
      {"*.DAT", 6},
      {"A?.DAT", 6},
      {"A<B", 6},
      {"A>B", 6},
      {"\"A\"", 6},
      {"TOOL\\A\x01.DAT", 6},
      {"A\x1F", 6},
      {"+,;=[]\x7F\xE9.DAT", 0},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    SetUp();
    PackageSpec spec;
    // The sizes and the archive are the same valid ones for all rows, so the name alone decides
    // the result. A bad entry name gives 6, while a bad name in the header's lists gives 5.
    spec.entries = {{rows[row].name, 10, "0123456789"}};
    EXPECT_EQ(Read(BuildPackage(spec)), rows[row].expected) << "row " << row;
    PkgClose();
  }
}

// The directories are made, and the renames carried out, under DestDir: a
// directory or a pattern is a relative path like an entry (a pattern may
// have wildcards in its file name), a replacement a plain name or "*.EXT".
TEST_F(PackageReader, ListNamesMustStayInsideTheDestination) {
  enum Kind { Dir, Pattern, Replacement };
  struct Row {
    Kind kind;
    std::string name;
    WORD expected;
    WORD problem;  // PackageDamage's, when refused
  };
  // Some rows break two rules and so fix which one is reported. The replacement "../NEW.DAT" gives
  // NAME_NOT_PLAIN for its separator, and only a bare ".." gives NAME_PARENT; the pattern "\*.INI"
  // is rooted, and its wildcard is in an allowed place. "*." passes as a replacement with an empty
  // extension.
  const Row rows[] = {
      {Dir, "TOOL", 0, 0},
      {Dir, "TOOL\\SUB\\DEEP", 0, 0},
      {Dir, "TOOL/SUB", 0, 0},
      {Dir, std::string(127, 'd'), 0, 0},
      {Dir, "..", 5, NAME_PARENT},
      {Dir, "TOOL\\..\\..", 5, NAME_PARENT},
      {Dir, "\\WINDOWS", 5, NAME_ROOTED},
      {Dir, "/tmp", 5, NAME_ROOTED},
      {Dir, "C:\\DOS", 5, NAME_DRIVE},
      {Dir, "D:", 5, NAME_DRIVE},
      {Dir, "", 5, NAME_EMPTY},
      {Dir, "TOOL\\", 5, NAME_EMPTY_PART},
      {Dir, "TO*L", 5, NAME_WILDCARD},
      {Dir, "TO|L", 5, NAME_BAD_BYTE},
      {Dir, "TO\x07L", 5, NAME_BAD_BYTE},
      {Pattern, "TOOL\\*.INI", 0, 0},
      {Pattern, "*.*", 0, 0},
      {Pattern, "DATA??.DAT", 0, 0},
      {Pattern, "*\\X.INI", 5, NAME_WILDCARD},
      {Pattern, "..\\*.INI", 5, NAME_PARENT},
      {Pattern, "C:\\*.INI", 5, NAME_DRIVE},
      {Pattern, "\\*.INI", 5, NAME_ROOTED},
      {Pattern, "A|B.INI", 5, NAME_BAD_BYTE},
      {Replacement, "NEW.DAT", 0, 0},
      {Replacement, "*.BAK", 0, 0},
      {Replacement, "*.", 0, 0},
      {Replacement, "TOOL\\NEW.DAT", 5, NAME_NOT_PLAIN},
      {Replacement, "../NEW.DAT", 5, NAME_NOT_PLAIN},
      {Replacement, "..", 5, NAME_PARENT},
      {Replacement, "C:NEW.DAT", 5, NAME_DRIVE},
      {Replacement, "*BAK", 5, NAME_WILDCARD},
      {Replacement, "*.B?K", 5, NAME_WILDCARD},
      {Replacement, "NE*.DAT", 5, NAME_WILDCARD},
      {Replacement, "*.\\BAK", 5, NAME_NOT_PLAIN},
      {Replacement, "NEW|.DAT", 5, NAME_BAD_BYTE},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    SetUp();
    PackageSpec spec;
    // The name under test always comes second, behind a valid one, so the reader must get past
    // item 0 and report item 1. The other half of a rename pair is valid too, which leaves a
    // single cause for a refusal.
    if (rows[row].kind == Dir) spec.dirs = {"IDB", rows[row].name};
    if (rows[row].kind == Pattern) spec.renames = {{"A.OLD", "A.NEW"}, {rows[row].name, ""}};
    if (rows[row].kind == Replacement)
      spec.renames = {{"A.OLD", "A.NEW"}, {"B.OLD", rows[row].name}};
    spec.entries = {{"VORA.EXE", 10, "0123456789"}};
    EXPECT_EQ(Read(BuildPackage(spec)), rows[row].expected) << "row " << row;
    if (rows[row].expected) {
      // Beyond the fatal error number, PackageDamage tells which list was being read, the item
      // counted from 0, and the rule that the name broke.
      EXPECT_EQ(PackageDamage.field, rows[row].kind == Dir ? PKG_AT_DIRS : PKG_AT_RENAMES)
          << "row " << row;
      EXPECT_EQ(PackageDamage.item, 1) << "row " << row;
      EXPECT_EQ(PackageDamage.why, PKG_BAD_NAME) << "row " << row;
      EXPECT_EQ(PackageDamage.problem, rows[row].problem) << "row " << row;
      EXPECT_EQ(PackageTable, nullptr) << "row " << row << ": the table was read all the same";
    }
    PkgClose();
  }
}

TEST_F(PackageReader, DamagedPackagesGiveTheirFatalErrors) {
  size_t tableEnd = 0;
  const std::string whole = BuildPackage(ThreeEntries(), &tableEnd);
  // With no entries the header ends in the table count, so cutting one or two bytes off its end
  // lands inside or before that count.
  const std::string header = BuildHeader(PackageSpec{});  // no entries
  PackageSpec lastEntryBytes;
  lastEntryBytes.entries = {{"TOOL\\X.DAT", 3000, ""}};
  // Subtracting the header without entries leaves the encoded length of the last entry alone. Then
  // tableEnd - entryBytes is where that entry begins, and small additions to it cut inside its
  // name length or its name.
  const size_t entryBytes = BuildHeader(lastEntryBytes).size() - header.size();
  PackageSpec wrapping = ThreeEntries();
  // Only the declared size is huge; the archive still has 200 bytes. The third offset would be
  // tableEnd + 100 + 0xFFFFFFF0, which no longer fits in 32 bits.
  wrapping.entries[1].archiveSize = 0xFFFFFFF0;

  struct Row {
    const char* what;
    std::string bytes;
    WORD expected;
  };
  // The cut inside the title keeps 31 bytes: the signature (2), "reserved one" with its length (2
  // + 12), "r2" and "r3" (2 + 2 each), the title's length (2) and five of its characters. The last
  // row succeeds because reading the table does not need the archives to be there.
  const Row rows[] = {
      {"empty file", "", 18},
      {"cut inside the signature", "R", 18},
      {"another signature", "SR" + whole.substr(2), 18},
      {"cut right after the signature", "RS", 5},
      {"cut inside the first string's length", "RS\x05", 5},
      {"cut inside the title", whole.substr(0, 2 + 2 + 12 + 2 + 2 + 2 + 2 + 2 + 5), 5},
      {"cut before the table count", header.substr(0, header.size() - 2), 5},
      {"cut inside the table count", header.substr(0, header.size() - 1), 5},
      {"cut inside the last entry's name length", whole.substr(0, tableEnd - entryBytes + 1), 6},
      {"cut inside the last entry's name", whole.substr(0, tableEnd - entryBytes + 5), 6},
      {"cut inside the last entry's sizes", whole.substr(0, tableEnd - 3), 6},
      {"offsets that pass 4 GiB", BuildPackage(wrapping), 6},
      {"cut right behind the table", whole.substr(0, tableEnd), 0},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    SetUp();
    EXPECT_EQ(Read(rows[row].bytes), rows[row].expected) << "row " << row << ": " << rows[row].what;
    PkgClose();
  }
}

// Every cut of a package: no crash, and the header and table read whole
// exactly when the cut lies at or behind the end of the table.
TEST_F(PackageReader, EveryTruncationFailsCleanlyOrReadsWhole) {
  size_t tableEnd = 0;
  const std::string whole = BuildPackage(ThreeEntries(), &tableEnd);
  // Runs one byte past the end of the table, so both sides of the boundary are tried: tableEnd - 1
  // must fail, tableEnd and tableEnd + 1 must succeed.
  for (size_t length = 0; length <= tableEnd + 1; ++length) {
    SetUp();
    WORD result = Read(whole.substr(0, length));
    if (length >= tableEnd)
      EXPECT_EQ(result, 0) << "cut at " << length;
    else
      EXPECT_TRUE(result == 18 || result == 5 || result == 6)
          << "cut at " << length << " gave " << result;
    PkgClose();
  }
}

TEST_F(PackageReader, MissingPackageFileIsError3) {
  // Nothing was written under this name, so PkgOpen itself must fail and leave no file handle
  // behind.
  lstrcpy(PackagePath, "C:\\NONE.ZUB");
  EXPECT_EQ(PkgOpen(), 0);
  EXPECT_EQ(FatalError, 3);
  EXPECT_EQ(PackageFile, 0);
}

TEST_F(PackageReader, CloseIsSafeInEveryState) {
  EXPECT_EQ(PkgClose(), 1);  // nothing opened
  // The signature alone gets the reader past error 18 and then stops it at the first string, so
  // the next close meets a package that was opened but only partly read.
  EXPECT_EQ(Read("RS"), 5);
  EXPECT_EQ(PkgClose(), 1);
  EXPECT_EQ(PackageFile, 0);
  EXPECT_EQ(PackageTable, nullptr);
  EXPECT_EQ(CopyBuffer, nullptr);
  EXPECT_EQ(PkgClose(), 1);
}

// The marker resource of the program's own file.
class MarkerResource : public PackageReader {
 protected:
  // Lays out the resource as the reader expects it: 8 bytes for the name with its null, the offset
  // in 4 bytes with the lowest first (5 becomes 05 00 00 00), then up to 20 bytes of text. Shorter
  // text is ended by the zeros of the memset; 20 characters leave no terminator. The buffer and
  // the entry are members, so they last until TearDown withdraws the table.
  void Register(uint32_t offset, const std::string& text) {
    std::memset(marker_, 0, sizeof(marker_));
    std::memcpy(marker_, "_VezoZ_", 8);
    for (int i = 0; i < 4; ++i) marker_[8 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    std::memcpy(marker_ + 12, text.data(), std::min<size_t>(text.size(), 20));
    entry_ = {10, MARKER_RESOURCE_ID, marker_, sizeof(marker_)};
    w16::RegisterResourceTable(&entry_, 1);
  }
  // The package is closed first, then the table is withdrawn, so that no later test finds a
  // resource whose memory has gone.
  void TearDown() override {
    PackageReader::TearDown();
    w16::RegisterResourceTable(nullptr, 0);
  }
  char marker_[MARKER_RESOURCE_SIZE];
  w16::ResourceEntry entry_{};
};

TEST_F(MarkerResource, MissingResourceOrZeroOffsetIsError1) {
  w16::RegisterResourceTable(nullptr, 0);
  EXPECT_EQ(PkgOpen(), 0);
  EXPECT_EQ(FatalError, 1);
  EXPECT_EQ(PackageFile, 0);
  PkgClose();

  SetUp();
  // The resource is complete apart from its offset, so the zero alone must cause the error.
  Register(0, "TEXT");
  EXPECT_EQ(PkgOpen(), 0);
  EXPECT_EQ(FatalError, 1);
  EXPECT_STREQ(PackagePath, "");  // stopped before the file name was asked for
  EXPECT_EQ(PackageFile, 0);
}

TEST_F(MarkerResource, OffsetAndTextComeFromTheResource) {
  Register(5, "DEMO 2.6");
  // PkgOpen succeeds on the strength of the resource alone; whether a package really lies at the
  // offset shows only when PkgReadHeader looks for the signature.
  ASSERT_EQ(PkgOpen(), 1);
  EXPECT_EQ(PackageOffset, 5u);
  EXPECT_STREQ(MarkerText, "DEMO 2.6");
  EXPECT_STRNE(PackagePath, "");  // the program's own file
  // This test program carries no package at position 5.
  EXPECT_EQ(PkgReadHeader(), 0);
  EXPECT_EQ(FatalError, 18);
}

TEST_F(MarkerResource, UnterminatedTextIsCutAt19) {
  // Twenty characters fill the text area and leave no null, so the reader must end the string
  // itself and keeps 19 of them.
  Register(5, std::string(20, 'T'));
  ASSERT_EQ(PkgOpen(), 1);
  EXPECT_EQ(std::string(MarkerText), std::string(19, 'T'));
}

}  // namespace
