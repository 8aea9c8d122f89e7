// libFuzzer target: the quietude readers (modules/quietude/src) on the
// GNUstep stand-in, over stores made of the input, in a home of their own.
// The first byte picks the reader (and so the macOS version the stand-in
// reports); the rest is its store:
//   0  the old reader: the rest is the suite com.apple.notificationcenterui
//      (binary, XML or text plist, or anything else)
//   1  the Big Sur reader: the rest is the data block dnd_prefs of the suite
//      com.apple.ncprefs (the suite itself a binary plist)
//   2  the Focus database reader: the rest, cut in three at the points its
//      first two bytes give, is Assertions.json, ModeConfigurations.json and
//      ModeConfigurationsSecure.json
// Whatever the stores hold, getQuietude answers (true or false) and nothing
// reaches the sanitizers: a platform exception ends in the guard.
#import <Foundation/Foundation.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#import "quietude_mac_system.h"

static char home[4096];

static void quiet(NSString* message) { (void)message; }

static void put(const char* relative, const uint8_t* bytes, size_t size) {
  char path[8192];
  snprintf(path, sizeof path, "%s/%s", home, relative);
  FILE* file = fopen(path, "wb");
  if (file == NULL) abort();
  if (size > 0 && fwrite(bytes, 1, size, file) != size) abort();
  fclose(file);
}

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc, (void)argv;
  const char* tmp = getenv("TMPDIR");
  snprintf(home, sizeof home, "%s/quietude-fuzz-XXXXXX", tmp != NULL && *tmp != '\0' ? tmp : "/tmp");
  if (mkdtemp(home) == NULL) abort();
  char path[8192];
  const char* dirs[] = {"Library", "Library/Preferences", "Library/DoNotDisturb", "Library/DoNotDisturb/DB"};
  for (size_t i = 0; i < sizeof dirs / sizeof *dirs; ++i) {
    snprintf(path, sizeof path, "%s/%s", home, dirs[i]);
    mkdir(path, 0700);
  }
  setenv("HOME", home, 1);
  setenv("MACOS_STANDIN_BUNDLE_ID", "x.y.z", 1);
  _NSLog_printf_handler = quiet;  // the guard's and the file lines
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  NSAutoreleasePool* pool = [NSAutoreleasePool new];
  const uint8_t* rest = bytes + 1;
  size_t length = size - 1;
  switch (bytes[0] % 3) {
    case 0:
      setenv("MACOS_STANDIN_VERSION", "10.15.0", 1);
      put("Library/Preferences/com.apple.notificationcenterui.plist", rest, length);
      break;
    case 1: {
      setenv("MACOS_STANDIN_VERSION", "11.0.0", 1);
      NSDictionary* suite = [NSDictionary dictionaryWithObject:[NSData dataWithBytes:rest length:length]
                                                        forKey:@"dnd_prefs"];
      NSData* plist = [NSPropertyListSerialization dataWithPropertyList:suite
                                                                 format:NSPropertyListBinaryFormat_v1_0
                                                                options:0
                                                                  error:NULL];
      if (plist == nil) abort();
      put("Library/Preferences/com.apple.ncprefs.plist", [plist bytes], [plist length]);
      break;
    }
    default: {
      setenv("MACOS_STANDIN_VERSION", "12.0.0", 1);
      size_t first = length < 2 ? 0 : (length - 2) * rest[0] / 255;
      size_t second = length < 2 ? 0 : first + (length - 2 - first) * rest[1] / 255;
      const uint8_t* body = length < 2 ? rest : rest + 2;
      size_t bodyLength = length < 2 ? 0 : length - 2;
      put("Library/DoNotDisturb/DB/Assertions.json", body, first);
      put("Library/DoNotDisturb/DB/ModeConfigurations.json", body + first, second - first);
      put("Library/DoNotDisturb/DB/ModeConfigurationsSecure.json", body + second, bodyLength - second);
      break;
    }
  }
  bool answer = getQuietude();
  if (answer != true && answer != false) abort();
  [pool drain];
  return 0;
}
