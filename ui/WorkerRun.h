// A cipher run executed on a worker thread while the window goes on
// answering: for the runs whose key derivation lets no event through.
#pragma once

#include "core/window_model.h"

namespace lumetra::ui {

class TRunProgress;

// Executes `run` on a worker and returns once it has finished; meanwhile the
// interface thread runs its events, `progress` shows the bar and takes Esc.
// The busy cursor stands for the whole run.
void ExecuteOnWorker(core::TCipherRun& run, TRunProgress& progress);

}  // namespace lumetra::ui
