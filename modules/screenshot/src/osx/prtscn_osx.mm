// Display capture and PNG writing through CoreGraphics and ImageIO.
#import <Foundation/Foundation.h>

#include "napi_utils/autorelease_pool.h"
#include "napi_utils/module.h"

#include <CoreGraphics/CoreGraphics.h>
#include <CoreServices/CoreServices.h>
#include <ImageIO/ImageIO.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "capture_display.h"
#include "placement.h"
#include "prtscn_osx.h"

namespace {

// Sole owner of a CoreFoundation-style object: released on every path.
template <typename Ref, void (*Release)(Ref)>
class Owned {
 public:
  explicit Owned(Ref ref) : ref_(ref) {}
  ~Owned() {
    if (ref_ != NULL) Release(ref_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Ref get() const { return ref_; }

 private:
  Ref ref_;
};

void releaseDestination(CGImageDestinationRef destination) { CFRelease(destination); }

typedef Owned<CGImageRef, CGImageRelease> OwnedImage;
typedef Owned<CGImageDestinationRef, releaseDestination> OwnedDestination;

// Whether the text can name a file at all. A NUL inside it would end the
// name early on the way down to the file system and so name some other file.
// No file system takes a path whose UTF-8 form, with its terminator, exceeds
// PATH_MAX; refusing it here also keeps a text of millions of characters
// away from the file-location code, which is not built for such lengths.
// A non-empty text that measures 0 bytes has no UTF-8 form: no name either.
bool namesAFile(NSString* path) {
  if (path == nil) return false;
  NSUInteger bytes = [path lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
  if (bytes >= PATH_MAX || (bytes == 0 && [path length] != 0)) return false;
  unichar nul = 0;
  NSString* nulText = [NSString stringWithCharacters:&nul length:1];
  return [path rangeOfString:nulText].location == NSNotFound;
}

enum Outcome { kWritten, kNotCreated, kNotWritten };

void releaseData(CFMutableDataRef data) { CFRelease(data); }
typedef Owned<CFMutableDataRef, releaseData> OwnedData;

// One PNG image into place; the file is opened before the image is encoded,
// as a destination at the path would be.
Outcome writePng(CGImageRef image, NSString* path) {
  FilePlacement file;
  if (!file.open([[[NSURL fileURLWithPath:path] path] fileSystemRepresentation])) return kNotCreated;
  OwnedData data(CFDataCreateMutable(kCFAllocatorDefault, 0));
  if (data.get() == NULL) return kNotCreated;
  OwnedDestination destination(CGImageDestinationCreateWithData(data.get(), kUTTypePNG, 1, NULL));
  if (destination.get() == NULL) return kNotCreated;
  CGImageDestinationAddImage(destination.get(), image, NULL);
  if (!CGImageDestinationFinalize(destination.get())) return kNotWritten;
  const unsigned char* bytes = CFDataGetBytePtr(data.get());
  CFIndex size = CFDataGetLength(data.get());
  if (bytes == NULL || size <= 0) return kNotWritten;
  return file.write(bytes, static_cast<size_t>(size)) ? kWritten : kNotWritten;
}

}  // namespace

int CGImageWriteToFile(CGImageRef image, NSString* path) {
  Outcome outcome = namesAFile(path) ? writePng(image, path) : kNotCreated;
  if (outcome == kNotCreated) {
    NSLog(@"Failed to create CGImageDestination for %@", path);
    return 1;
  }
  if (outcome == kNotWritten) {
    NSLog(@"Failed to write image to %@", path);
    return 1;
  }
  return 0;
}

void getScreen(napi_env env, int x, int y, int width, int height, const std::string& path) {
  napi_utils::AutoreleasePool pool;
  // From the whole text, so that a NUL inside it is seen rather than cut at.
  NSString* text = [[[NSString alloc] initWithBytes:path.data() length:path.size()
                                           encoding:NSUTF8StringEncoding] autorelease];
  // Without the access a capture shows the desktop without the other apps'
  // windows (or nothing): no picture at all is better than that one.
  if (!CGPreflightScreenCaptureAccess()) {
    NSLog(@"Screen Recording access is missing; nothing captured for %@", text);
    return;
  }
  if (width == 0) width = static_cast<int>(CGDisplayPixelsWide(CGMainDisplayID()));
  if (height == 0) height = static_cast<int>(CGDisplayPixelsHigh(CGMainDisplayID()));
  OwnedImage image(
      createDisplayImage(CGRectMake(x, y, width, height), text, [env] { return napi_utils::detail::stopping(env); }));
  // No image (nothing of the rectangle on the display, or the system gave
  // none and said why): there is nothing to write, and a destination must
  // never be given a missing image.
  if (image.get() == NULL) return;
  CGImageWriteToFile(image.get(), text);
}
