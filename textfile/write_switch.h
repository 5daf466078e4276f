// For tests only: the write path of file systems without unnamed files.
#pragma once

#include "unix/posix.h"

namespace lumetra::textfile::detail {

// True (the default): files are written unnamed (O_TMPFILE) where the file
// system allows it. False: always under a hidden temporary name.
using sys::posix::detail::UseUnnamedFiles;

}  // namespace lumetra::textfile::detail
