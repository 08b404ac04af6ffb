#pragma once
// Windows only: who other than the administrators could change a file or a
// folder, judged from its owner and access list.
#include <windows.h>
#include <aclapi.h>

#include <string>

// The call that reads an open object's owner and access list:
// GetSecurityInfo, unless a test puts its own in (wine keeps no access lists
// as Windows does). Same contract as GetSecurityInfo; the descriptor it
// returns is freed with LocalFree.
using SecurityInfoCall = DWORD(WINAPI*)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                                        PSECURITY_DESCRIPTOR*);

// Makes `call` the one every check below uses from now on; returns the one
// it replaces. For tests; not safe while a check runs.
SecurityInfoCall ReplaceSecurityInfoCall(SecurityInfoCall call);

// Why others than SYSTEM, the Administrators and TrustedInstaller (and,
// with `currentUser`, the user running the program) could write, add,
// delete or rename in an object with this owner and access list, or change
// who may: "owned by S-1-...", "writable by S-1-..."; empty when nobody
// else could. Every kind of allowing entry counts for what it names
// (callback and object entries too); an entry of a kind not known here
// counts against the object.
std::string WhoElseCanWrite(PSID owner, const ACL* dacl, bool currentUser);

// The same for the file or folder open as `handle` (opened with
// READ_CONTROL), read through that handle.
std::string WhoElseCanWrite(HANDLE handle, bool currentUser);
