// stamp.h - DOS packed file dates and times from and to host times.
//
// The DOS date holds years since 1980 (bits 15-9), month (8-5) and day
// (4-0); the time hours (15-11), minutes (10-5) and seconds / 2 (4-0). Both
// are local time, so the conversions follow TZ as the C library reads it.
#pragma once

#include <time.h>

#include "w16/windows.h"

namespace w16 {

// The DOS stamp of a host time: odd seconds are dropped; a time before
// 1980-01-01 00:00:00 gives that moment, one after 2107-12-31 23:59:58 that one.
void DosStampFromHost(time_t when, WORD* date, WORD* time);

// The host time of a DOS stamp; false when a field is out of its range
// (month 0 or above 12, day 0, hour above 23, minute above 59, seconds above 58).
bool HostTimeFromDosStamp(WORD date, WORD time, time_t* when);

}  // namespace w16
