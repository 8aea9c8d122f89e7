// Capture of a rectangle of the main display into a PNG file.
#pragma once

#include <string>

#include <CoreGraphics/CoreGraphics.h>
#include <node_api.h>

@class NSString;

// Captures (x, y, width, height) of the main display and writes it to path
// (UTF-8). A width or height of exactly 0 stands for the display's own. The
// outcome shows only in the file system and in the system log. env: the
// calling environment; a capture that waits for the system gives up once
// it is stopping.
void getScreen(napi_env env, int x, int y, int width, int height, const std::string& path);

// Writes image as a PNG file at path: 0 when written, 1 when not (logged).
int CGImageWriteToFile(CGImageRef image, NSString* path);
