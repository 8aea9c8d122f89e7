// Named values for GetQuietude.

/** How GetQuietude's system-log line begins when reading the Focus state failed (the answer is then false). */
export declare const DETECT_FAILURE_LOG: 'Failed to detect Quietude status: ';
