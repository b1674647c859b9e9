// stamp.cpp - the DOS stamp conversions of stamp.h, through localtime_r and
// mktime (which honour TZ).
#include "dos/stamp.h"

#include <cstdlib>
#include <string>

namespace w16 {
namespace {

// tzset reads TZ again, and without TZ looks at the zone file on disk, at
// every call; a directory search stamps every entry it reports, so the zone
// is read again only when TZ has changed since the last stamp.
void ZoneUpToDate() {
  static bool read = false;   // tzset has run once
  static bool hadZone = false;  // TZ was set then
  static std::string zone;      // and held this
  const char* now = std::getenv("TZ");
  if (read && hadZone == (now != nullptr) && (now == nullptr || zone == now)) return;
  read = true;
  hadZone = now != nullptr;
  zone = now != nullptr ? now : "";
  tzset();
}

}  // namespace

void DosStampFromHost(time_t when, WORD* date, WORD* time) {
  struct tm local {};
  ZoneUpToDate();
  if (localtime_r(&when, &local) == nullptr) {
    *date = static_cast<WORD>((0 << 9) | (1 << 5) | 1);
    *time = 0;
    return;
  }
  int years = local.tm_year + 1900 - 1980;
  if (years < 0) {
    *date = static_cast<WORD>((1 << 5) | 1);
    *time = 0;
    return;
  }
  if (years > 127) {
    *date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = static_cast<WORD>((years << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second counts as 59
  *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
}

bool HostTimeFromDosStamp(WORD date, WORD time, time_t* when) {
  int day = date & 0x1F, month = (date >> 5) & 0x0F, years = date >> 9;
  int seconds = (time & 0x1F) * 2, minutes = (time >> 5) & 0x3F, hours = time >> 11;
  if (day == 0 || month == 0 || month > 12 || hours > 23 || minutes > 59 || seconds > 58)
    return false;
  struct tm local {};
  local.tm_year = years + 1980 - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = seconds;
  local.tm_isdst = -1;
  tzset();
  time_t result = mktime(&local);
  if (result == static_cast<time_t>(-1)) return false;
  *when = result;
  return true;
}

}  // namespace w16
