/*
 * Reads the raw argv for --help, -h and --version before Qt starts, printing the usage text or the
 * version line, and picks the start address from the argument list that Qt has already filtered.
 * Both scans skip the program's name and treat "--" as the end of options; after it, the address
 * scan takes even arguments that start with a dash.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <string_view>

#ifndef SHIBEI_VERSION
// A build that defines no SHIBEI_VERSION prints this fallback for --version.
#define SHIBEI_VERSION "0.0.0.0"
#endif

namespace shibei::ui {

namespace {

constexpr const char* UsageText =
    "Usage: shibei [QT-OPTION...] [ADDRESS]\n"
    "\n"
    "Opens the window of 拾贝画匣 (Shibei), which downloads the product images of a Taobao or\n"
    "Tmall item page, or one image, into a folder. ADDRESS, when given, starts in the address\n"
    "box; the download starts with the button or Enter. Only the first address is taken.\n"
    "\n"
    "The window remembers its folder, format, harvest check box and number of transfers in\n"
    "$XDG_CONFIG_HOME/shibei/shibei.conf (~/.config/shibei/shibei.conf).\n"
    "\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Qt's own options, such as -platform NAME, are taken as well. shibei-cli runs the same jobs\n"
    "without a window.\n";

} // namespace

std::optional<int> answerInformationOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Nothing after "--" counts as an option, so `shibei -- --help` prints nothing and gives
        // nullopt.
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(UsageText, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("shibei %s\n", SHIBEI_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

QString startAddress(const QStringList& arguments) {
    bool onlyAddresses = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!onlyAddresses && argument == QStringLiteral("--")) {
            onlyAddresses = true;
        } else if (onlyAddresses || !argument.startsWith(QLatin1Char('-'))) {
            if (!argument.trimmed().isEmpty()) {
                return argument.trimmed();
            }
        }
    }
    return {};
}

} // namespace shibei::ui
