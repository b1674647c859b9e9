// find_test.cpp - directory searches: 8.3 names in upper case, attribute
// masks, "." and "..", the record's fields, the end of a search, the bound
// on searches in progress, volume labels.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <set>

#include "dos/find.h"
#include "files_fixture.h"

namespace filetest {
namespace {

// Checks directory searches on a prepared folder that mixes plain, read-only, hidden and system
// files with subdirectories and names DOS cannot show. A search starts with _dos_findfirst, which
// fills a record with the first match, and goes on by passing that same record to _dos_findnext
// until an error ends it. Names runs a whole search this way; its results are mostly compared as
// sets, because only the places of "." and ".." are fixed. The last tests cover slots shared
// between searches, directory stamps and volume labels.
class FindTest : public FilesTest {
 protected:
  void SetUp() override {
    Open("[drive C]\nlabel=ZubDisk\n");
    Put("drive_c/ZUB25/VORA.EXE", "12345");
    Put("drive_c/ZUB25/lower.txt");
    // This and the next name are two files on a case-sensitive host but one name in DOS, so a
    // search must give A.TXT only once.
    Put("drive_c/ZUB25/a.txt");
    Put("drive_c/ZUB25/A.TXT");
    // Neither this name nor .profile fits the 8.3 form, and no expected list below holds them, not
    // even where hidden files are asked for.
    Put("drive_c/ZUB25/Long File Name.txt");
    Put("drive_c/ZUB25/.profile");
    Put("drive_c/ZUB25/RO.TXT");
    fs::permissions(Host("drive_c/ZUB25/RO.TXT"), fs::perms::owner_write | fs::perms::group_write |
                                                      fs::perms::others_write,
                    fs::perm_options::remove);
    Put("drive_c/ZUB25/HIDDEN.TXT");
    Put("drive_c/ZUB25/SYS.BIN");
    MakeDir("drive_c/ZUB25/IDB");
    MakeDir("drive_c/ZUB25/SECRET");
    // The attributes are set through the layer once the files exist. A failure here stops the
    // test, since the expected lists depend on them.
    ASSERT_EQ(_dos_setfileattr("C:\\ZUB25\\HIDDEN.TXT", _A_HIDDEN | _A_ARCH), 0u);
    // Setting the system bit alone also clears the archive bit, as the record test below expects.
    ASSERT_EQ(_dos_setfileattr("C:\\ZUB25\\SYS.BIN", _A_SYSTEM), 0u);
    ASSERT_EQ(_dos_setfileattr("C:\\ZUB25\\SECRET", _A_HIDDEN), 0u);
  }

  // Every name a search gives, "." and ".." first when they come.
  std::vector<std::string> Names(const char* pattern, unsigned mask) {
    std::vector<std::string> names;
    struct find_t info;
    // The loop stops at any error, so a bad path and a search without matches both give an empty
    // list; tests that care about the code call the functions directly.
    for (unsigned error = _dos_findfirst(pattern, mask, &info); error == 0; error = _dos_findnext(&info))
      names.push_back(info.name);
    return names;
  }
  // A set hides repeated names, so a test that must rule them out also compares the list's size.
  static std::set<std::string> AsSet(const std::vector<std::string>& names) {
    return std::set<std::string>(names.begin(), names.end());
  }
};

TEST_F(FindTest, MasksLetOrdinaryFilesThroughAndTheRestOnlyWhenAsked) {
  // These names come under every mask, even 0. RO.TXT is among them because the read-only and
  // archive bits do not keep a file out of a search.
  const std::set<std::string> plain = {"VORA.EXE", "LOWER.TXT", "A.TXT", "RO.TXT"};
  // A name with two special bits needs both in the mask: SECRET, a hidden directory, is missing
  // from the rows that ask for only directories or only hidden files.
  struct Case {
    unsigned mask;
    std::set<std::string> extra;
  } cases[] = {
      {0, {}},
      {_A_RDONLY | _A_ARCH, {}},
      {_A_SUBDIR, {".", "..", "IDB"}},
      {_A_HIDDEN, {"HIDDEN.TXT"}},
      {_A_SYSTEM, {"SYS.BIN"}},
      {_A_HIDDEN | _A_SUBDIR, {".", "..", "IDB", "SECRET", "HIDDEN.TXT"}},
      {_A_HIDDEN | _A_SYSTEM | _A_SUBDIR, {".", "..", "IDB", "SECRET", "HIDDEN.TXT", "SYS.BIN"}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::set<std::string> expected = plain;
    expected.insert(cases[i].extra.begin(), cases[i].extra.end());
    std::vector<std::string> names = Names("C:\\ZUB25\\*.*", cases[i].mask);
    EXPECT_EQ(AsSet(names), expected) << "row " << i;
    EXPECT_EQ(names.size(), expected.size()) << "row " << i << ": a name came twice";
    if (cases[i].extra.count(".")) {
      ASSERT_GE(names.size(), 2u);
      EXPECT_EQ(names[0], ".") << "row " << i;
      EXPECT_EQ(names[1], "..") << "row " << i;
    }
  }
}

// A lone * matches names without an extension, so it finds IDB but not VORA.EXE, while *.* matches
// both kinds. Forward slashes and lower case work in a pattern too.
TEST_F(FindTest, PatternsAndPlaces) {
  struct Case {
    const char* pattern;
    unsigned mask;
    std::set<std::string> names;
  } cases[] = {
      {"C:\\ZUB25\\*.TXT", 0, {"LOWER.TXT", "A.TXT", "RO.TXT"}},
      {"c:/zub25/v*.*", 0, {"VORA.EXE"}},
      {"C:\\ZUB25\\*", _A_SUBDIR, {".", "..", "IDB"}},
      {"C:\\ZUB25\\IDB\\*.*", _A_SUBDIR, {".", ".."}},
      {"C:\\*.*", _A_SUBDIR, {"ZUB25", "WINDOWS"}},  // the root has no "." or ".."
      {"C:\\ZUB25\\VORA.EXE", 0, {"VORA.EXE"}},
      {"C:\\ZUB25\\NOTHING.*", 0, {}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(AsSet(Names(cases[i].pattern, cases[i].mask)), cases[i].names) << "row " << i;
}

// VORA.EXE holds the 5 bytes "12345", the other files the single byte Put writes by default, and a
// directory reports size 0.
TEST_F(FindTest, TheRecordCarriesAttributesSizeAndStamp) {
  struct Case {
    const char* pattern;
    unsigned mask;
    unsigned attrib;
    DWORD size;
  } cases[] = {
      {"C:\\ZUB25\\VORA.EXE", 0, _A_ARCH, 5},
      {"C:\\ZUB25\\RO.TXT", 0, _A_RDONLY | _A_ARCH, 1},
      {"C:\\ZUB25\\IDB", _A_SUBDIR, _A_SUBDIR, 0},
      {"C:\\ZUB25\\HIDDEN.TXT", _A_HIDDEN, _A_HIDDEN | _A_ARCH, 1},
      {"C:\\ZUB25\\SYS.BIN", _A_SYSTEM, _A_SYSTEM, 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    struct find_t info;
    ASSERT_EQ(_dos_findfirst(cases[i].pattern, cases[i].mask, &info), 0u) << "row " << i;
    // The field may be a signed char, so it is made unsigned before it is compared with the mask.
    EXPECT_EQ(static_cast<unsigned char>(info.attrib), cases[i].attrib) << "row " << i;
    EXPECT_EQ(info.size, cases[i].size) << "row " << i;
    // The top 7 bits of the date hold the year counted from 1980, so 2020 is stored as 40.
    EXPECT_GE(info.wr_date >> 9, 2020 - 1980) << "row " << i;  // written today
  }
}

TEST_F(FindTest, SearchesEndCleanly) {
  struct find_t info;
  EXPECT_EQ(_dos_findfirst("C:\\MISSING\\*.*", 0, &info), static_cast<unsigned>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_findfirst("Q:\\*.*", 0, &info), static_cast<unsigned>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(_dos_findfirst("C:\\ZUB25\\*.XYZ", 0, &info), static_cast<unsigned>(ERROR_NO_MORE_FILES));
  // A pattern without wildcards is a search with one match: the next call ends it, and calling
  // again gives the same answer.
  ASSERT_EQ(_dos_findfirst("C:\\ZUB25\\VORA.EXE", 0, &info), 0u);
  EXPECT_EQ(_dos_findnext(&info), static_cast<unsigned>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(_dos_findnext(&info), static_cast<unsigned>(ERROR_NO_MORE_FILES));
  // A record that no _dos_findfirst has filled must end at once too.
  struct find_t blank = {};
  EXPECT_EQ(_dos_findnext(&blank), static_cast<unsigned>(ERROR_NO_MORE_FILES));
}

TEST_F(FindTest, AbandonedSearchesAreReusedAndNeverContinueAnother) {
  struct find_t first;
  ASSERT_EQ(_dos_findfirst("C:\\ZUB25\\*.*", 0, &first), 0u);
  // None of these searches is run to its end, so there are five more than there are slots even
  // without the first one.
  std::vector<struct find_t> later(w16::kMaxSearches + 5);
  for (struct find_t& info : later) ASSERT_EQ(_dos_findfirst("C:\\ZUB25\\*.TXT", 0, &info), 0u);
  // The oldest search gave up its slot: it ends, and does not run on in another's.
  EXPECT_EQ(_dos_findnext(&first), static_cast<unsigned>(ERROR_NO_MORE_FILES));
  std::set<std::string> rest;
  struct find_t& newest = later.back();
  // The first match came with _dos_findfirst, so it has to be added before the loop fetches the
  // others.
  rest.insert(newest.name);
  while (_dos_findnext(&newest) == 0) rest.insert(newest.name);
  EXPECT_EQ(rest, (std::set<std::string>{"LOWER.TXT", "A.TXT", "RO.TXT"}));
}

// "." and ".." carry the directory's own stamp as the host has it when the
// search starts: before its listing is read, once it is cached, and after
// the host changed the directory's time behind the layer's back.
TEST_F(FindTest, DotEntriesShowTheDirectorysStampAtTheSearch) {
  auto setYear = [this](int year) {
    struct tm when = {};
    when.tm_year = year - 1900;
    when.tm_mon = 5;
    when.tm_mday = 15;
    // Noon in the middle of June keeps the year the same whatever the time zone, and -1 lets
    // mktime work out daylight saving time.
    when.tm_hour = 12;
    when.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host("drive_c/ZUB25/IDB").c_str(), times, 0), 0);
  };
  // The steps build on each other: the first reads the listing, the second finds it cached, the
  // third changes the time after that, and the fourth changes it and then looks up a name before
  // searching.
  struct Step {
    int year;          // the directory's year on the host before the step, 0 as it stands
    bool lookUpFirst;  // a lookup in the directory reads its listing before the search
  } steps[] = {{2001, true}, {0, false}, {2011, false}, {2004, true}};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    if (steps[i].year) setYear(steps[i].year);
    if (steps[i].lookUpFirst) {
      // The lookup is meant to fail: IDB is empty in this fixture, and creating a file there would
      // change the very stamp being tested.
      EXPECT_EQ(_lopen("C:\\ZUB25\\IDB\\MAIN.IDX", READ), HFILE_ERROR) << "step " << i;
    }
    // A step with year 0 takes the year of the step before it, so the first step must give one and
    // two zeros may not follow each other.
    int year = steps[i].year ? steps[i].year : steps[i - 1].year;
    struct find_t info;
    ASSERT_EQ(_dos_findfirst("C:\\ZUB25\\IDB\\*.*", _A_SUBDIR, &info), 0u) << "step " << i;
    EXPECT_STREQ(info.name, ".") << "step " << i;
    EXPECT_EQ((info.wr_date >> 9) + 1980, year) << "step " << i;
    ASSERT_EQ(_dos_findnext(&info), 0u) << "step " << i;
    EXPECT_STREQ(info.name, "..") << "step " << i;
    EXPECT_EQ((info.wr_date >> 9) + 1980, year) << "step " << i;
  }
}

// With _A_VOLID as the whole mask, the search gives the label and no files. The label was written
// as ZubDisk in machine.ini and comes back in upper case; drive A has none set, so its search ends
// at once.
TEST_F(FindTest, VolumeLabelAlone) {
  struct find_t info;
  ASSERT_EQ(_dos_findfirst("C:\\*.*", _A_VOLID, &info), 0u);
  EXPECT_STREQ(info.name, "ZUBDISK");
  EXPECT_EQ(info.attrib, _A_VOLID);
  EXPECT_EQ(_dos_findfirst("A:\\*.*", _A_VOLID, &info), static_cast<unsigned>(ERROR_NO_MORE_FILES));
}

}  // namespace
}  // namespace filetest
