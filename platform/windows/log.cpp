// The double's log: one line per event, to the file named by
// JUMPLIST_DOUBLE_LOG, so a test can check the sequence a client made and
// that it released everything it was handed.
#include "jumplist_double.hpp"

#include <cstdarg>
#include <cstdio>

namespace jumplist_double {

LONG g_live = 0;
LONG g_serial = 0;

std::string utf8(const wchar_t* w) {
  if (!w) return "(null)";
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(size_t(n - 1));
  return s;
}

// Quotes a text for the log, so that spaces, quotes and line breaks in the
// client's data cannot be mistaken for the log's own structure.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else
      out += char(c);
  }
  return out + "\"";
}

// One line per event. The file is opened and closed per line, so the double
// holds no handle of its own between calls (tests count handles).
void logLine(const char* format, ...) {
  wchar_t path[1024];
  DWORD n = GetEnvironmentVariableW(L"JUMPLIST_DOUBLE_LOG", path, 1024);
  if (n == 0 || n >= 1024) return;
  char line[8192];
  va_list args;
  va_start(args, format);
  int len = vsnprintf(line, sizeof line - 2, format, args);
  va_end(args);
  if (len < 0) return;
  if (len > int(sizeof line) - 3) len = int(sizeof line) - 3;
  line[len++] = '\n';
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, DWORD(len), &written, nullptr);
  CloseHandle(file);
}

}  // namespace jumplist_double
