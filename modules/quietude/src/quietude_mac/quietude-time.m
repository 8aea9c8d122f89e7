// The readers' clock and daily window.
#import <Foundation/Foundation.h>

#import "quietude_mac/quietude-time.h"

int64_t quietudeNow(void) {
  NSDateComponents* parts = [[NSCalendar currentCalendar] components:(NSCalendarUnitHour | NSCalendarUnitMinute)
                                                            fromDate:[NSDate date]];
  return (int64_t)[parts hour] * 60 + (int64_t)[parts minute];
}

bool quietudeInsideWindow(int64_t now, int32_t start, int32_t end) {
  if (start < end) return now >= start && now < end;
  if (start > end) return now >= start || now < end;
  return false;
}
