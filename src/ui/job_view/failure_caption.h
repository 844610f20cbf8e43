#pragma once

// Why an image was not saved, in the window's language: the tooltip of a failed link in the
// image list. The command line keeps the fixed English phrases of engine::failureText, which
// scripts may read. Thread: any.

#include <QString>

#include "engine/outcome.h"

namespace shibei::ui {

// Empty for an outcome that is no failure.
QString failureCaption(const engine::Outcome& outcome);

} // namespace shibei::ui
