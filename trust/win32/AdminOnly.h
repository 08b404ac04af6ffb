#pragma once
#include <string>

// Why others than the administrators could change the file or folder at
// `path` (its owner, or an entry of its access list that lets someone else
// write); empty when only administrators, SYSTEM and TrustedInstaller can
// (and, with `currentUser`, the user running the program).
std::string WhoElseCanWrite(const std::wstring& path, bool currentUser);
