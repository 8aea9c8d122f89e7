// SetJumpListToWindow: the taskbar jump list of an application ID. Its frame
// lives in jumplist.cpp.
#pragma once

#include <vector>

#include "api.hpp"

// One array element, read with the tolerant readers (missing fields are "").
struct JumpListItem {
  std::string program;
  std::string args;
  std::string iconPath;
  int iconIndex = 0;
  std::string title;
  std::string description;
  std::string type;
};

bool _SetJumpListToWindow(const Napi::CallbackInfo& info);
// Replaces the task list of `appId` (deletes it when `items` is empty).
// Prints "CreateJumpList returned error %ld" and answers false on failure.
bool CreateJumpList(const std::wstring& appId, const std::vector<JumpListItem>& items);
