// Before Big Sur: one preference flag.
#import <Foundation/Foundation.h>

#import "quietude_mac/old-macos-quietude.h"

bool getOldMacOSQuietude(void) {
  NSUserDefaults* defaults = [[[NSUserDefaults alloc] initWithSuiteName:@"com.apple.notificationcenterui"] autorelease];
  return [[defaults objectForKey:@"doNotDisturb"] boolValue];
}
