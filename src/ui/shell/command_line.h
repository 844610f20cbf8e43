#pragma once

// What `shibei` makes of its arguments. An address among them (a desktop hands over the links it
// opens with the program: Exec=shibei %U) starts in the address box; --help and --version are
// answered before Qt looks for a display, so that they work where there is none.
//
// Thread: the main thread, at start-up.

#include <QString>
#include <QStringList>

#include <optional>

namespace shibei::ui {

// When the arguments ask for the help (--help, -h) or the version (--version): prints it to
// stdout and gives the exit status, 0. nullopt otherwise. Nothing after "--" is an option.
std::optional<int> answerInformationOption(int argc, char* argv[]);

// The first argument after the program's name that is not an option, as QApplication leaves
// them (without the options of Qt's own); empty when there is none.
QString startAddress(const QStringList& arguments);

} // namespace shibei::ui
