// screenshot: capture a rectangle of the main display into a PNG file, for
// macOS arm64 and x86-64.

/** The Errors that require of this package throws when it finds no usable binary (code ERR_ADDON_NO_BUILD or ERR_ADDON_BAD_BUILD). */
export type { AddonLoadError, AddonLoadErrorCode, AddonNoBuildError, AddonBadBuildError } from './loader';

/** Captures the rectangle x, y, width, height (0 for a size: the display's own) of the main display into a PNG file at path; always null: failures are only system-log lines ("Failed to create CGImageDestination for <path>", "Failed to write image to <path>"). */
export declare function Capture(x: number, y: number, width: number, height: number, path: string): null;
