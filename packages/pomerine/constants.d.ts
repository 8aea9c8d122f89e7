// Named values for SetPriority's answers.

/** The priority SetPriority asks for: the highest (the lowest nice value). */
export declare const HIGHEST_PRIORITY: -20;
/** Between the old and the new value in SetPriority's answer when the priority changed. */
export declare const PRIORITY_CHANGE_SEPARATOR: ' -> ';
/** How SetPriority's answer begins when reading the priority failed (no such process). */
export declare const GETPRIORITY_ERROR: 'getpriority ERROR: ';
/** How SetPriority's answer begins when changing the priority was refused. */
export declare const SETPRIORITY_ERROR: 'setpriority ERROR: ';
