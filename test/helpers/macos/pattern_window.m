// Test-only (macOS): shows a picture in a borderless window of its own, so
// that the capture suite knows what a rectangle of the real screen holds.
//
//   pattern_window X Y WIDTH HEIGHT < WIDTH*HEIGHT RGB triples, row by row
//
// X, Y, WIDTH and HEIGHT are points in display coordinates (origin at the
// top left of the main display, as CGDisplayCreateImageForRect takes them);
// each triple fills one point. When the window is on the screen it prints
// "ready SCALE ACCESS": the backing scale (pixels per point) and 1 or 0 for
// whether this process may record the screen (the permission belongs to the
// app that started the run, so the capturing node sibling has the same). It
// closes when its standard input ends.
#import <AppKit/AppKit.h>
#import <CoreGraphics/CoreGraphics.h>

#include <stdio.h>
#include <stdlib.h>

@interface PictureView : NSView {
  CGImageRef picture_;
}
- (id)initWithFrame:(NSRect)frame picture:(CGImageRef)picture;
@end

@implementation PictureView
- (id)initWithFrame:(NSRect)frame picture:(CGImageRef)picture {
  if ((self = [super initWithFrame:frame])) picture_ = CGImageRetain(picture);
  return self;
}
- (void)drawRect:(NSRect)dirty {
  (void)dirty;
  CGContextRef context = [[NSGraphicsContext currentContext] CGContext];
  // One point per triple, blown up to the backing scale without blending.
  CGContextSetInterpolationQuality(context, kCGInterpolationNone);
  CGContextSetShouldAntialias(context, false);
  CGContextDrawImage(context, NSRectToCGRect([self bounds]), picture_);
}
- (BOOL)isOpaque {
  return YES;
}
@end

@interface Shower : NSObject {
  NSWindow* window_;
}
- (id)initWithWindow:(NSWindow*)window;
@end

@implementation Shower
- (id)initWithWindow:(NSWindow*)window {
  if ((self = [super init])) window_ = [window retain];
  return self;
}
- (void)announce {
  int access = 1;
  if (@available(macOS 10.15, *)) access = CGPreflightScreenCaptureAccess() ? 1 : 0;
  printf("ready %g %d\n", [window_ backingScaleFactor], access);
  fflush(stdout);
}
- (void)inputEnded:(NSNotification*)note {
  (void)note;
  [NSApp terminate:nil];
}
@end

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: pattern_window X Y WIDTH HEIGHT < RGB\n");
    return 2;
  }
  long x = atol(argv[1]), y = atol(argv[2]), width = atol(argv[3]), height = atol(argv[4]);
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 2;
  size_t size = (size_t)width * (size_t)height * 3;
  unsigned char* rgb = malloc(size);
  if (rgb == NULL || fread(rgb, 1, size, stdin) != size) return 2;

  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  [NSApplication sharedApplication];
  [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];

  CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  CGDataProviderRef data = CGDataProviderCreateWithData(NULL, rgb, size, NULL);
  CGImageRef picture = CGImageCreate((size_t)width, (size_t)height, 8, 24, (size_t)width * 3, space,
                                     kCGBitmapByteOrderDefault | (CGBitmapInfo)kCGImageAlphaNone, data, NULL, false,
                                     kCGRenderingIntentDefault);

  // Cocoa's screen origin is the bottom left of the main display.
  NSRect mainFrame = [[[NSScreen screens] objectAtIndex:0] frame];
  NSRect frame = NSMakeRect(x, NSMaxY(mainFrame) - y - height, width, height);
  NSWindow* window = [[NSWindow alloc] initWithContentRect:frame
                                                 styleMask:NSWindowStyleMaskBorderless
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  [window setOpaque:YES];
  [window setHasShadow:NO];
  [window setAnimationBehavior:NSWindowAnimationBehaviorNone];
  [window setIgnoresMouseEvents:YES];
  [window setLevel:NSStatusWindowLevel];
  [window setContentView:[[[PictureView alloc] initWithFrame:NSMakeRect(0, 0, width, height)
                                                     picture:picture] autorelease]];
  [window orderFrontRegardless];

  Shower* shower = [[Shower alloc] initWithWindow:window];
  NSFileHandle* input = [NSFileHandle fileHandleWithStandardInput];
  [[NSNotificationCenter defaultCenter] addObserver:shower
                                           selector:@selector(inputEnded:)
                                               name:NSFileHandleReadToEndOfFileCompletionNotification
                                             object:input];
  [input readToEndOfFileInBackgroundAndNotify];
  // Give the window server a moment to put the window on the screen.
  [shower performSelector:@selector(announce) withObject:nil afterDelay:1.0];
  [NSApp run];
  [pool drain];
  return 0;
}
