// The choice of capture path in builds whose compiler has no blocks (gcc):
// ScreenCaptureKit answers only through blocks, so such a build has none of
// it and takes the CoreGraphics path whatever the OS version. It stands in
// for the product's capture_sck.mm there; a Mac always compiles that one.
#import <Foundation/Foundation.h>

#include "capture_display.h"

CGImageRef createDisplayImage(CGRect rect, NSString* path, const std::function<bool()>&) {
  return createCoreGraphicsImage(rect, path);
}
