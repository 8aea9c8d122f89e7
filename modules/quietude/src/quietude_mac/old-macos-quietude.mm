// Before Big Sur, and from Ventura on: one preference flag.
#import "quietude_mac_system.h"

bool getOldMacOSQuietude(void) {
  NSUserDefaults* defaults =
      [[[NSUserDefaults alloc] initWithSuiteName:@"com.apple.notificationcenterui"] autorelease];
  return [[defaults objectForKey:@"doNotDisturb"] boolValue];
}
