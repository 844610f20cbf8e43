#pragma once

// The browser window: a second way in beside the download button, for pages that show their
// images only to a logged-in browser. Address bar, back, forward, reload, the persistent profile
// (a login lasts across runs), and "下载本页图片": the shown page is collected, the picker offers
// what it found, and the chosen images are saved into the main window's folder through the
// engine, each link and its outcome in the main window's image list.
//
// Thread: the window's thread. One browser window at a time; it deletes itself when closed.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWebEngineView;

namespace shibei::engine {
struct JobCounts;
} // namespace shibei::engine

namespace shibei::render {
class ImageRequests;
class PageCollector;
struct Collected;
} // namespace shibei::render

namespace shibei::ui {

class ImagePicker;
class MainWindow;

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    explicit BrowserWindow(MainWindow& mainWindow);

    void open(const QUrl& address);

    QLineEdit* addressBar() const { return m_addressBar; }
    QPushButton* collectButton() const { return m_collectButton; }
    QPushButton* batchButton() const { return m_batchButton; }
    QWebEngineView* view() const { return m_view; }
    // Below the page once the picker's 下载 saved: where the files went (the folder a link that
    // opens it), and how many.
    QLabel* savedLine() const { return m_savedLine; }
    // The picker of the last collection while it is open; for tests.
    ImagePicker* picker() const;
    // Offers what a collection found in the picker, and saves the chosen pictures when it is
    // accepted. The collection's own end; tests offer an item of their making.
    void showPicker(const render::Collected& found);

signals:
    // A collection ended; the picker is open when it found anything.
    void collected(int found);

private:
    void collect();
    void saveChosen(const ImagePicker& picker);
    void showSaving(const QString& folder, const engine::JobCounts* ended);

    QPointer<MainWindow> m_mainWindow;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_reload = nullptr;
    QLineEdit* m_addressBar = nullptr;
    QPushButton* m_collectButton = nullptr;
    QPushButton* m_batchButton = nullptr;
    QWebEngineView* m_view = nullptr;
    QLabel* m_savedLine = nullptr;
    render::ImageRequests* m_requests = nullptr;
    render::PageCollector* m_collector = nullptr;
    QPointer<ImagePicker> m_picker;
};

// Shows the browser window (made on first use) and, when address is not empty, opens it there.
// Null, with a notice, while another program holds the browser profile (claimBrowserProfile).
BrowserWindow* openBrowserWindow(MainWindow& mainWindow, const QUrl& address = {});

// The pop-up menu's entry and the main window's shortcut (Ctrl+B) open the browser window; a
// page job that lists no image at all offers it for that page.
inline constexpr const char* BrowserEntryName = "用浏览器下载（可登录）";
inline constexpr const char* BrowserShortcut = "Ctrl+B";
void attachBrowser(MainWindow& mainWindow);

} // namespace shibei::ui
