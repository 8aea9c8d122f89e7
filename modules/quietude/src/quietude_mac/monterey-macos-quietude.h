// Monterey (12.x) and every later major: Focus state from the JSON files of the user's Focus
// database, "~/Library/DoNotDisturb/DB/". Class operations only: the class
// is never instantiated (alloc refuses).
#pragma once

#import <Foundation/Foundation.h>

#include <stdbool.h>

@interface MontereyQuietude : NSObject
// A focus is on (by assertion, or by a schedule of the active mode) and this
// application is not on the active mode's allowed list.
+ (bool)isEnabled;
// This application's bundle identifier is on the active mode's allowed list.
+ (bool)allowedForBundleId;
// The mode of the first assertion record; "NONE" without records; nil when
// that record names no mode.
+ (id)getActiveFocusMode;
// At least one assertion record exists.
+ (bool)enabledByAssertion;
// The parsed file at path ("~" expanded), or nil when it is missing (silent)
// or cannot be read or parsed (logged).
+ (id)readJSONData:(NSString*)path;
// A trigger of the active mode covers the current time.
+ (bool)enabledBySchedule;
+ (id)alloc;
@end
