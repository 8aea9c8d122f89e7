// CoreGraphics display queries and capture over X11: the main display is the
// default screen of the X display named by DISPLAY (the test's Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <CoreGraphics/CoreGraphics.h>

#include "image.h"

namespace {

constexpr CGDirectDisplayID kMainDisplay = 1;

// One X connection for the length of one call. Xlib answers a lost
// connection (the server gone in the middle of a request) with its I/O error
// handler and then the connection's exit handler, and both defaults call
// exit(), which would end the host. For the length of the call the loss is
// only noted (one line on standard error, as Xlib's own would be) and both
// handlers return: Xlib then fails the request, and every later request on
// the connection fails at once. XOpenDisplay makes requests of its own
// before it hands the connection out, when there is no exit handler to set
// yet: a loss there jumps back out of it, and the half-made connection is
// given up (its socket closed; Xlib has no way to free the rest). Each call
// opens a fresh connection, so later calls fail cleanly while the server is
// away and work again once one is back. Other connections of the process
// keep the handlers they had.
class Connection {
 public:
  Connection() {
    previous_ = XSetIOErrorHandler(&Connection::ioError);
    lost_ = false;
    display_ = open();
    if (display_ != nullptr) {
      ours_ = display_;
      XSetIOErrorExitHandler(display_, &Connection::lose, nullptr);
    }
  }
  ~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
    ours_ = nullptr;
    XSetIOErrorHandler(previous_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return display_; }
  bool lost() const { return lost_; }

 private:
  // Nothing with a destructor lives between the setjmp and Xlib's frames.
  static Display* open() {
    if (setjmp(opening_) != 0) {
      inOpen_ = false;
      return nullptr;
    }
    inOpen_ = true;
    Display* display = XOpenDisplay(nullptr);
    inOpen_ = false;
    return display;
  }
  static int ioError(Display* display) {
    if (inOpen_) {
      note(display);
      close(ConnectionNumber(display));
      std::longjmp(opening_, 1);
    }
    if (display != ours_) return previous_ != nullptr ? previous_(display) : 0;
    note(display);
    return 0;
  }
  static void note(Display* display) {
    lost_ = true;
    std::fprintf(stderr, "X connection to %s lost; the capture fails\n", DisplayString(display));
  }
  static void lose(Display*, void*) { lost_ = true; }

  // One connection at a time, on the thread that calls in.
  static std::jmp_buf opening_;
  static bool inOpen_;
  static Display* ours_;
  static bool lost_;
  static XIOErrorHandler previous_;
  Display* display_ = nullptr;
};
std::jmp_buf Connection::opening_;
bool Connection::inOpen_ = false;
Display* Connection::ours_ = nullptr;
bool Connection::lost_ = false;
XIOErrorHandler Connection::previous_ = nullptr;

// Xlib's default error handler ends the process; a failed request (a
// rectangle the server refuses, a vanished window) must only fail the call.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    failed_ = false;
    previous_ = XSetErrorHandler(&ErrorTrap::handle);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool failed() {
    XSync(display_, False);
    return failed_;
  }

 private:
  static int handle(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }
  static bool failed_;
  Display* display_;
  XErrorHandler previous_;
};
bool ErrorTrap::failed_ = false;

size_t screenSize(CGDirectDisplayID id, bool wide) {
  if (id != kMainDisplay) return 0;
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) return 0;
  int screen = DefaultScreen(display);
  int size = wide ? DisplayWidth(display, screen) : DisplayHeight(display, screen);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

// [low, high) of one axis of rect clipped to [0, limit); false when empty.
// Fractional edges move outwards to whole pixels, as an integral rectangle.
bool clip(double origin, double size, int limit, int* low, int* high) {
  if (std::isnan(origin) || std::isnan(size)) return false;
  double start = size < 0 ? origin + size : origin;
  double end = size < 0 ? origin : origin + size;
  start = std::floor(start);
  end = std::ceil(end);
  if (start < 0) start = 0;
  if (end > limit) end = limit;
  if (!(start < end)) return false;
  *low = static_cast<int>(start);
  *high = static_cast<int>(end);
  return true;
}

void finalizeImage(apple_standin::Object* object) {
  CGImage* image = static_cast<CGImage*>(object);
  if (image->ximage != nullptr) XDestroyImage(static_cast<XImage*>(image->ximage));
  delete image;
}

int shiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The 8-bit value of one channel of an X pixel.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = shiftOf(mask);
  unsigned long bits = mask >> shift;
  unsigned long value = (pixel & mask) >> shift;
  return static_cast<unsigned char>((value * 255 + bits / 2) / bits);
}

bool native(const XImage* x) {
  return x->bits_per_pixel == 32 && x->byte_order == LSBFirst && x->red_mask == 0xff0000 &&
         x->green_mask == 0xff00 && x->blue_mask == 0xff;
}

}  // namespace

extern "C" CGDirectDisplayID CGMainDisplayID(void) { return kMainDisplay; }

extern "C" size_t CGDisplayPixelsWide(CGDirectDisplayID display) { return screenSize(display, true); }

extern "C" size_t CGDisplayPixelsHigh(CGDirectDisplayID display) { return screenSize(display, false); }

extern "C" CGImageRef CGDisplayCreateImageForRect(CGDirectDisplayID id, CGRect rect) {
  if (id != kMainDisplay) return nullptr;
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) return nullptr;
  int screen = DefaultScreen(display);
  int left, right, top, bottom;
  if (!clip(rect.origin.x, rect.size.width, DisplayWidth(display, screen), &left, &right) ||
      !clip(rect.origin.y, rect.size.height, DisplayHeight(display, screen), &top, &bottom))
    return nullptr;

  XImage* x = nullptr;
  {
    ErrorTrap trap(display);
    x = XGetImage(display, RootWindow(display, screen), left, top, static_cast<unsigned>(right - left),
                  static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if ((trap.failed() || connection.lost()) && x != nullptr) {
      XDestroyImage(x);
      x = nullptr;
    }
  }
  if (x == nullptr) return nullptr;

  CGImage* image = new (std::nothrow) CGImage;
  if (image == nullptr) {
    XDestroyImage(x);
    return nullptr;
  }
  image->finalize = finalizeImage;
  image->width = static_cast<size_t>(x->width);
  image->height = static_cast<size_t>(x->height);
  if (native(x)) {
    // The server's rows are already the layout the encoder reads.
    image->ximage = x;
    image->pixels = reinterpret_cast<const unsigned char*>(x->data);
    image->bytesPerRow = static_cast<size_t>(x->bytes_per_line);
    return image;
  }
  // Other visuals (16-bit, big-endian servers): convert pixel by pixel.
  try {
    image->bytesPerRow = image->width * 4;
    image->converted.resize(image->bytesPerRow * image->height);
  } catch (const std::bad_alloc&) {
    XDestroyImage(x);
    delete image;
    return nullptr;
  }
  for (size_t row = 0; row < image->height; ++row) {
    unsigned char* out = &image->converted[row * image->bytesPerRow];
    for (size_t column = 0; column < image->width; ++column, out += 4) {
      unsigned long pixel = XGetPixel(x, static_cast<int>(column), static_cast<int>(row));
      out[0] = channel(pixel, x->blue_mask);
      out[1] = channel(pixel, x->green_mask);
      out[2] = channel(pixel, x->red_mask);
      out[3] = 0xff;
    }
  }
  XDestroyImage(x);
  image->pixels = image->converted.data();
  return image;
}

extern "C" size_t CGImageGetWidth(CGImageRef image) { return image != nullptr ? image->width : 0; }

extern "C" size_t CGImageGetHeight(CGImageRef image) { return image != nullptr ? image->height : 0; }

extern "C" void CGImageRelease(CGImageRef image) {
  if (image != nullptr) apple_standin::release(image);
}
