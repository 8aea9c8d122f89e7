// quietude: whether macOS Do Not Disturb (Focus) is holding notifications
// back, for macOS arm64 and x86-64.

/** The Errors that require of this package throws when it finds no usable binary (code ERR_ADDON_NO_BUILD, ERR_ADDON_BAD_BUILD, ERR_ADDON_BAD_PACKAGE or ERR_ADDON_BUNDLED). */
export type { AddonLoadError, AddonLoadErrorCode, AddonNoBuildError, AddonBadBuildError, AddonBadPackageError, AddonBundledError } from './loader';

/** Whether Do Not Disturb / Focus is holding notifications back now; false also when its store is missing or a platform failure was logged ("Failed to detect Quietude status: ..."), null on a native exception. */
export declare function GetQuietude(): boolean | null;
