// screenshot: capture a rectangle of the main display into a PNG file, for
// macOS arm64 and x86-64.

/** The Errors that require of this package throws when it finds no usable binary (code ERR_ADDON_NO_BUILD or ERR_ADDON_BAD_BUILD). */
export type { AddonLoadError, AddonLoadErrorCode, AddonNoBuildError, AddonBadBuildError } from './loader';

/** Captures the rectangle x, y, width, height (0 for a size: the display's own) of the main display into a PNG file at path; always null: failures are only system-log lines ("Failed to create CGImageDestination for <path>", "Failed to write image to <path>"). Runs on the calling thread until the file is written. */
export declare function Capture(x: number, y: number, width: number, height: number, path: string): null;

/** What a capture() promise rejects with when its call wrote no PNG file at path (Capture logged why, as it always does). */
export interface CaptureNotWrittenError extends Error {
  code: 'ERR_CAPTURE_NOT_WRITTEN';
  /** The path as given. */
  path: string;
  /** Why the capture thread ended, when it ended during the call (for example the binary could not be loaded there). */
  cause?: unknown;
}

/** What a capture() promise rejects with, before any thread is involved, when a coordinate or size is not a finite number or the path is not a string. */
export interface CaptureArgumentError extends TypeError {
  code: 'ERR_INVALID_ARG_TYPE';
}

/** Capture on a worker thread of the package's own (calls run one after another, in order): resolves with path once this call wrote a PNG file there; rejects with a CaptureNotWrittenError when it wrote none, or a CaptureArgumentError for arguments it refuses at once. */
export declare function capture(x: number, y: number, width: number, height: number, path: string): Promise<string>;
