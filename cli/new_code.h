// `lumetra-cli code`: a new random code (core/code_generator.h).
#pragma once

#include "cli/options.h"

namespace lumetra::cli {

// Writes the code to standard output or -o's file, by the rules of every
// result (never half-written, never replacing without --force), and its
// strength on standard error, where it does not mix with the code. Returns
// the exit status.
int WriteNewCode(const TOptions& options);

}  // namespace lumetra::cli
