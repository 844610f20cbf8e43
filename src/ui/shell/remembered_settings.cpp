/*
 * Restores the window's folder, format, harvest check box and number of transfers from an INI
 * file, then writes each later change back through signal connections. attachRememberedSettings
 * makes a QSettings object that is a child of the window and gives it an object name, so that
 * saveRememberedSettings can find it again among the window's direct children and sync it before
 * the process ends.
 */
#include "shell/remembered_settings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/main_window.h"

namespace shibei::ui {

namespace {

// Key names in the settings file, one for each remembered choice.
constexpr const char* FolderKey = "folder";
constexpr const char* FormatKey = "format";
constexpr const char* HarvestKey = "harvest";
constexpr const char* TransfersKey = "transfers";

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The name by which saveRememberedSettings finds the settings object among the window's direct
// children.
constexpr const char* SettingsObjectName = "rememberedSettings";

void restore(QSettings& settings, MainWindow& window) {
    const QString folder = settings.value(key(FolderKey)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        window.folderBox()->setText(folder);
    }
    // A missing key reads as an empty string, and findText gives -1 for any text the box does not
    // offer, so the box keeps its index.
    const int format = window.formatBox()->findText(settings.value(key(FormatKey)).toString());
    if (format >= 0) {
        window.formatBox()->setCurrentIndex(format);
    }
    const QVariant harvest = settings.value(key(HarvestKey));
    // An absent key gives an invalid QVariant, so a check box that was never remembered keeps its
    // state instead of being unchecked.
    if (harvest.isValid()) {
        window.harvestBox()->setChecked(harvest.toBool());
    }
    bool isNumber = false;
    const int transfers = settings.value(key(TransfersKey)).toInt(&isNumber);
    // A stored "abc" leaves isNumber false, and a stored "0" fails the lower bound; in both cases
    // the window keeps its count.
    if (isNumber && transfers >= 1 && transfers <= MainWindow::MaximumTransfers) {
        window.setTransfers(transfers);
    }
}

} // namespace

void attachRememberedSettings(MainWindow& window) {
    // An INI file at a path of the program's own: QSettings' organisation and application names
    // would give "拾贝画匣.conf" straight under the configuration folder.
    auto* settings = new QSettings(settingsFilePath(), QSettings::IniFormat, &window);
    settings->setObjectName(key(SettingsObjectName));
    // Restoring runs before the connections are made, so the values it puts into the window are
    // not written back as changes.
    restore(*settings, window);
    // Only changes are written: a run that changes nothing leaves no file.
    const auto remember = [settings](const char* name) {
        // Each call captures its own key, so one lambda factory serves all four connections.
        return [settings, name](const QVariant& value) { settings->setValue(key(name), value); };
    };
    QObject::connect(window.folderBox(), &QLineEdit::textChanged, settings, remember(FolderKey));
    QObject::connect(window.formatBox(), &QComboBox::currentTextChanged, settings,
                     remember(FormatKey));
    QObject::connect(window.harvestBox(), &QCheckBox::toggled, settings, remember(HarvestKey));
    QObject::connect(&window, &MainWindow::transfersChanged, settings, remember(TransfersKey));
}

void saveRememberedSettings(MainWindow& window) {
    if (auto* settings =
            window.findChild<QSettings*>(key(SettingsObjectName), Qt::FindDirectChildrenOnly)) {
        settings->sync();
    }
}

} // namespace shibei::ui
