// The display capture through ScreenCaptureKit where the system has its
// screenshots (macOS 14.0 on), CoreGraphics before; chosen with @available,
// so that the build keeps its deployment targets (11.0, 10.15).
//
// ScreenCaptureKit answers through completion handlers on a queue of its
// own. A Node host's thread runs no run loop and the main dispatch queue may
// never be served, so the caller waits on a condition of its own, for
// kCaptureTimeoutSeconds at most in all, and not once its thread is
// stopping; a handler that comes later finds nobody waiting and lets its
// answer go.
#import <Foundation/Foundation.h>
#import <ScreenCaptureKit/ScreenCaptureKit.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "capture_display.h"

namespace {

typedef std::chrono::steady_clock Clock;

enum class Waited { Came, Late, Stopped };

// What the capture waits with: its deadline, and whether its caller stops.
struct Wait {
  Clock::time_point deadline;
  const std::function<bool()>& stopping;
};

// One completion handler's answer, shared by the handler and the caller:
// whichever lets go last releases what it holds.
class Answer {
 public:
  Answer() {}
  ~Answer() {
    if (image_ != NULL) CGImageRelease(image_);
    [object_ release];
    [failure_ release];
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // From the handler's thread: keeps what it was given (retained).
  void settle(CGImageRef image, id object, NSError* error) {
    std::lock_guard<std::mutex> guard(lock_);
    image_ = CGImageRetain(image);
    object_ = [object retain];
    if (error != nil) failure_ = [([error localizedDescription] ?: [error description]) copy];
    done_ = true;
    arrived_.notify_all();
  }

  // Until the answer came, the deadline passed or the caller is stopping
  // (asked every kStopSliceMs, without the lock: the handler may come).
  Waited wait(const Wait& bound) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      const Clock::time_point slice = std::min(bound.deadline, Clock::now() + std::chrono::milliseconds(kStopSliceMs));
      if (arrived_.wait_until(guard, slice, [this] { return done_; })) return Waited::Came;
      if (Clock::now() >= bound.deadline) return Waited::Late;
      guard.unlock();
      const bool stop = bound.stopping();
      guard.lock();
      if (stop && !done_) return Waited::Stopped;
    }
  }

  // After wait(): the image, now the caller's.
  CGImageRef takeImage() {
    CGImageRef image = image_;
    image_ = NULL;
    return image;
  }
  id object() const { return object_; }
  NSString* failure() const { return failure_; }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  bool done_ = false;
  CGImageRef image_ = NULL;
  id object_ = nil;
  NSString* failure_ = nil;
};

// Whether the answer came in time; logs what went wrong when it did not.
bool arrived(const std::shared_ptr<Answer>& answer, const Wait& wait, NSString* call, NSString* path) {
  switch (answer->wait(wait)) {
    case Waited::Came: break;
    case Waited::Late:
      NSLog(@"%@ gave no answer within %d s; nothing captured for %@", call, kCaptureTimeoutSeconds, path);
      return false;
    case Waited::Stopped:
      NSLog(@"%@ was still unanswered when its thread stopped; nothing captured for %@", call, path);
      return false;
  }
  if (answer->failure() != nil) {
    NSLog(@"%@ failed: %@; nothing captured for %@", call, answer->failure(), path);
    return false;
  }
  return true;
}

// The part of the rectangle, in whole points, that lies on the main display
// (display: its frame), as the CoreGraphics path takes it: a negative size
// extends the other way, fractional edges move outwards. False when none of
// it does. A display without an area clips nothing: the system then says
// what it can capture.
bool visiblePart(CGRect rect, CGRect display, CGRect* visible) {
  *visible = CGRectIntegral(rect);
  if (CGRectIsEmpty(display)) return true;
  *visible = CGRectIntersection(*visible, display);
  return !CGRectIsEmpty(*visible);
}

API_AVAILABLE(macos(15.2))
CGImageRef captureInRect(CGRect rect, const Wait& wait, NSString* path) {
  CGRect visible;
  if (!visiblePart(rect, CGDisplayBounds(CGMainDisplayID()), &visible)) return NULL;
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
  [SCScreenshotManager captureImageInRect:visible
                        completionHandler:^(CGImageRef image, NSError* error) {
                          answer->settle(image, nil, error);
                        }];
  if (!arrived(answer, wait, @"captureImageInRect", path)) return NULL;
  return answer->takeImage();
}

// The main display among what may be captured; nil (logged) when it is not.
API_AVAILABLE(macos(14.0))
SCDisplay* mainDisplay(const Wait& wait, NSString* path) {
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
  [SCShareableContent getShareableContentWithCompletionHandler:^(SCShareableContent* content, NSError* error) {
    answer->settle(NULL, content, error);
  }];
  if (!arrived(answer, wait, @"getShareableContent", path)) return nil;
  SCShareableContent* content = answer->object();
  const CGDirectDisplayID main = CGMainDisplayID();
  NSEnumerator* displays = [[content displays] objectEnumerator];
  SCDisplay* display;
  while ((display = [displays nextObject]) != nil) {
    if ([display displayID] == main) return [[display retain] autorelease];
  }
  NSLog(@"The main display is not among the shareable displays; nothing captured for %@", path);
  return nil;
}

// A picture of the main display's filter, cut to the rectangle at the
// display's pixel scale.
API_AVAILABLE(macos(14.0))
CGImageRef captureWithFilter(CGRect rect, const Wait& wait, NSString* path) {
  SCDisplay* display = mainDisplay(wait, path);
  if (display == nil) return NULL;
  CGRect visible;
  const CGRect frame = [display frame];
  if (!visiblePart(rect, frame, &visible)) return NULL;
  SCContentFilter* filter = [[[SCContentFilter alloc] initWithDisplay:display
                                                     excludingWindows:[NSArray array]] autorelease];
  SCStreamConfiguration* configuration = [[[SCStreamConfiguration alloc] init] autorelease];
  const double scale = [filter pointPixelScale];
  // The source is in the display's own points, from its top left corner.
  [configuration setSourceRect:CGRectMake(visible.origin.x - frame.origin.x, visible.origin.y - frame.origin.y,
                                          visible.size.width, visible.size.height)];
  [configuration setWidth:static_cast<size_t>(std::lround(visible.size.width * scale))];
  [configuration setHeight:static_cast<size_t>(std::lround(visible.size.height * scale))];
  [configuration setShowsCursor:NO];
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
  [SCScreenshotManager captureImageWithFilter:filter
                                configuration:configuration
                            completionHandler:^(CGImageRef image, NSError* error) {
                              answer->settle(image, nil, error);
                            }];
  if (!arrived(answer, wait, @"captureImageWithFilter", path)) return NULL;
  return answer->takeImage();
}

}  // namespace

CGImageRef createDisplayImage(CGRect rect, NSString* path, const std::function<bool()>& stopping) {
  if (@available(macOS 14.0, *)) {
    const Wait wait{Clock::now() + std::chrono::seconds(kCaptureTimeoutSeconds), stopping};
    if (@available(macOS 15.2, *)) return captureInRect(rect, wait, path);
    return captureWithFilter(rect, wait, path);
  }
  return createCoreGraphicsImage(rect, path);
}
