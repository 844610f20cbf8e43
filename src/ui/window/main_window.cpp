#include "window/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>

#include "window/browser_pane.h"
#include "window/edit_look.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/link_box.h"
#include "window/list_box.h"
#include "window/program_icon.h"
#include "window/progress_bar.h"
#include "window/transparent_label.h"
#include "window/window_background.h"

namespace shibei::ui {

namespace {

const QColor CreditGrey{128, 128, 128};
const QColor CounterPurple{128, 0, 128};
constexpr Qt::Alignment OneLine = Qt::AlignLeft | Qt::AlignVCenter;

template <typename Control> Control* place(Control* control, const char* name, QRect area) {
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(area);
    return control;
}

QLabel* caption(QWidget* parent, const char* text) {
    return makeTransparentLabel(parent, QString::fromUtf8(text), Qt::black, OneLine, false);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(
        QString::fromUtf8("《拾贝画匣》 淘宝、天猫图片批量下载器 （包含CSS图片分析并下载） V3.0"));
    setWindowIcon(programIcon());
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    createControls();
    setUpKeyboardOrder();

    fitToFrame();
    move(centredPosition());
}

MainWindow::~MainWindow() {
    // Before any control goes: a job's call that is still queued must find no window.
    emit goingAway();
}

// Created bottom first: a later sibling is drawn over an earlier one, and the order of creation
// is also the window's focus chain, which is the Tab order of the focus-taking controls.
void MainWindow::createControls() {
    m_stylesheetCaption = place(caption(this, "CSS地址："), "透明标签1", {8, 144, 64, 24});
    m_stylesheetList = place(new ListBox(this), "编辑框1", {72, 110, 656, 100});
    m_formatCaption = place(caption(this, "下载格式："), "透明标签2", {8, 38, 88, 24});
    // Closed, the box keeps its 20 pixels; its list drops to 160 pixels below its top.
    m_formatBox = place(new FormatBox(this), "组合框1", {72, 40, 80, 20});
    m_folderCaption = place(caption(this, "保存位置："), "透明标签3", {8, 68, 88, 24});
    m_folderBox = place(new FolderBox(this), "编辑框2", {72, 72, 584, 24});
    setUpLineBox(*m_folderBox);
    m_browseButton =
        place(new QPushButton(QString::fromUtf8("浏览"), this), "按钮1", {672, 72, 56, 24});
    m_downloadButton =
        place(new QPushButton(QString::fromUtf8("立即下载"), this), "按钮2", {579, 238, 145, 40});
    m_downloadButton->setDefault(true);
    m_imageList = place(new ListBox(this), "编辑框3", {72, 222, 488, 120});
    m_counterLabel = place(new CounterLabel(this), "透明标签4", {565, 302, 168, 49});
    setUpTransparentLabel(*m_counterLabel, QString::fromUtf8(AuthorCredit), CounterPurple,
                          Qt::AlignHCenter | Qt::AlignTop, true);
    m_addressCaption = place(caption(this, "淘宝地址："), "透明标签5", {8, 6, 88, 24});
    m_addressBox = place(new AddressBox(this), "编辑框4", {72, 6, 624, 24});
    setUpLineBox(*m_addressBox);
    m_harvestBox = place(
        new QCheckBox(QString::fromUtf8("同时下载淘宝地址中的图片，并智能下载宝贝主图。"), this),
        "选择框1", {192, 38, 304, 24});
    m_harvestBox->setChecked(true);
    m_imageListCaption = place(caption(this, "图片文件："), "透明标签6", {8, 270, 88, 24});
    m_progressBar = place(new ProgressBar(this), "进度条1", {5, 352, 704, 20});
    m_makerLabel = place(
        makeTransparentLabel(this, QString::fromUtf8(MakerCredit), CreditGrey, OneLine, false),
        "透明标签7", {520, 38, 152, 24});
    // Having no size, the loader shows nothing; it still loads its page and takes the focus.
    m_loaderPane = place(makeBrowserPane(QUrl(QString::fromUtf8(LoaderStartPage)), this),
                         "超文本浏览框1", {0, 0, 0, 0});
    m_addressHintLabel = place(
        makeTransparentLabel(
            this, QString::fromUtf8("淘宝、天猫商品描述地址，或图片地址，或淘宝加密的图片地址。"),
            CreditGrey, OneLine, false),
        "透明标签8", {704, 6, 344, 24});
    // Reaches past the client area's right edge; the rest is cut off.
    m_advertisingPane = place(makeBrowserPane(QUrl(QString::fromUtf8(AdvertisingStartPage)), this),
                              "超文本浏览框2", {740, 35, 341, 327});
    m_linkBox =
        place(new LinkBox(QString::fromUtf8("收藏《%1》").arg(QString::fromUtf8(ShopName)), this),
              "超级链接框1", {824, 361, 160, 16});
}

// Qt's focus chain is a ring through the window: Tab past the last control comes back to the
// first and Shift+Tab the other way round, passing over controls that are disabled or take no
// focus. The panes join it through the views; their pages get each key first. On activation Qt
// gives the focus back to the control that had it, else to the first of the chain.
void MainWindow::setUpKeyboardOrder() {
    m_keyboardOrder = {m_stylesheetList, m_formatBox,      m_folderBox,  m_browseButton,
                       m_downloadButton, m_imageList,      m_addressBox, m_harvestBox,
                       m_loaderPane,     m_advertisingPane};
    for (qsizetype i = 1; i < m_keyboardOrder.size(); ++i) {
        setTabOrder(m_keyboardOrder[i - 1], m_keyboardOrder[i]);
    }
}

QPoint MainWindow::centredPosition() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return {};
    }
    const QRect screen = primary->geometry();
    return screen.topLeft() + QPoint((screen.width() - OuterSize.width()) / 2,
                                     (screen.height() - OuterSize.height()) / 2);
}

void MainWindow::fitToFrame() {
    const QWindow* handle = windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    if (m_frameFitted && frame == m_fittedFrame) {
        return;
    }
    m_frameFitted = true;
    m_fittedFrame = frame;
    const QSize client(OuterSize.width() - frame.left() - frame.right(),
                       OuterSize.height() - frame.top() - frame.bottom());
    setFixedSize(client.expandedTo(MinimumClientSize));
}

std::shared_ptr<engine::JobView> MainWindow::jobView() const {
    return m_jobView;
}

void MainWindow::setJobView(std::shared_ptr<engine::JobView> view) {
    m_jobView = std::move(view);
}

void MainWindow::setTransfers(int count) {
    count = std::clamp(count, 1, MaximumTransfers);
    if (count != m_transfers) {
        m_transfers = count;
        emit transfersChanged(count);
    }
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The window manager tells the frame only once it has framed the window, which on X11 is
    // after the first show; the frame's top left corner stays where it is.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move) {
        fitToFrame();
    }
    return handled;
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // Presses that a label hands on arrive here too; they are not on the background.
    if (event->button() == Qt::RightButton &&
        isWindowBackground(*this, event->position().toPoint())) {
        emit popupMenuAsked(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace shibei::ui
