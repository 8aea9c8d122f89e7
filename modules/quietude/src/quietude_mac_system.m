// Version dispatch and the one guard against platform exceptions.
#import <Foundation/Foundation.h>

#import "quietude_mac_system.h"
#import "quietude_mac/bigsur-macos-quietude.h"
#import "quietude_mac/monterey-macos-quietude.h"
#import "quietude_mac/old-macos-quietude.h"

bool getQuietude(void) {
  NSOperatingSystemVersion version = [[NSProcessInfo processInfo] operatingSystemVersion];
  @try {
    if (version.majorVersion == 11 || (version.majorVersion == 10 && version.minorVersion >= 16)) {
      return getBigSurMacOSQuietude();
    }
    // Focus state lives only in the Focus database from 12 on: the flag the
    // old reader reads is no longer the system's there, even when left over.
    if (version.majorVersion >= 12) {
      return [MontereyQuietude isEnabled];
    }
    return getOldMacOSQuietude();
  } @catch (NSException* exception) {
    NSLog(@"Failed to detect Quietude status: %@", exception);
  }
  return false;
}
