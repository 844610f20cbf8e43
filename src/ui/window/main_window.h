#pragma once

// The main window: every control of the program at its fixed place, the keyboard order, and a
// place for the JobView through which jobs reach the controls. The address and folder boxes
// bring their own behaviour (line_boxes.h); the job view, start-up, the tray, the menus, the keys
// and the moving by the background hook in from outside through the accessors and the signals.
//
// Thread: everything here runs on the thread that made the window (the user-interface thread),
// except jobView()'s calls, which WindowJobView carries over to it.

#include <QList>
#include <QMargins>
#include <QSize>
#include <QWidget>

#include <memory>

#include "engine/outcome.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;

namespace shibei::engine {
class JobView;
}

namespace shibei::ui {

class AddressBox;
class CounterLabel;
class FolderBox;
class FormatBox;
class LinkBox;
class ListBox;
class ProgressBar;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The size of the window with its frame and caption.
    static constexpr QSize OuterSize{1068, 410};
    // The client area never gets smaller than this, so that a heavy frame of the window manager
    // cannot cut off the bottom row (the link box ends at 377).
    static constexpr QSize MinimumClientSize{1062, 378};

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The frame's top left corner that centres OuterSize on the primary screen's full area.
    static QPoint centredPosition();

    // Sizes the client area so that the frame the window manager draws around it gives
    // OuterSize. Runs by itself whenever the frame becomes known or changes.
    void fitToFrame();

    // Shared with every job the download button starts; lives as long as the last of them. Set
    // once, by whoever wires the download button (attachJobView); empty until then.
    std::shared_ptr<engine::JobView> jobView() const;
    void setJobView(std::shared_ptr<engine::JobView> view);

    // How many images a page job fetches at once, 1..16 (1: one after another). A setting of the
    // window without a control of its own: the pop-up menu's 同时下载 shows and changes it.
    static constexpr int MaximumTransfers = 16;
    int transfers() const { return m_transfers; }
    // Clamps count into 1..MaximumTransfers.
    void setTransfers(int count);

    // The controls that take the keyboard focus, in Tab order.
    const QList<QWidget*>& keyboardOrder() const { return m_keyboardOrder; }

    LinkBox* linkBox() const { return m_linkBox; }
    QWebEngineView* advertisingPane() const { return m_advertisingPane; }
    QLabel* addressHintLabel() const { return m_addressHintLabel; }
    QWebEngineView* loaderPane() const { return m_loaderPane; }
    QLabel* makerLabel() const { return m_makerLabel; }
    ProgressBar* progressBar() const { return m_progressBar; }
    QLabel* imageListCaption() const { return m_imageListCaption; }
    QCheckBox* harvestBox() const { return m_harvestBox; }
    AddressBox* addressBox() const { return m_addressBox; }
    QLabel* addressCaption() const { return m_addressCaption; }
    CounterLabel* counterLabel() const { return m_counterLabel; }
    ListBox* imageList() const { return m_imageList; }
    QPushButton* downloadButton() const { return m_downloadButton; }
    QPushButton* browseButton() const { return m_browseButton; }
    FolderBox* folderBox() const { return m_folderBox; }
    QLabel* folderCaption() const { return m_folderCaption; }
    FormatBox* formatBox() const { return m_formatBox; }
    QLabel* formatCaption() const { return m_formatCaption; }
    ListBox* stylesheetList() const { return m_stylesheetList; }
    QLabel* stylesheetCaption() const { return m_stylesheetCaption; }

signals:
    // A page job ended with no image listed at all: leftOutByFormat image links were found but
    // not of the chosen format, loginPage says whether a login page came instead of the item,
    // and itemPage is how the item page itself ended (Failed when it did not come whole with a
    // 2xx status). A page that came may show its images only to a browser.
    void pageJobFoundNoImage(int leftOutByFormat, bool loginPage, const engine::Outcome& itemPage);
    void transfersChanged(int count);
    // A job's last event has been shown; failed counts its failed page texts as the counter
    // area does. WindowJobView emits it on the window's thread.
    void jobEnded(int saved, int failed);
    // A right press on the window's own background, at pointer (global coordinates).
    void popupMenuAsked(const QPoint& pointer);
    // First thing in the destructor, before any control goes.
    void goingAway();
    // The window is closing, however it was asked to: the close button, Alt+F4, the window menu
    // or the pop-up menu's posted close.
    void closing();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void setUpKeyboardOrder();

    LinkBox* m_linkBox = nullptr;
    QWebEngineView* m_advertisingPane = nullptr;
    QLabel* m_addressHintLabel = nullptr;
    QWebEngineView* m_loaderPane = nullptr;
    QLabel* m_makerLabel = nullptr;
    ProgressBar* m_progressBar = nullptr;
    QLabel* m_imageListCaption = nullptr;
    QCheckBox* m_harvestBox = nullptr;
    AddressBox* m_addressBox = nullptr;
    QLabel* m_addressCaption = nullptr;
    CounterLabel* m_counterLabel = nullptr;
    ListBox* m_imageList = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QPushButton* m_browseButton = nullptr;
    FolderBox* m_folderBox = nullptr;
    QLabel* m_folderCaption = nullptr;
    FormatBox* m_formatBox = nullptr;
    QLabel* m_formatCaption = nullptr;
    ListBox* m_stylesheetList = nullptr;
    QLabel* m_stylesheetCaption = nullptr;

    QList<QWidget*> m_keyboardOrder;
    std::shared_ptr<engine::JobView> m_jobView;
    int m_transfers = 1;
    bool m_frameFitted = false;
    QMargins m_fittedFrame;
};

} // namespace shibei::ui
