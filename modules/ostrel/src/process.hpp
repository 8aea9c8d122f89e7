// GetLogonSID and SetPriority. Their frames live in process.cpp.
#pragma once

#include "api.hpp"

std::string _GetLogonSID();
std::string _SetPriority(unsigned long pid);
