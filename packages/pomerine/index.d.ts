// pomerine: raise a process's scheduling priority to the highest value
// (-20), for macOS arm64 and x86-64; the same POSIX calls on Linux.

/** The Errors that require of this package throws when it finds no usable binary (code ERR_ADDON_NO_BUILD, ERR_ADDON_BAD_BUILD, ERR_ADDON_BAD_PACKAGE or ERR_ADDON_BUNDLED). */
export type { AddonLoadError, AddonLoadErrorCode, AddonNoBuildError, AddonBadBuildError, AddonBadPackageError, AddonBundledError } from './loader';

/** SetPriority's answer: "<old> -> <new>", the bare number when nothing changed, or the failing call with the system's text. */
export type SetPriorityResult = `${number}` | `${number} -> ${number}` | `getpriority ERROR: ${string}` | `setpriority ERROR: ${string}`;

/** Raises process pid's priority to -20 (pid 0 is the calling process); "<old> -> <new>" or the bare number when unchanged, else "getpriority ERROR: <text>" or "setpriority ERROR: <text>", null on a native exception. */
export declare function SetPriority(pid: number): SetPriorityResult | null;
