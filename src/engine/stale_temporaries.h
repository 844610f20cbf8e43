#pragma once

// The temporary files that a killed process (SIGKILL, a crash, a power cut) left behind: no
// handler of their own process can remove them, so whoever saves into the folder next does.

#include "text/text.h"

namespace shibei::engine {

// Removes, directly inside folder, every regular file named as this program's temporary files
// (temporary_names.h) whose process no longer exists. Links are never followed nor removed, and
// nothing else is touched; a folder that cannot be read is left alone. Any thread.
//
// "No longer exists" is asked of this machine and this PID namespace: a folder shared with
// another machine or container could lose a temporary that is still being written there, which
// costs that write, never a file under an image's name.
void sweepStaleTemporaries(const text::Text& folder);

// The same sweep in folder, in each folder directly inside it (the item folders of rendered
// items) and in each folder directly inside those (their role folders): at most 4,096 item
// folders and 64 folders in each, links never followed. Once per folder and process: a run's
// own temporaries are never stale, so what dead runs left is gone after the first sweep.
void sweepStaleTemporariesBelow(const text::Text& folder);

} // namespace shibei::engine
