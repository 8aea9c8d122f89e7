// What GNUstep base lacks, and where it answers differently from a Mac user's
// session, supplied from the environment (see include/foundation_standin.h).
#import "foundation_standin.h"
#import <GNUstepBase/GSMime.h>
#include <objc/runtime.h>

#include "nesting.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// ---- operating-system version ----------------------------------------------

@implementation NSProcessInfo (FoundationStandIn)
- (NSOperatingSystemVersion)operatingSystemVersion {
  NSOperatingSystemVersion version = {14, 0, 0};
  const char* text = getenv("MACOS_STANDIN_VERSION");
  if (text == NULL) return version;
  long parts[3] = {0, 0, 0};
  int i;
  for (i = 0; i < 3 && *text != '\0'; ++i) {
    char* end = NULL;
    parts[i] = strtol(text, &end, 10);
    if (end == text) break;
    text = (*end == '.') ? end + 1 : end;
    if (*end != '.') break;
  }
  version.majorVersion = parts[0];
  version.minorVersion = parts[1];
  version.patchVersion = parts[2];
  return version;
}
@end

// ---- home directory ----------------------------------------------------------

// GNUstep takes the home directory from the password database; a Mac session
// (and every tool of this project) means $HOME.
static NSString* standinHome(void) {
  const char* home = getenv("HOME");
  if (home == NULL || *home == '\0') return nil;
  return [NSString stringWithUTF8String:home];
}

static IMP originalExpandTilde = NULL;

static id standinExpandTilde(id self, SEL _cmd) {
  NSString* path = self;
  NSString* home = standinHome();
  if (home != nil && [path hasPrefix:@"~"] && ([path length] == 1 || [path characterAtIndex:1] == '/')) {
    return [home stringByAppendingString:[path substringFromIndex:1]];
  }
  return originalExpandTilde(self, _cmd);
}

// ---- bundle identifier -------------------------------------------------------

static IMP originalBundleIdentifier = NULL;

static id standinBundleIdentifier(id self, SEL _cmd) {
  if (self == [NSBundle mainBundle]) {
    const char* text = getenv("MACOS_STANDIN_BUNDLE_ID");
    return text == NULL ? nil : [NSString stringWithUTF8String:text];
  }
  return originalBundleIdentifier(self, _cmd);
}

// ---- nesting bounds -----------------------------------------------------------

// GNUstep's JSON and property-list parsers recurse once per nesting level
// without a bound (in parsing, building or freeing the tree), so a deeply
// nested file overflows the stack and kills the process; macOS refuses such
// JSON with an error. Refuse deep input the same way before GNUstep parses
// it (nesting.c counts each format as GNUstep's parser reads it).

static NSError* refusal(NSString* reason) {
  NSDictionary* info = [NSDictionary dictionaryWithObject:reason forKey:NSLocalizedDescriptionKey];
  return [NSError errorWithDomain:NSCocoaErrorDomain code:3840 userInfo:info];
}

static NSError* tooDeep(void) { return refusal(@"Too many nested arrays or dictionaries"); }

// The XML parser first converts a declared encoding to UTF-8 (so markup may
// arrive in UTF-16 or UTF-7); count what it will read.
static int xmlVerdict(NSData* data) {
  NSStringEncoding encoding = [GSMimeDocument encodingFromCharset:[GSMimeDocument charsetForXml:data]];
  if (encoding != NSUTF8StringEncoding && encoding != NSASCIIStringEncoding && encoding != GSUndefinedEncoding) {
    NSString* text = [[[NSString alloc] initWithData:data encoding:encoding] autorelease];
    data = [text dataUsingEncoding:NSUTF8StringEncoding];
    if (data == nil) return 0;  // the parser then reads nothing
  }
  return standinXMLPlistTooDeep([data bytes], [data length], kStandinMaxDepth);
}

enum { kPlistFine = 0, kPlistDeep = 1, kPlistBroken = 2 };

static int plistVerdict(NSData* data) {
  const unsigned char* bytes = [data bytes];
  NSUInteger length = [data length];
  switch (standinPlistFormat(bytes, length)) {
    case kStandinPlistBinary: return standinBinaryPlistTooDeep(bytes, length, kStandinMaxDepth);
    case kStandinPlistXML: return xmlVerdict(data);
    case kStandinPlistOpenStep: return standinOpenStepTooDeep(bytes, length, kStandinMaxDepth);
    // GNUstep's own serialisation, which no Mac reads as a property list.
    case kStandinPlistGNUstepBinary: return kPlistBroken;
  }
  return kPlistFine;
}

typedef id (*JSONParse)(id, SEL, NSData*, NSUInteger, NSError**);
static JSONParse originalJSONObject = NULL;

static id standinJSONObject(id self, SEL _cmd, NSData* data, NSUInteger options, NSError** error) {
  if (data != nil && standinJSONTooDeep([data bytes], [data length], kStandinMaxDepth)) {
    if (error != NULL) *error = tooDeep();
    return nil;
  }
  return originalJSONObject(self, _cmd, data, options, error);
}

// ---- property lists --------------------------------------------------------

// macOS answers nil (and an error) for data that is not a property list;
// GNUstep raises for some such data (a truncated or corrupt binary list).
typedef id (*PlistParse)(id, SEL, NSData*, NSUInteger, NSPropertyListFormat*, NSError**);
static PlistParse originalPropertyList = NULL;

static id standinPropertyList(id self, SEL _cmd, NSData* data, NSUInteger options, NSPropertyListFormat* format,
                              NSError** error) {
  int verdict = data != nil && [data length] > 0 ? plistVerdict(data) : kPlistFine;
  if (verdict != kPlistFine) {
    // A binary plist whose objects run past its data: macOS's words.
    if (error != NULL) {
      *error = verdict == kPlistDeep ? tooDeep()
                                     : refusal(@"The data couldn't be read because it isn't in the correct format.");
    }
    return nil;
  }
  @try {
    return originalPropertyList(self, _cmd, data, options, format, error);
  } @catch (NSException* exception) {
    if (error != NULL) {
      NSDictionary* info = [NSDictionary dictionaryWithObject:[exception reason] forKey:NSLocalizedDescriptionKey];
      *error = [NSError errorWithDomain:NSCocoaErrorDomain code:3840 userInfo:info];
    }
  }
  return nil;
}

// ---- installation ------------------------------------------------------------

@interface FoundationStandInLoader : NSObject
@end

@implementation FoundationStandInLoader
+ (void)load {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  Method m = class_getInstanceMethod([NSString class], @selector(stringByExpandingTildeInPath));
  originalExpandTilde = method_setImplementation(m, (IMP)standinExpandTilde);
  m = class_getInstanceMethod([NSBundle class], @selector(bundleIdentifier));
  originalBundleIdentifier = method_setImplementation(m, (IMP)standinBundleIdentifier);
  m = class_getClassMethod([NSJSONSerialization class], @selector(JSONObjectWithData:options:error:));
  originalJSONObject = (JSONParse)method_setImplementation(m, (IMP)standinJSONObject);
  m = class_getClassMethod([NSPropertyListSerialization class], @selector(propertyListWithData:options:format:error:));
  originalPropertyList = (PlistParse)method_setImplementation(m, (IMP)standinPropertyList);
  // GNUstep's calendar ignores TZ: it reads GNUSTEP_TZ, from an environment
  // copied at start-up, so name the zone to it directly.
  const char* tz = getenv("TZ");
  if (tz != NULL && *tz == ':') ++tz;
  if (tz != NULL && *tz != '\0') {
    NSTimeZone* zone = [NSTimeZone timeZoneWithName:[NSString stringWithUTF8String:tz]];
    if (zone != nil) [NSTimeZone setDefaultTimeZone:zone];
  }
  [pool drain];
}
@end

// ---- preference suites -------------------------------------------------------

@implementation NSUserDefaults (FoundationStandIn)
- (id)initWithSuiteName:(NSString*)suiteName {
  self = [self init];
  if (self == nil) return nil;
  // Only this suite is searched: nothing of GNUstep's own defaults database
  // (global or per-application domains) may show through.
  NSDictionary* domain = [NSDictionary dictionary];
  NSString* home = standinHome();
  if (home != nil && suiteName != nil && [suiteName length] > 0 &&
      [suiteName rangeOfString:@"/"].location == NSNotFound) {
    NSString* path = [NSString stringWithFormat:@"%@/Library/Preferences/%@.plist", home, suiteName];
    NSData* data = [NSData dataWithContentsOfFile:path];
    id plist =
        data == nil ? nil : [NSPropertyListSerialization propertyListWithData:data options:0 format:NULL error:NULL];
    if ([plist isKindOfClass:[NSDictionary class]]) domain = plist;
  }
  NSString* name = suiteName != nil ? suiteName : @"";
  [self setVolatileDomain:domain forName:name];
  [self setSearchList:[NSArray arrayWithObject:name]];
  return self;
}
@end

// ---- whole-file reads ----------------------------------------------------------

@implementation NSData (FoundationStandIn)
+ (id)dataWithContentsOfFile:(NSString*)path options:(NSUInteger)readOptionsMask error:(NSError**)errorPtr {
  (void)readOptionsMask;
  int code = 0;
  NSMutableData* data = nil;
  int fd = open([path fileSystemRepresentation], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
  } else {
    data = [NSMutableData data];
    char buffer[65536];
    for (;;) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        [data appendBytes:buffer length:(NSUInteger)got];
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        code = errno;
        data = nil;
        break;
      }
    }
    close(fd);
  }
  if (data != nil) return [self dataWithData:data];
  if (errorPtr != NULL) {
    NSError* underlying = [NSError errorWithDomain:NSPOSIXErrorDomain code:code userInfo:nil];
    NSDictionary* info =
        [NSDictionary dictionaryWithObjectsAndKeys:path, NSFilePathErrorKey, underlying, NSUnderlyingErrorKey,
                                                   [NSString stringWithFormat:@"The file \"%@\" couldn't be opened: %s",
                                                                              [path lastPathComponent], strerror(code)],
                                                   NSLocalizedDescriptionKey, nil];
    // NSFileReadNoSuchFileError (260) or NSFileReadUnknownError (256).
    *errorPtr = [NSError errorWithDomain:NSCocoaErrorDomain code:(code == ENOENT ? 260 : 256) userInfo:info];
  }
  return nil;
}
@end
