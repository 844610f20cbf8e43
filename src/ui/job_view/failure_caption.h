#pragma once

// Why an image was not saved, in the window's language: the tooltip of a failed link in the
// image list. The command line keeps the fixed English phrases of engine::failureText, which
// scripts may read. Thread: any.

#include <QString>

#include "engine/job_view.h"
#include "engine/outcome.h"

namespace shibei::ui {

// Empty for an outcome that is no failure.
QString failureCaption(const engine::Outcome& outcome);

// A page text that failed, as the counter area names it: the text, then why ("详情页 HTTP 404",
// "样式表 连接被拒绝").
QString pageTextCaption(engine::PageText which, const engine::Outcome& outcome);
// The same as short as the counter area's one line needs it: the text's name and its status,
// if any ("详情页 404", "样式表").
QString briefPageTextCaption(engine::PageText which, const engine::Outcome& outcome);

} // namespace shibei::ui
