// Foundation pieces that GNUstep base lacks, declared as macOS documents
// them. Force-included into every Objective-C and Objective-C++ source built
// off macOS; a Mac build never sees this file.
//
// The layer also gives GNUstep the behaviour the addons rely on from a Mac
// user's session, from the environment only:
//   HOME                      the user's home: "~" expands to it, preference
//                             suites are $HOME/Library/Preferences/<suite>.plist
//   MACOS_STANDIN_VERSION     "major.minor.patch" (unset: 14.0.0)
//   MACOS_STANDIN_BUNDLE_ID   the host's bundle identifier (unset: none)
//   TZ                        the local time zone of the calendar
#pragma once

#if defined(__APPLE__)
#error "foundation_standin.h is for builds off macOS only"
#endif

#import <Foundation/Foundation.h>

typedef struct {
  NSInteger majorVersion;
  NSInteger minorVersion;
  NSInteger patchVersion;
} NSOperatingSystemVersion;

@interface NSProcessInfo (FoundationStandIn)
- (NSOperatingSystemVersion)operatingSystemVersion;
@end

@interface NSUserDefaults (FoundationStandIn)
// A view of one preference suite of the current user; a suite that does not
// exist has no keys.
- (id)initWithSuiteName:(NSString*)suiteName;
@end

@interface NSData (FoundationStandIn)
// The whole file; nil with *errorPtr set when it cannot be read.
+ (id)dataWithContentsOfFile:(NSString*)path options:(NSUInteger)readOptionsMask error:(NSError**)errorPtr;
@end
