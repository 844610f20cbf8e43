#pragma once

// Before a job starts: a save folder that does not exist is said so, with an offer to create
// it, instead of a job whose every image fails as "not writable".
//
// Thread: the window's thread.

#include <QString>

#include <functional>

class QWidget;

namespace shibei::ui {

// Runs start at once when folder exists (or is empty: the program's folder). Otherwise asks,
// in a window-modal question on parent, whether to create it; runs start once it is created,
// says so when it cannot be, and does nothing when the user says no.
void startWhenFolderThere(QWidget& parent, const QString& folder, std::function<void()> start);

} // namespace shibei::ui
