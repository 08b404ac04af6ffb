#pragma once
#include <windows.h>
#include <aclapi.h>

// The call that tells the store who owns a folder, in a table a test may
// change: wine makes every file the user's, so the test answers for the
// system with another account's SID.
struct OwnerCalls {
    DWORD(WINAPI* getSecurityInfo)(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION wanted, PSID* owner,
                                   PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
};

// The table the store calls through; the system's own unless a test
// changed it (and put it back).
OwnerCalls& RecordOwnerCalls();
