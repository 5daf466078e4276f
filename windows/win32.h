// <windows.h> for the files that also use core/system.h.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// windows.h makes ReplaceFile a macro for ReplaceFileW, which would quietly
// rename lumetra::sys::ReplaceFile in the files that see it and not in the
// others: they would then fail to link.
#undef ReplaceFile
