// Version dispatch and the one guard against platform exceptions.
#import "quietude_mac_system.h"
#import "quietude_mac/monterey-macos-quietude.h"

bool getQuietude(void) {
  NSOperatingSystemVersion version = [[NSProcessInfo processInfo] operatingSystemVersion];
  @try {
    if (version.majorVersion == 11 || (version.majorVersion == 10 && version.minorVersion >= 16)) {
      return getBigSurMacOSQuietude();
    }
    if (version.majorVersion == 12) {
      return [MontereyQuietude isEnabled];
    }
    return getOldMacOSQuietude();
  } @catch (NSException* exception) {
    NSLog(@"Failed to detect Quietude status: %@", exception);
  }
  return false;
}

int64_t quietudeNow(void) {
  NSDateComponents* parts =
      [[NSCalendar currentCalendar] components:(NSCalendarUnitHour | NSCalendarUnitMinute)
                                      fromDate:[NSDate date]];
  return (int64_t)[parts hour] * 60 + (int64_t)[parts minute];
}

bool quietudeInsideWindow(int64_t now, int32_t start, int32_t end) {
  if (start < end) return now >= start && now < end;
  if (start > end) return now >= start || now < end;
  return false;
}
