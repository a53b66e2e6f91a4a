// The stand-in for the resources of a Windows executable on other systems: a
// program registers byte arrays at start-up, and the POSIX Env's
// FindLinkedResource finds them by type and id. Windows programs carry real
// resources and have no use for it.
#pragma once

#include <cstddef>

// Registers `size` bytes at `data` as the resource of `type` and `id`.
// `data` must stay valid for the life of the process; a later registration
// of the same type and id replaces the earlier one.
void RegisterLinkedResource(const char* type, unsigned short id, const void* data, size_t size);

// Finds what was registered for `type` and `id`: true with *pData and
// *pnSize set, or false when nothing was.
bool FindRegisteredResource(const char* type, unsigned short id, const void** pData, size_t* pnSize);
