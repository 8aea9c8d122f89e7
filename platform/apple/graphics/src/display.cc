// CoreGraphics display queries and capture over X11: the main display is the
// default screen of the X display named by DISPLAY (the test's Xvfb).
//
// The connection is XCB's: a call on a connection whose server went away
// fails and marks the connection broken (xcb_connection_has_error), and
// nothing in it ends the process or needs a handler of the process. The
// process holds one connection, which every thread shares (XCB connections
// are safe to use from several threads at once): it is made under a lock on
// first use and made again, under the same lock, once it broke or DISPLAY
// names another display. Its requests go one at a time: with several
// threads waiting for replies on one connection when the server went away,
// libxcb 1.15 left one of them spinning in xcb_wait_for_reply and the others
// waiting for ever. One connection means that libXau's file-name
// buffer (static, unguarded; xcb_connect fills it from XAUTHORITY or HOME)
// is only ever touched under that lock, and that an X server which resets
// when its last client leaves does not reset between two captures.
#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <CoreGraphics/CoreGraphics.h>

#include "image.h"

namespace {

constexpr CGDirectDisplayID kMainDisplay = 1;

// One X connection and its default screen, closed when its last user lets
// go of it.
class Display {
 public:
  explicit Display(const char* name)
      : name_(name != nullptr ? name : ""), connection_(xcb_connect(name, &screenNumber_)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; it.rem > 0 && i < screenNumber_; ++i) xcb_screen_next(&it);
    if (it.rem > 0) screen_ = it.data;
  }
  ~Display() { xcb_disconnect(connection_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  xcb_connection_t* get() const { return connection_; }
  const std::string& name() const { return name_; }
  // Null when the connection was never usable.
  const xcb_screen_t* screen() const { return screen_; }
  bool broken() const { return xcb_connection_has_error(connection_) != 0; }
  // Held from a request until its reply is in.
  std::mutex& requests() { return requests_; }
  // Reads what the server sent unasked (nothing is asked for but errors of
  // no request of ours), which is where a closed connection shows; left to
  // the request in flight when there is one (it sees the loss itself).
  void poll() {
    std::unique_lock<std::mutex> idle(requests_, std::try_to_lock);
    if (!idle.owns_lock()) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

 private:
  std::string name_;
  int screenNumber_ = 0;
  xcb_connection_t* connection_;
  const xcb_screen_t* screen_ = nullptr;
  std::mutex requests_;
};

// The lock and the connection live as long as the process and are never
// destroyed: a thread may still be capturing while the process exits.
std::mutex& displayLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::shared_ptr<Display>& heldDisplay() {
  static std::shared_ptr<Display>* held = new std::shared_ptr<Display>;
  return *held;
}

// The process's connection to the display DISPLAY names, made (again) when
// there is none, it broke or DISPLAY changed; null when the display cannot
// be reached.
std::shared_ptr<Display> display() {
  std::lock_guard<std::mutex> guard(displayLock());
  std::shared_ptr<Display>& held = heldDisplay();
  const char* name = std::getenv("DISPLAY");
  if (held) {
    held->poll();
    if (!held->broken() && held->name() == (name != nullptr ? name : "")) return held;
    held.reset();
  }
  try {
    std::shared_ptr<Display> made = std::make_shared<Display>(name);
    if (made->screen() != nullptr) held = made;
  } catch (const std::bad_alloc&) {
  }
  return held;
}

size_t screenSize(CGDirectDisplayID id, bool wide) {
  if (id != kMainDisplay) return 0;
  std::shared_ptr<Display> connection = display();
  if (!connection) return 0;
  const xcb_screen_t* screen = connection->screen();
  return wide ? screen->width_in_pixels : screen->height_in_pixels;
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
  std::free(image->reply);
  delete image;
}

int shiftOf(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The 8-bit value of one channel of an X pixel.
unsigned char channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = shiftOf(mask);
  uint32_t bits = mask >> shift;
  uint32_t value = (pixel & mask) >> shift;
  return static_cast<unsigned char>((uint64_t{value} * 255 + bits / 2) / bits);
}

// How the server lays out the pixels of a Z-format image of one depth, and
// the visual that gives their colours.
struct Layout {
  int bitsPerPixel = 0;
  size_t bytesPerRow = 0;
  bool lsbFirst = true;
  const xcb_visualtype_t* visual = nullptr;
};

bool layoutOf(const xcb_setup_t* setup, const xcb_screen_t* screen, uint8_t depth, xcb_visualid_t visual, size_t width,
              Layout* layout) {
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
    if (f.data->depth != depth) continue;
    layout->bitsPerPixel = f.data->bits_per_pixel;
    size_t pad = f.data->scanline_pad != 0 ? f.data->scanline_pad : 8;
    layout->bytesPerRow = (width * layout->bitsPerPixel + pad - 1) / pad * pad / 8;
  }
  layout->lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == visual) layout->visual = v.data;
    }
  }
  // Whole bytes per pixel only (every colour screen a server offers).
  return layout->visual != nullptr && layout->bitsPerPixel % 8 == 0 && layout->bitsPerPixel >= 8 &&
         layout->bitsPerPixel <= 32;
}

bool native(const Layout& layout) {
  return layout.bitsPerPixel == 32 && layout.lsbFirst && layout.visual->red_mask == 0xff0000 &&
         layout.visual->green_mask == 0xff00 && layout.visual->blue_mask == 0xff;
}

uint32_t pixelAt(const unsigned char* p, int bytes, bool lsbFirst) {
  uint32_t pixel = 0;
  for (int i = 0; i < bytes; ++i) pixel |= uint32_t{p[lsbFirst ? i : bytes - 1 - i]} << (8 * i);
  return pixel;
}

// The server's reply as an image; the reply is the image's or freed.
CGImage* imageOf(xcb_get_image_reply_t* reply, const Layout& layout, size_t width, size_t height) {
  const unsigned char* data = xcb_get_image_data(reply);
  if (static_cast<size_t>(xcb_get_image_data_length(reply)) < layout.bytesPerRow * height) {
    std::free(reply);
    return nullptr;
  }
  CGImage* image = new (std::nothrow) CGImage;
  if (image == nullptr) {
    std::free(reply);
    return nullptr;
  }
  image->finalize = finalizeImage;
  image->width = width;
  image->height = height;
  if (native(layout)) {
    // The server's rows are already the layout the encoder reads.
    image->reply = reply;
    image->pixels = data;
    image->bytesPerRow = layout.bytesPerRow;
    return image;
  }
  // Other visuals (16-bit, big-endian servers): convert pixel by pixel.
  try {
    image->bytesPerRow = width * 4;
    image->converted.resize(image->bytesPerRow * height);
  } catch (const std::bad_alloc&) {
    std::free(reply);
    delete image;
    return nullptr;
  }
  const int bytes = layout.bitsPerPixel / 8;
  const xcb_visualtype_t& v = *layout.visual;
  for (size_t row = 0; row < height; ++row) {
    const unsigned char* in = data + row * layout.bytesPerRow;
    unsigned char* out = &image->converted[row * image->bytesPerRow];
    for (size_t column = 0; column < width; ++column, in += bytes, out += 4) {
      uint32_t pixel = pixelAt(in, bytes, layout.lsbFirst);
      out[0] = channel(pixel, v.blue_mask);
      out[1] = channel(pixel, v.green_mask);
      out[2] = channel(pixel, v.red_mask);
      out[3] = 0xff;
    }
  }
  std::free(reply);
  image->pixels = image->converted.data();
  return image;
}

}  // namespace

extern "C" CGDirectDisplayID CGMainDisplayID(void) { return kMainDisplay; }

extern "C" size_t CGDisplayPixelsWide(CGDirectDisplayID display) { return screenSize(display, true); }

extern "C" size_t CGDisplayPixelsHigh(CGDirectDisplayID display) { return screenSize(display, false); }

extern "C" CGImageRef CGDisplayCreateImageForRect(CGDirectDisplayID id, CGRect rect) {
  if (id != kMainDisplay) return nullptr;
  std::shared_ptr<Display> connection = display();
  if (!connection) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "X display %s cannot be reached; the capture fails\n", name != nullptr ? name : "");
    return nullptr;
  }
  const xcb_screen_t* screen = connection->screen();
  int left, right, top, bottom;
  if (!clip(rect.origin.x, rect.size.width, screen->width_in_pixels, &left, &right) ||
      !clip(rect.origin.y, rect.size.height, screen->height_in_pixels, &top, &bottom))
    return nullptr;
  const size_t width = static_cast<size_t>(right - left);
  const size_t height = static_cast<size_t>(bottom - top);

  xcb_get_image_reply_t* reply = nullptr;
  {
    std::lock_guard<std::mutex> alone(connection->requests());
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(left),
                      static_cast<int16_t>(top), static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u);
    // A request the server refuses answers an error, a lost server neither.
    xcb_generic_error_t* error = nullptr;
    reply = xcb_get_image_reply(connection->get(), cookie, &error);
    std::free(error);
  }
  if (reply == nullptr) {
    // The next call makes a new connection.
    if (connection->broken())
      std::fprintf(stderr, "X connection to %s lost; the capture fails\n", connection->name().c_str());
    return nullptr;
  }
  Layout layout;
  if (!layoutOf(xcb_get_setup(connection->get()), screen, reply->depth, reply->visual, width, &layout)) {
    std::free(reply);
    return nullptr;
  }
  return imageOf(reply, layout, width, height);
}

extern "C" size_t CGImageGetWidth(CGImageRef image) { return image != nullptr ? image->width : 0; }

extern "C" size_t CGImageGetHeight(CGImageRef image) { return image != nullptr ? image->height : 0; }

extern "C" void CGImageRelease(CGImageRef image) {
  if (image != nullptr) apple_standin::release(image);
}
