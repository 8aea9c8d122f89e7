// Display capture and PNG writing through CoreGraphics and ImageIO.
#import <Foundation/Foundation.h>

#include "napi_utils/autorelease_pool.h"

#include <CoreGraphics/CoreGraphics.h>
#include <CoreServices/CoreServices.h>
#include <ImageIO/ImageIO.h>

#include <climits>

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

}  // namespace

int CGImageWriteToFile(CGImageRef image, NSString* path) {
  CGImageDestinationRef created = NULL;
  if (namesAFile(path)) {
    NSURL* url = [NSURL fileURLWithPath:path];
    created = CGImageDestinationCreateWithURL((CFURLRef)url, kUTTypePNG, 1, NULL);
  }
  OwnedDestination destination(created);
  if (destination.get() == NULL) {
    NSLog(@"Failed to create CGImageDestination for %@", path);
    return 1;
  }
  CGImageDestinationAddImage(destination.get(), image, NULL);
  if (!CGImageDestinationFinalize(destination.get())) {
    NSLog(@"Failed to write image to %@", path);
    return 1;
  }
  return 0;
}

void getScreen(int x, int y, int width, int height, const std::string& path) {
  napi_utils::AutoreleasePool pool;
  if (width == 0) width = static_cast<int>(CGDisplayPixelsWide(CGMainDisplayID()));
  if (height == 0) height = static_cast<int>(CGDisplayPixelsHigh(CGMainDisplayID()));
  OwnedImage image(CGDisplayCreateImageForRect(CGMainDisplayID(), CGRectMake(x, y, width, height)));
  // No image (nothing of the rectangle on the display, no permission to
  // record the screen): there is nothing to write, and a destination must
  // never be given a missing image.
  if (image.get() == NULL) return;
  // From the whole text, so that a NUL inside it is seen rather than cut at.
  NSString* text = [[[NSString alloc] initWithBytes:path.data()
                                             length:path.size()
                                           encoding:NSUTF8StringEncoding] autorelease];
  CGImageWriteToFile(image.get(), text);
}
