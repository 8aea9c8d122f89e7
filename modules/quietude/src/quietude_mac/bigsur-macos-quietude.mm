// Big Sur (10.16 and 11.x): a property list of manual and scheduled settings,
// stored as data under "dnd_prefs".
#import <Foundation/Foundation.h>

#import "quietude_mac/bigsur-macos-quietude.h"
#import "quietude_mac/quietude-time.h"

bool getBigSurMacOSQuietude(void) {
  NSUserDefaults* defaults = [[[NSUserDefaults alloc] initWithSuiteName:@"com.apple.ncprefs"] autorelease];
  NSData* data = [defaults dataForKey:@"dnd_prefs"];
  if (data == nil) return false;
  id prefs = [NSPropertyListSerialization propertyListWithData:data options:0 format:NULL error:NULL];
  if (prefs == nil) return false;

  // A manual switch-on wins, whatever the schedule holds.
  id userPref = [prefs objectForKey:@"userPref"];
  if (userPref != nil && [[userPref objectForKey:@"enabled"] intValue] == 1) return true;

  id scheduled = [prefs objectForKey:@"scheduledTime"];
  if (scheduled == nil) return false;
  id enabled = [scheduled objectForKey:@"enabled"];
  id start = [scheduled objectForKey:@"start"];
  id end = [scheduled objectForKey:@"end"];
  if ([enabled intValue] != 1 || start == nil || end == nil) return false;
  return quietudeInsideWindow(quietudeNow(), [start intValue], [end intValue]);
}
