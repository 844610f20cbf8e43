#pragma once

// Qt's own texts in Chinese, whatever the user's locale: the folder dialog, the message boxes and
// the edit boxes' menus then speak the window's language. The catalogues come from Qt's
// translations folder (Debian: qt6-translations-l10n); without them Qt's texts stay English.
//
// Thread: the main thread, once the application object exists. The translators live as long as
// the application.

namespace shibei::ui {

// True when Qt's catalogue was found and installed.
bool loadQtTranslations();

} // namespace shibei::ui
