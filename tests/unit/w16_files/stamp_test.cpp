// stamp_test.cpp - DOS dates and times from and to host times, in the
// machine's local time zone, with the clamps at 1980 and 2107.
#include <stdlib.h>
#include <time.h>

#include <string>

#include "dos/stamp.h"
#include "files_fixture.h"

namespace filetest {
namespace {

// Sets TZ for one test and puts the old one back.
class ZoneTest : public FilesTest {
 protected:
  // The base class sets up first. hadZone_ records separately whether TZ existed at all, because
  // an unset TZ and an empty one are different states and TearDown must bring back the right one.
  void SetUp() override {
    FilesTest::SetUp();
    const char* old = getenv("TZ");
    hadZone_ = old != nullptr;
    // The text is copied into a std::string because the pointer from getenv need not survive the
    // setenv calls that Zone makes later.
    if (old) oldZone_ = old;
  }
  // TZ belongs to the whole process, so a zone left behind would shift local times in whatever
  // test runs next.
  void TearDown() override {
    if (hadZone_) setenv("TZ", oldZone_.c_str(), 1);
    else unsetenv("TZ");
    // Changing the environment alone is not enough: tzset makes the C library read TZ again.
    tzset();
    FilesTest::TearDown();
  }
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  bool hadZone_ = false;
  std::string oldZone_;
};

// Packs years since 1980 into bits 9 to 15, the month into bits 5 to 8 and the day into bits 0 to
// 4. Nothing is range-checked. Date(1995, 8, 24) is 15 << 9 | 8 << 5 | 24 = 7680 + 256 + 24 =
// 7960. The year 2107 gives 127, the largest value seven bits hold.
WORD Date(int year, int month, int day) { return static_cast<WORD>(((year - 1980) << 9) | (month << 5) | day); }
// Seconds are stored halved to fit five bits, so odd seconds cannot be expressed. Time(22, 13, 20)
// is 45056 + 416 + 10 = 45482.
WORD Time(int hour, int minute, int second) { return static_cast<WORD>((hour << 11) | (minute << 5) | (second / 2)); }

TEST_F(ZoneTest, HostTimesGiveLocalDosStamps) {
  struct Case {
    const char* zone;
    time_t when;  // seconds since 1970 UTC
    WORD date, time;
  } cases[] = {
      {"UTC0", 315532800, Date(1980, 1, 1), Time(0, 0, 0)},         // the first DOS moment
      {"UTC0", 315532799, Date(1980, 1, 1), Time(0, 0, 0)},         // before it: clamped
      {"UTC0", 0, Date(1980, 1, 1), Time(0, 0, 0)},
      {"UTC0", 1700000001, Date(2023, 11, 14), Time(22, 13, 20)},   // odd second dropped
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1700000000, Date(2023, 11, 14), Time(23, 13, 20)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1690000000, Date(2023, 7, 22), Time(6, 26, 40)},  // summer
      {"EST5", 1700000000, Date(2023, 11, 14), Time(17, 13, 20)},
      {"UTC0", 4354819199, Date(2107, 12, 31), Time(23, 59, 58)},   // the last DOS moment
      {"UTC0", 4354819200, Date(2107, 12, 31), Time(23, 59, 58)},   // after it: clamped
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Zone(cases[i].zone);
    // Zero is no valid DOS date, since its month and day would both be 0, so a call that wrote no
    // date would fail every row.
    WORD date = 0, time = 0;
    w16::DosStampFromHost(cases[i].when, &date, &time);
    EXPECT_EQ(date, cases[i].date) << "row " << i;
    EXPECT_EQ(time, cases[i].time) << "row " << i;
  }
}

TEST_F(ZoneTest, StampsSurviveARoundTripThroughAFile) {
  Put("drive_c/STAMP.TXT", "x");
  struct Case {
    const char* zone;
    WORD date, time;
  } cases[] = {
      {"UTC0", Date(1980, 1, 1), Time(0, 0, 0)},
      {"UTC0", Date(1995, 8, 24), Time(9, 30, 58)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", Date(1995, 8, 24), Time(9, 30, 58)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", Date(2001, 2, 28), Time(23, 59, 58)},
      {"EST5EDT,M3.2.0,M11.1.0", Date(2038, 1, 19), Time(3, 14, 8)},
      {"UTC0", Date(2107, 12, 31), Time(23, 59, 58)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Zone(cases[i].zone);
    HFILE file = HFILE_ERROR;
    // ASSERT rather than EXPECT, because the rest of the row needs a valid handle.
    ASSERT_EQ(_dos_open("C:\\STAMP.TXT", DOS_O_RDWR, &file), 0u) << "row " << i;
    EXPECT_EQ(_dos_setftime(file, cases[i].date, cases[i].time), 0u) << "row " << i;
    EXPECT_EQ(_dos_close(file), 0u);
    // The file is closed and opened again so that the stamp is read through a new handle, not the
    // one that set it.
    ASSERT_EQ(_dos_open("C:\\STAMP.TXT", DOS_O_RDONLY, &file), 0u) << "row " << i;
    WORD date = 0, time = 0;
    EXPECT_EQ(_dos_getftime(file, &date, &time), 0u) << "row " << i;
    EXPECT_EQ(date, cases[i].date) << "row " << i;
    EXPECT_EQ(time, cases[i].time) << "row " << i;
    _dos_close(file);
  }
}

TEST_F(ZoneTest, StampsWithFieldsOutOfRangeAreRefused) {
  Zone("UTC0");
  Put("drive_c/STAMP.TXT", "x");
  HFILE file = HFILE_ERROR;
  ASSERT_EQ(_dos_open("C:\\STAMP.TXT", DOS_O_RDWR, &file), 0u);
  // The stamp before the refused calls is kept, so that the end of the test can show that none of
  // them changed it.
  WORD before = 0, beforeTime = 0;
  ASSERT_EQ(_dos_getftime(file, &before, &beforeTime), 0u);
  // Each row spoils a single field and leaves the others valid. The bad values still fit their bit
  // fields: month 13 fits in four bits and hour 24 in five. The last row holds 30 in the seconds
  // field, which stands for second 60.
  struct Case {
    WORD date, time;
  } cases[] = {
      {static_cast<WORD>((15 << 9) | (0 << 5) | 1), 0},    // month 0
      {static_cast<WORD>((15 << 9) | (13 << 5) | 1), 0},   // month 13
      {static_cast<WORD>((15 << 9) | (1 << 5) | 0), 0},    // day 0
      {Date(1995, 1, 1), static_cast<WORD>(24 << 11)},     // hour 24
      {Date(1995, 1, 1), static_cast<WORD>(60 << 5)},      // minute 60
      {Date(1995, 1, 1), static_cast<WORD>(30)},           // second 60
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(_dos_setftime(file, cases[i].date, cases[i].time), static_cast<unsigned>(ERROR_INVALID_DATA))
        << "row " << i;
  WORD after = 0, afterTime = 0;
  ASSERT_EQ(_dos_getftime(file, &after, &afterTime), 0u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(afterTime, beforeTime);
  // The test has opened a single file, and 77 is passed as a handle that must be refused. The
  // outputs can be reused here because their comparisons are already done.
  EXPECT_EQ(_dos_getftime(77, &after, &afterTime), static_cast<unsigned>(ERROR_INVALID_HANDLE));
  _dos_close(file);
}

}  // namespace
}  // namespace filetest
