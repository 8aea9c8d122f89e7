// The display capture behind Capture: the interface the running macOS offers
// for a rectangle of the main display, chosen at run time.
#pragma once

#include <CoreGraphics/CoreGraphics.h>

#include <functional>

@class NSString;

// The rectangle (the main display's points, global display coordinates) as
// a new image at the display's own pixel scale, without the cursor, that the
// caller releases; NULL when nothing of it is on the display, or when the
// system gave no image (then logged with path, as the caller gave it):
//   macOS 15.2 and later  SCScreenshotManager captureImageInRect:
//   macOS 14.0 to 15.1    SCScreenshotManager captureImageWithFilter: with the
//                         main display's filter
//   older                 CGDisplayCreateImageForRect
// The wait for ScreenCaptureKit's answer is bounded (kCaptureTimeoutSeconds)
// and needs no run loop or main queue: any thread may call this. It also
// ends, without an image, once `stopping` answers true (asked every
// kStopSliceMs while it waits): the caller's thread is stopping (its worker
// terminated, the process exiting), and nobody is left to take the image.
CGImageRef createDisplayImage(CGRect rect, NSString* path, const std::function<bool()>& stopping);

// The CoreGraphics path alone, weak-linked: on a system whose CoreGraphics
// lacks CGDisplayCreateImageForRect it logs that and answers NULL.
CGImageRef createCoreGraphicsImage(CGRect rect, NSString* path);

constexpr int kCaptureTimeoutSeconds = 10;
constexpr int kStopSliceMs = 20;
