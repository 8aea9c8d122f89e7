// libFuzzer target: the stand-in's nesting guard (platform/apple/foundation/
// nesting.c) against GNUstep's own parsers, with a small bound so that short
// inputs reach it. The first byte picks JSON (odd) or a property list (even,
// its format as GNUstep picks it); the rest is the data.
//   - Whatever the guard lets through, GNUstep parses without crashing, and
//     what it decodes nests no deeper than the bound.
//   - XML: the guard counts exactly the <dict> and <array> elements GNUstep's
//     XML parser reports (a delegate of our own counts them), so it neither
//     lets through what nests deeper nor refuses what GNUstep decodes within
//     the bound (declarations aside: the guard also counts their nesting,
//     which no delegate sees).
// memmem
#define _GNU_SOURCE
#import <Foundation/Foundation.h>
#import <GNUstepBase/GSMime.h>

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nesting.h"

static const unsigned kLimit = 8;

static void fail(const char* what) {
  fprintf(stderr, "plist_nesting_fuzz: %s\n", what);
  abort();
}

static void quiet(NSString* message) { (void)message; }

// Containers deep (0 for a leaf), without recursion.
static size_t nesting(id top) {
  size_t deepest = 0;
  NSMutableArray* todo =
      [NSMutableArray arrayWithObject:[NSArray arrayWithObjects:top, [NSNumber numberWithUnsignedLong:0], nil]];
  while ([todo count] > 0) {
    NSArray* item = [todo lastObject];
    id value = [item objectAtIndex:0];
    size_t depth = [[item objectAtIndex:1] unsignedLongValue];
    [item retain];
    [todo removeLastObject];
    NSEnumerator* e = nil;
    if ([value isKindOfClass:[NSArray class]] || [value isKindOfClass:[NSDictionary class]])
      e = [value objectEnumerator];
    if (e != nil) {
      if (depth + 1 > deepest) deepest = depth + 1;
      id child;
      while ((child = [e nextObject]) != nil) {
        [todo addObject:[NSArray arrayWithObjects:child, [NSNumber numberWithUnsignedLong:depth + 1], nil]];
      }
    }
    [item release];
  }
  return deepest;
}

@interface ContainerCounter : NSObject {
 @public
  size_t depth, deepest;
}
@end

@implementation ContainerCounter
static BOOL isContainer(NSString* name) { return [name isEqualToString:@"dict"] || [name isEqualToString:@"array"]; }
- (void)parser:(NSXMLParser*)parser
    didStartElement:(NSString*)name
       namespaceURI:(NSString*)uri
      qualifiedName:(NSString*)qualified
         attributes:(NSDictionary*)attributes {
  (void)parser, (void)uri, (void)qualified, (void)attributes;
  if (isContainer(name) && ++depth > deepest) deepest = depth;
}
- (void)parser:(NSXMLParser*)parser
    didEndElement:(NSString*)name
     namespaceURI:(NSString*)uri
    qualifiedName:(NSString*)qualified {
  (void)parser, (void)uri, (void)qualified;
  if (isContainer(name) && depth > 0) --depth;
}
@end

static id decodePlist(NSData* data) {
  @try {
    return [NSPropertyListSerialization propertyListWithData:data options:0 format:NULL error:NULL];
  } @catch (NSException* exception) {
    return nil;
  }
}

// What the XML parser reads: a declared encoding converted to UTF-8, as the
// stand-in converts it before counting.
static NSData* xmlText(NSData* data) {
  NSStringEncoding encoding = [GSMimeDocument encodingFromCharset:[GSMimeDocument charsetForXml:data]];
  if (encoding == NSUTF8StringEncoding || encoding == NSASCIIStringEncoding || encoding == GSUndefinedEncoding)
    return data;
  NSString* text = [[[NSString alloc] initWithData:data encoding:encoding] autorelease];
  return [text dataUsingEncoding:NSUTF8StringEncoding];
}

static void xml(NSData* data) {
  NSData* text = xmlText(data);
  // Refused whatever the bound: GNUstep cannot read it safely (it may never finish).
  if (text != nil && standinXMLPlistTooDeep([text bytes], [text length], UINT_MAX) == 2) return;
  int verdict = text == nil ? 0 : standinXMLPlistTooDeep([text bytes], [text length], kLimit);
  if (verdict == 2) return;
  int deep = verdict == 1;
  ContainerCounter* counter = [[ContainerCounter new] autorelease];
  NSXMLParser* parser = [[[NSClassFromString(@"GSSloppyXMLParser") alloc] initWithData:data] autorelease];
  [parser setDelegate:counter];
  @try {
    [parser parse];
  } @catch (NSException* exception) {
  }
  if (!deep && counter->deepest > kLimit)
    fail("XML: GNUstep's parser reports containers deeper than the guard counted");
  if (deep && counter->deepest <= kLimit && text != nil && memmem([text bytes], [text length], "<!", 2) == NULL &&
      decodePlist(data) != nil) {
    fail("XML: refused, but GNUstep decodes it within the bound");
  }
}

static void plist(NSData* data) {
  const unsigned char* bytes = [data bytes];
  NSUInteger length = [data length];
  int verdict;
  switch (standinPlistFormat(bytes, length)) {
    case kStandinPlistXML: xml(data); return;
    case kStandinPlistGNUstepBinary: return;  // refused by the stand-in
    case kStandinPlistBinary: verdict = standinBinaryPlistTooDeep(bytes, length, kLimit); break;
    default: verdict = standinOpenStepTooDeep(bytes, length, kLimit); break;
  }
  if (verdict != 0) return;
  id value = decodePlist(data);
  if (value != nil && nesting(value) > kLimit) fail("plist: GNUstep decodes deeper than the guard counted");
}

static void json(NSData* data) {
  if (standinJSONTooDeep([data bytes], [data length], kLimit)) return;
  id value = nil;
  @try {
    value = [NSJSONSerialization JSONObjectWithData:data options:0 error:NULL];
  } @catch (NSException* exception) {
  }
  if (value != nil && nesting(value) > kLimit) fail("JSON: GNUstep decodes deeper than the guard counted");
}

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc, (void)argv;
  _NSLog_printf_handler = quiet;  // GNUstep's parse warnings
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  NSAutoreleasePool* pool = [NSAutoreleasePool new];
  NSData* data = [NSData dataWithBytes:bytes + 1 length:size - 1];
  if (bytes[0] & 1)
    json(data);
  else
    plist(data);
  [pool drain];
  return 0;
}
