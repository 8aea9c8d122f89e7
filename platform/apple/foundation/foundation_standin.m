// What GNUstep base lacks, and where it answers differently from a Mac user's
// session, supplied from the environment (see include/foundation_standin.h).
#import "foundation_standin.h"
#include <objc/runtime.h>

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
  if (home != nil && [path hasPrefix:@"~"] &&
      ([path length] == 1 || [path characterAtIndex:1] == '/')) {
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
// without a bound, so a deeply nested file overflows the stack and kills the
// process; macOS refuses such JSON with an error. Refuse deep input the same
// way before GNUstep parses it.
static const NSUInteger kMaxDepth = 512;

static NSError* tooDeep(void) {
  NSDictionary* info = [NSDictionary dictionaryWithObject:@"Too many nested arrays or dictionaries"
                                                   forKey:NSLocalizedDescriptionKey];
  return [NSError errorWithDomain:NSCocoaErrorDomain code:3840 userInfo:info];
}

// Text formats (JSON, OpenStep plists): brackets outside quoted strings.
static BOOL textTooDeep(NSData* data, BOOL parentheses) {
  const unsigned char* bytes = [data bytes];
  NSUInteger length = [data length];
  NSUInteger depth = 0;
  BOOL inString = NO;
  NSUInteger i;
  for (i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = NO;
    } else if (c == '"') {
      inString = YES;
    } else if (c == '[' || c == '{' || (parentheses && c == '(')) {
      if (++depth > kMaxDepth) return YES;
    } else if ((c == ']' || c == '}' || (parentheses && c == ')')) && depth > 0) {
      --depth;
    }
  }
  return NO;
}

static uint64_t bigEndian(const unsigned char* p, unsigned size) {
  uint64_t value = 0;
  unsigned i;
  for (i = 0; i < size; ++i) value = (value << 8) | p[i];
  return value;
}

// One object on the walk through a binary plist: its references still to
// follow.
struct PlistFrame {
  uint64_t object, refs, next, end;
};

struct BinaryPlist {
  const unsigned char* bytes;
  uint64_t table, count;
  unsigned offsetSize, refSize;
};

// The frame of an object: arrays, sets and dictionaries have references
// (a dictionary's keys, then its values); everything else has none.
static void plistFrame(const struct BinaryPlist* plist, uint64_t object, struct PlistFrame* frame) {
  const unsigned char* p = plist->bytes;
  uint64_t at = bigEndian(p + plist->table + object * plist->offsetSize, plist->offsetSize);
  frame->object = object;
  frame->refs = frame->next = frame->end = 0;
  if (at >= plist->table) return;
  unsigned kind = p[at] >> 4, info = p[at] & 0xf;
  if (kind != 0xa && kind != 0xc && kind != 0xd) return;
  uint64_t pos = at + 1, count = info;
  if (info == 0xf) {
    if (pos >= plist->table || (p[pos] >> 4) != 0x1) return;
    unsigned size = 1u << (p[pos] & 0x3);
    if (pos + 1 + size > plist->table) return;
    count = bigEndian(p + pos + 1, size);
    pos += 1 + size;
  }
  if (kind == 0xd) {
    if (count > UINT64_MAX / 2) return;
    count *= 2;
  }
  if (count > (plist->table - pos) / plist->refSize) return;
  frame->refs = pos;
  frame->end = count;
}

// Binary plists: the object graph from the top object, depth-first without
// recursion; a cycle counts as too deep. Malformed tables are left to GNUstep.
static BOOL binaryTooDeep(NSData* data) {
  const unsigned char* p = [data bytes];
  NSUInteger n = [data length];
  if (n < 8 + 32 || memcmp(p, "bplist00", 8) != 0) return NO;
  const unsigned char* trailer = p + n - 32;
  struct BinaryPlist plist;
  plist.bytes = p;
  plist.offsetSize = trailer[6];
  plist.refSize = trailer[7];
  plist.count = bigEndian(trailer + 8, 8);
  plist.table = bigEndian(trailer + 24, 8);
  uint64_t top = bigEndian(trailer + 16, 8);
  if (plist.offsetSize < 1 || plist.offsetSize > 8 || plist.refSize < 1 || plist.refSize > 8) return NO;
  if (plist.count == 0 || plist.count > n || top >= plist.count || plist.table > n - 32 ||
      plist.count > (n - 32 - plist.table) / plist.offsetSize) return NO;

  unsigned char* state = calloc((size_t)plist.count, 1);  // 0 new, 1 on the path, 2 done
  uint32_t* depth = calloc((size_t)plist.count, sizeof *depth);
  if (state == NULL || depth == NULL) {
    free(state);
    free(depth);
    return NO;
  }
  struct PlistFrame path[kMaxDepth + 1];
  unsigned level = 0;
  BOOL deep = NO;
  plistFrame(&plist, top, &path[0]);
  state[top] = 1;
  for (;;) {
    struct PlistFrame* frame = &path[level];
    if (frame->next == frame->end) {
      state[frame->object] = 2;
      if (level == 0) break;
      --level;
      uint32_t below = depth[frame->object] + 1;
      if (below > depth[path[level].object]) depth[path[level].object] = below;
      continue;
    }
    uint64_t child = bigEndian(p + frame->refs + frame->next * plist.refSize, plist.refSize);
    ++frame->next;
    if (child >= plist.count) continue;
    if (state[child] == 1) {
      deep = YES;
      break;
    }
    if (state[child] == 2) {
      if (level + 1 + depth[child] > kMaxDepth) {
        deep = YES;
        break;
      }
      if (depth[child] + 1 > depth[frame->object]) depth[frame->object] = depth[child] + 1;
      continue;
    }
    if (level + 1 > kMaxDepth) {
      deep = YES;
      break;
    }
    ++level;
    plistFrame(&plist, child, &path[level]);
    state[child] = 1;
  }
  free(state);
  free(depth);
  return deep;
}

typedef id (*JSONParse)(id, SEL, NSData*, NSUInteger, NSError**);
static JSONParse originalJSONObject = NULL;

static id standinJSONObject(id self, SEL _cmd, NSData* data, NSUInteger options, NSError** error) {
  if (data != nil && textTooDeep(data, NO)) {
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

static id standinPropertyList(id self, SEL _cmd, NSData* data, NSUInteger options,
                              NSPropertyListFormat* format, NSError** error) {
  if (data != nil && (binaryTooDeep(data) || textTooDeep(data, YES))) {
    if (error != NULL) *error = tooDeep();
    return nil;
  }
  @try {
    return originalPropertyList(self, _cmd, data, options, format, error);
  } @catch (NSException* exception) {
    if (error != NULL) {
      NSDictionary* info = [NSDictionary dictionaryWithObject:[exception reason]
                                                       forKey:NSLocalizedDescriptionKey];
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
  m = class_getClassMethod([NSJSONSerialization class],
                           @selector(JSONObjectWithData:options:error:));
  originalJSONObject = (JSONParse)method_setImplementation(m, (IMP)standinJSONObject);
  m = class_getClassMethod([NSPropertyListSerialization class],
                           @selector(propertyListWithData:options:format:error:));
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
    id plist = data == nil ? nil
        : [NSPropertyListSerialization propertyListWithData:data options:0 format:NULL error:NULL];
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
+ (id)dataWithContentsOfFile:(NSString*)path
                     options:(NSUInteger)readOptionsMask
                       error:(NSError**)errorPtr {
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
    NSDictionary* info = [NSDictionary dictionaryWithObjectsAndKeys:
        path, NSFilePathErrorKey, underlying, NSUnderlyingErrorKey,
        [NSString stringWithFormat:@"The file \"%@\" couldn't be opened: %s", [path lastPathComponent], strerror(code)],
        NSLocalizedDescriptionKey, nil];
    // NSFileReadNoSuchFileError (260) or NSFileReadUnknownError (256).
    *errorPtr = [NSError errorWithDomain:NSCocoaErrorDomain code:(code == ENOENT ? 260 : 256) userInfo:info];
  }
  return nil;
}
@end
