// Window functions: SetWindowLongPtrW, EnableWindow, SetForegroundWindow,
// FindWindowEx, PostMessage, IsWindowVisible. Their frames live in
// windows.cpp; the export table in api.cpp names the addon_* handlers.
#pragma once

#include "api.hpp"

std::string _SetWindowLongPtrW(HWND window, int index, long long value);
std::string _EnableWindow(HWND window, bool enable);
std::string _SetForegroundWindow(HWND window);
long long _FindWindowEx(HWND parent, HWND childAfter, const std::wstring& className);
std::string _PostMessage(HWND window, unsigned int message, long long wParam, long long lParam);
bool _IsWindowVisible(HWND window);
