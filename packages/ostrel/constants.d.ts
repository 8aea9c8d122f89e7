// Named values for the ostrel functions, as the Windows headers define them.

/** Registry root HKEY_CLASSES_ROOT (0x80000000), the `root` argument of the registry functions. */
export declare const HKEY_CLASSES_ROOT: 0x80000000;
/** Registry root HKEY_CURRENT_USER (0x80000001 = 2147483649). */
export declare const HKEY_CURRENT_USER: 0x80000001;
/** Registry root HKEY_LOCAL_MACHINE (0x80000002). */
export declare const HKEY_LOCAL_MACHINE: 0x80000002;
/** Registry root HKEY_USERS (0x80000003). */
export declare const HKEY_USERS: 0x80000003;
/** Registry root HKEY_CURRENT_CONFIG (0x80000005). */
export declare const HKEY_CURRENT_CONFIG: 0x80000005;

/** Value type REG_NONE: read as undefined, refused for writing. */
export declare const REG_NONE: 0;
/** Value type REG_SZ: a string; SetRegistryKeyValue writes it from a string. */
export declare const REG_SZ: 1;
/** Value type REG_EXPAND_SZ: read as the string stored (unexpanded), refused for writing. */
export declare const REG_EXPAND_SZ: 2;
/** Value type REG_BINARY: read as undefined, refused for writing. */
export declare const REG_BINARY: 3;
/** Value type REG_DWORD: an unsigned 32-bit number; SetRegistryKeyValue writes it from a number. */
export declare const REG_DWORD: 4;
/** Value type REG_DWORD_LITTLE_ENDIAN, the same number as REG_DWORD. */
export declare const REG_DWORD_LITTLE_ENDIAN: 4;
/** Value type REG_DWORD_BIG_ENDIAN: read as undefined, refused for writing. */
export declare const REG_DWORD_BIG_ENDIAN: 5;
/** Value type REG_LINK: read as undefined, refused for writing. */
export declare const REG_LINK: 6;
/** Value type REG_MULTI_SZ: read as undefined, refused for writing. */
export declare const REG_MULTI_SZ: 7;
/** Value type REG_RESOURCE_LIST: read as undefined, refused for writing. */
export declare const REG_RESOURCE_LIST: 8;
/** Value type REG_FULL_RESOURCE_DESCRIPTOR: read as undefined, refused for writing. */
export declare const REG_FULL_RESOURCE_DESCRIPTOR: 9;
/** Value type REG_RESOURCE_REQUIREMENTS_LIST: read as undefined, refused for writing. */
export declare const REG_RESOURCE_REQUIREMENTS_LIST: 10;
/** Value type REG_QWORD: read as undefined, refused for writing. */
export declare const REG_QWORD: 11;
/** Value type REG_QWORD_LITTLE_ENDIAN, the same number as REG_QWORD. */
export declare const REG_QWORD_LITTLE_ENDIAN: 11;

/** View flag KEY_WOW64_64KEY (0x100): the 64-bit registry view. */
export declare const KEY_WOW64_64KEY: 0x0100;
/** View flag KEY_WOW64_32KEY (0x200): the 32-bit registry view. */
export declare const KEY_WOW64_32KEY: 0x0200;

/** Window-long index GWLP_WNDPROC (-4). */
export declare const GWLP_WNDPROC: -4;
/** Window-long index GWLP_HINSTANCE (-6). */
export declare const GWLP_HINSTANCE: -6;
/** Window-long index GWLP_HWNDPARENT (-8): the owner window. */
export declare const GWLP_HWNDPARENT: -8;
/** Window-long index GWLP_ID (-12). */
export declare const GWLP_ID: -12;
/** Window-long index GWL_STYLE (-16): the window styles. */
export declare const GWL_STYLE: -16;
/** Window-long index GWL_EXSTYLE (-20): the extended window styles. */
export declare const GWL_EXSTYLE: -20;
/** Window-long index GWLP_USERDATA (-21): the application's own value. */
export declare const GWLP_USERDATA: -21;

/** Extended style WS_EX_TOPMOST (0x8). */
export declare const WS_EX_TOPMOST: 0x00000008;
/** Extended style WS_EX_TRANSPARENT (0x20). */
export declare const WS_EX_TRANSPARENT: 0x00000020;
/** Extended style WS_EX_TOOLWINDOW (0x80): no taskbar button. */
export declare const WS_EX_TOOLWINDOW: 0x00000080;
/** Extended style WS_EX_APPWINDOW (0x40000): a taskbar button. */
export declare const WS_EX_APPWINDOW: 0x00040000;
/** Extended style WS_EX_LAYERED (0x80000). */
export declare const WS_EX_LAYERED: 0x00080000;
/** Extended style WS_EX_NOACTIVATE (0x8000000). */
export declare const WS_EX_NOACTIVATE: 0x08000000;

/** Window message WM_NULL (0). */
export declare const WM_NULL: 0x0000;
/** Window message WM_CLOSE (0x10). */
export declare const WM_CLOSE: 0x0010;
/** Window message WM_QUIT (0x12). */
export declare const WM_QUIT: 0x0012;
/** Window message WM_KEYDOWN (0x100). */
export declare const WM_KEYDOWN: 0x0100;
/** Window message WM_KEYUP (0x101). */
export declare const WM_KEYUP: 0x0101;
/** Window message WM_CHAR (0x102). */
export declare const WM_CHAR: 0x0102;
/** Window message WM_COMMAND (0x111). */
export declare const WM_COMMAND: 0x0111;
/** Window message WM_SYSCOMMAND (0x112); its wParam is one of the SC_ commands. */
export declare const WM_SYSCOMMAND: 0x0112;
/** WM_USER (0x400): first message number of a window class's private range. */
export declare const WM_USER: 0x0400;
/** WM_APP (0x8000): first message number of an application's private range. */
export declare const WM_APP: 0x8000;
/** WM_SYSCOMMAND command SC_MINIMIZE (0xF020). */
export declare const SC_MINIMIZE: 0xf020;
/** WM_SYSCOMMAND command SC_MAXIMIZE (0xF030). */
export declare const SC_MAXIMIZE: 0xf030;
/** WM_SYSCOMMAND command SC_CLOSE (0xF060). */
export declare const SC_CLOSE: 0xf060;
/** WM_SYSCOMMAND command SC_RESTORE (0xF120). */
export declare const SC_RESTORE: 0xf120;

/** Priority class name of IDLE_PRIORITY_CLASS in SetPriority's answer. */
export declare const PRIORITY_IDLE: 'IDLE';
/** Priority class name of BELOW_NORMAL_PRIORITY_CLASS in SetPriority's answer. */
export declare const PRIORITY_BELOW_NORMAL: 'BELOW';
/** Priority class name of NORMAL_PRIORITY_CLASS in SetPriority's answer. */
export declare const PRIORITY_NORMAL: 'NORMAL';
/** Priority class name of ABOVE_NORMAL_PRIORITY_CLASS in SetPriority's answer. */
export declare const PRIORITY_ABOVE_NORMAL: 'ABOVE';
/** Priority class name of HIGH_PRIORITY_CLASS in SetPriority's answer. */
export declare const PRIORITY_HIGH: 'HIGH';
/** Priority class name of REALTIME_PRIORITY_CLASS in SetPriority's answer. */
export declare const PRIORITY_REALTIME: 'REALTIME';
/** Priority class name of any other class value (0 included) in SetPriority's answer. */
export declare const PRIORITY_UNKNOWN: 'UNKNOWN';
/** Between the class before and after in SetPriority's answer when the class changed. */
export declare const PRIORITY_CHANGE_SEPARATOR: ' -> ';

/** How every formatted failure text begins ("ERROR (0) is not a valid window", registry failures). */
export declare const ERROR_PREFIX: 'ERROR ';
/** How SetPriority's answer begins when the process cannot be opened. */
export declare const OPEN_PROCESS_ERROR: 'OpenProcess ERROR: ';
/** How SetPriority's answer begins when the class cannot be changed. */
export declare const SET_PRIORITY_CLASS_ERROR: 'SetPriorityClass ERROR: ';
/** SetForegroundWindow's answer when the system refused. */
export declare const FAIL_SET_FOREGROUND_WINDOW: 'fail to set foreground window';
/** PostMessage's answer when the message could not be posted. */
export declare const FAIL_POST_MESSAGE: 'fail to post message';
/** ForceFocus's answer when another window is in the foreground afterwards. */
export declare const FORCE_FOCUS_FAILED: 'failed';
