#include "shell/app.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/files.h"
#include "engine/interrupt_cleanup.h"
#include "input/input_boxes.h"
#include "job_view/window_job_view.h"
#include "shell/command_line.h"
#include "shell/job_end_notice.h"
#include "shell/qt_translations.h"
#include "shell/remembered_settings.h"
#include "shell/running_program.h"
#include "shell/tray_and_menus.h"
#include "shell/tray_icon.h"
#include "shell/web_engine_start.h"
#include "text_codec.h"
#include "window/control_skin.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/program_icon.h"
#include "window/start_folder.h"

#ifndef SHIBEI_VERSION
#define SHIBEI_VERSION "0.0.0.0"
#endif

namespace shibei::ui {

namespace {

constexpr const char* ProductName = "拾贝画匣";
constexpr const char* FileDescription = "批量下载淘宝、天猫的图片。";
constexpr const char* DesktopEntryName = "shibei";

// Before Qt is up: Qt's own notion of the program's folder needs the application object, and
// the folder must be the current directory before anything else runs.
void enterProgramFolder() {
    if (const auto folder = engine::programFolder()) {
        std::error_code error;
        std::filesystem::current_path(*folder, error);
    }
}

void showCreationFailure(const char* reason) {
    QMessageBox::critical(nullptr, QString::fromUtf8(ProductName),
                          QString::fromUtf8("无法创建主窗口：%1").arg(QString::fromUtf8(reason)));
}

} // namespace

void describeApplication() {
    QApplication::setApplicationName(QString::fromUtf8(ProductName));
    QApplication::setApplicationVersion(QStringLiteral(SHIBEI_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopEntryName));
    // Qt has no field for it; kept beside the others for whoever asks the application.
    qApp->setProperty("description", QString::fromUtf8(FileDescription));
}

std::unique_ptr<TrayIcon> onWindowCreated(MainWindow& window) {
    switchControlSkinOn();
    window.folderBox()->setText(startFolder());
    attachRememberedSettings(window);
    auto tray =
        std::make_unique<TrayIcon>(window, programIcon(), toText(QString::fromUtf8(ProductName)));
    connectJobEndNotice(window, tray->icon());
    return tray;
}

int runApp(int argc, char* argv[]) {
    // Before QApplication, which gives up when it finds no display.
    if (const std::optional<int> answered = answerInformationOption(argc, argv)) {
        return *answered;
    }
    enterProgramFolder();
    prepareWebEngine();

    // The browser panes share their graphics context with the widgets; this must be set before
    // the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const QString address = startAddress(QCoreApplication::arguments());
    // A program that runs already takes the address and shows its window; this one ends.
    const QString runningName = runningProgramName();
    if (handOver(runningName, address)) {
        return EXIT_SUCCESS;
    }
    describeApplication();
    loadQtTranslations();
    // The window's close ends the loop below; a hidden window or the tray icon must not.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
        // The native window now, hidden, so that a failure to make it is reported here.
        window->winId();
    } catch (const std::exception& failure) {
        showCreationFailure(failure.what());
        return EXIT_FAILURE;
    }
    if (window->windowHandle() == nullptr) {
        showCreationFailure("no native window");
        return EXIT_FAILURE;
    }
    attachJobView(*window);
    attachInputs(*window);
    attachMenusAndLinks(*window);
    // The window's close ends the loop, however it was asked to.
    QObject::connect(window.get(), &MainWindow::closing, window.get(),
                     [] { QCoreApplication::exit(0); });

    std::unique_ptr<TrayIcon> tray = onWindowCreated(*window);
    if (!address.isEmpty()) {
        window->addressBox()->setText(address);
    }
    RunningProgram running;
    running.listen(runningName);
    QObject::connect(&running, &RunningProgram::addressHandedOver, window.get(),
                     [&window](const QString& handed) {
                         if (!handed.isEmpty()) {
                             window->addressBox()->setText(handed);
                         }
                         bringForward(*window);
                     });

    // The window placed itself in the middle of the screen when it was made.
    window->stylesheetList()->setFocus(Qt::OtherFocusReason);
    window->show();
    window->raise();
    window->activateWindow();

    const int code = QApplication::exec();
    saveRememberedSettings(*window);

    // Jobs may be in the middle of a fetch or waiting for the window in a JobView call: nothing
    // waits for them and no destructor runs under them. Only the tray icon is taken down first,
    // so that the notification area does not keep a dead icon.
    tray.reset();
    QGuiApplication::sync();
    // A job caught in the middle of a write would leave its temporary file behind.
    engine::removeTemporariesBeingWritten();
    std::_Exit(code);
}

} // namespace shibei::ui
