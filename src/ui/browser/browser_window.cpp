/*
 * Runs the program's own browser window and the notices that send users to it. The window shows
 * pages in the browser profile, and an ImageRequests interceptor watches its page's requests.
 * Pressing 下载本页图片 has a PageCollector read those requests with the page; what it finds goes to an
 * ImagePicker, and saveChosen turns an accepted choice into an item job on a worker thread, with
 * progress on the line below the page. Only one window exists at a time, reached through
 * openBrowserWindow, which claims the profile before it makes the window. attachBrowser ties the
 * main window's shortcut and its no-image signal to a notice or to an offer to open the page here.
 */
#include "browser/browser_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "browser/batch_dialog.h"
#include "browser/browser_profile.h"
#include "browser/image_picker.h"
#include "engine/dispatch.h"
#include "engine/item_saving.h"
#include "image_requests.h"
#include "job_view/failure_caption.h"
#include "job_view/window_job_view.h"
#include "long_image.h"
#include "page_collector.h"
#include "text_codec.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/main_window.h"

namespace shibei::ui {

namespace {

constexpr QSize InitialSize{1100, 800};

// A guarded pointer, not an owner: the window deletes itself on close, the pointer then reads
// null, and the next openBrowserWindow makes a new window.
QPointer<BrowserWindow>& theBrowser() {
    static QPointer<BrowserWindow> browser;
    return browser;
}

QToolButton* toolButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    return button;
}

} // namespace

// A top-level window with no Qt parent; the main window is kept as a guarded pointer and checked
// before each use, because it may be gone while this window is still open.
BrowserWindow::BrowserWindow(MainWindow& mainWindow)
    : QWidget(nullptr, Qt::Window), m_mainWindow(&mainWindow) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("browserWindow"));
    setWindowTitle(QString::fromUtf8("拾贝画匣 浏览器"));
    resize(InitialSize);

    m_back = toolButton(QString::fromUtf8("←"), QString::fromUtf8("后退"), this);
    m_forward = toolButton(QString::fromUtf8("→"), QString::fromUtf8("前进"), this);
    m_reload = toolButton(QString::fromUtf8("⟳"), QString::fromUtf8("刷新"), this);
    m_addressBar = new QLineEdit(this);
    m_addressBar->setObjectName(QStringLiteral("addressBar"));
    m_collectButton = new QPushButton(QString::fromUtf8("下载本页图片"), this);
    m_collectButton->setObjectName(QStringLiteral("collectButton"));
    m_batchButton = new QPushButton(QString::fromUtf8(BatchEntryName), this);
    m_batchButton->setObjectName(QStringLiteral("batchButton"));

    m_view = new QWebEngineView(this);
    // The page uses the browser profile, so openBrowserWindow must already have claimed it; the
    // interceptor and the collector are children of the page and go with it.
    auto* page = new QWebEnginePage(&browserProfile(), m_view);
    m_requests = new render::ImageRequests(false, page);
    page->setUrlRequestInterceptor(m_requests);
    m_view->setPage(page);
    m_collector = new render::PageCollector(*page, *m_requests, page);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_reload);
    bar->addWidget(m_addressBar, 1);
    bar->addWidget(m_batchButton);
    bar->addWidget(m_collectButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    m_savedLine = new QLabel(this);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    m_savedLine->setTextFormat(Qt::RichText);
    m_savedLine->hide();
    layout->addWidget(m_savedLine);
    connect(m_savedLine, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    connect(m_back, &QToolButton::clicked, m_view, &QWebEngineView::back);
    connect(m_forward, &QToolButton::clicked, m_view, &QWebEngineView::forward);
    connect(m_reload, &QToolButton::clicked, m_view, &QWebEngineView::reload);
    connect(m_addressBar, &QLineEdit::returnPressed, this,
            [this] { open(QUrl::fromUserInput(m_addressBar->text().trimmed())); });
    // Follows redirects and clicked links, so the bar names the page being shown.
    connect(m_view, &QWebEngineView::urlChanged, this,
            [this](const QUrl& address) { m_addressBar->setText(address.toString()); });
    // What the last page asked for is no part of the next one.
    connect(page, &QWebEnginePage::loadStarted, m_requests, &render::ImageRequests::clear);
    connect(m_collectButton, &QPushButton::clicked, this, &BrowserWindow::collect);
    // The batch dialog opens over the main window and is not opened once that window is gone.
    connect(m_batchButton, &QPushButton::clicked, this, [this] {
        if (m_mainWindow) {
            openBatchDialog(*m_mainWindow);
        }
    });
}

// An empty or invalid address keeps the page already shown, which is what lets openBrowserWindow
// be called with no address.
void BrowserWindow::open(const QUrl& address) {
    if (address.isValid() && !address.isEmpty()) {
        m_view->load(address);
    }
}

ImagePicker* BrowserWindow::picker() const {
    return m_picker;
}

void BrowserWindow::collect() {
    // Stays disabled until the collector's callback runs, so one press cannot start a second
    // collection on top of the first.
    m_collectButton->setEnabled(false);
    m_collectButton->setText(QString::fromUtf8("正在收集……"));
    const QString shown = m_view->url().toString();
    m_collector->collect(shown, [this](const render::Collected& found) {
        m_collectButton->setEnabled(true);
        m_collectButton->setText(QString::fromUtf8("下载本页图片"));
        // With no links, collected(0) is still emitted, and the message tells a login page apart
        // from a page with no images.
        if (found.item.links.empty()) {
            emit collected(0);
            QMessageBox::information(this, windowTitle(),
                                     found.loginPage
                                         ? QString::fromUtf8("这是登录页：请先登录，再打开商品页。")
                                         : QString::fromUtf8("本页没有找到图片。"));
            return;
        }
        showPicker(found);
        emit collected(static_cast<int>(found.item.links.size()));
    });
}

void BrowserWindow::showPicker(const render::Collected& found) {
    // Thumbnails too are fetched as this browser would: behind its login.
    net::addCookies(browserCookies(), net::Jar::Browser);
    net::FetchExtras extras;
    extras.userAgent = browserProfile().httpUserAgent().toStdString();
    extras.referer = found.address.toStdString();
    // The item is saved under its page's address, as the command line and 批量下载 save theirs.
    engine::RenderedItem item = found.item;
    engine::giveItemAddress(item, toText(found.address), toText(m_view->url().toString()));
    // The picker is a child of this window and deletes itself when closed; the folder comes from
    // the main window, or is empty text once that window is gone.
    m_picker = new ImagePicker(std::move(item),
                               toText(m_mainWindow ? m_mainWindow->folderBox()->text() : QString()),
                               extras, this);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_picker, &QDialog::accepted, this, [this] {
        if (m_picker) {
            saveChosen(*m_picker);
        }
    });
    m_picker->open();
}

void BrowserWindow::saveChosen(const ImagePicker& picker) {
    if (!m_mainWindow) {
        return;
    }
    // The request takes its values from the picker and the view here, on the window's thread; the
    // worker reads only the request and the job view.
    engine::ItemSaveRequest request;
    request.item = picker.item();
    request.options.layout = engine::Layout::Roles;
    request.options.minSize = picker.minSize();
    request.chosen = picker.chosenFlags();
    request.cookies = browserCookies();
    request.extras.userAgent = browserProfile().httpUserAgent().toStdString();
    // The referer is the address the view shows at the time of saving, fully encoded.
    request.extras.referer = m_view->url().toString(QUrl::FullyEncoded).toStdString();
    request.longImage = picker.longImage();
    // The shared_ptr copy keeps the job view alive for the worker even if the main window closes
    // first.
    const std::shared_ptr<engine::JobView> view = m_mainWindow->jobView();
    // Null counts make the line read as saving in progress until the worker's result arrives.
    showSaving(m_mainWindow->folderBox()->text(), nullptr);
    // Run again, the same job saves what failed and finds the rest already there. Thread: a
    // worker; the line below the page is the window's, reached by a queued call while it lives.
    QPointer<BrowserWindow> self(this);
    std::function<void()> save = [view, self, request = std::move(request)] {
        const engine::ItemSaveResult result =
            engine::saveRenderedItem(*view, request, render::writeLongImage);
        if (result.longPicture && !result.longPicture->error.empty()) {
            qWarning("long picture: %s", result.longPicture->error.c_str());
        }
        // Queued to the application object so that showSaving runs on the window's thread; if the
        // window closed meanwhile, the guarded self turns the call into nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, folder = toQString(result.saved.folder), counts = result.saved.counts] {
                if (self) {
                    self->showSaving(folder, &counts);
                }
            },
            Qt::QueuedConnection);
    };
    // Only a WindowJobView runs the save through runRetryable; any other job view runs it once.
    engine::startWorker([view, save = std::move(save)] {
        if (const auto windowView = std::dynamic_pointer_cast<WindowJobView>(view)) {
            windowView->runRetryable(save);
        } else {
            save();
        }
    });
}

void BrowserWindow::showSaving(const QString& folder, const engine::JobCounts* ended) {
    // An empty folder means nothing was saved, and the message points to the main window for
    // details.
    if (folder.isEmpty()) {
        m_savedLine->setText(QString::fromUtf8("没有保存任何图片：详见主窗口。"));
    } else {
        // The folder without its trailing separator, as a file manager shows it.
        const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
        const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(QUrl::fromLocalFile(shown).toString(QUrl::FullyEncoded),
                                      shown.toHtmlEscaped());
        // A null ended gives the in-progress line; otherwise the counts of new, present and failed
        // images follow, as in 新下载 3 个，已存在 2 个，失败 0 个.
        m_savedLine->setText(
            ended == nullptr
                ? QString::fromUtf8("正在保存到：%1……").arg(link)
                : QString::fromUtf8("已保存到：%1（新下载 %2 个，已存在 %3 个，失败 %4 个）")
                      .arg(link)
                      .arg(ended->saved)
                      .arg(ended->alreadyThere)
                      .arg(ended->failed));
    }
    m_savedLine->show();
}

// The first call, or the first after the window closed, claims the profile. If another program
// holds it, claimBrowserProfile has already shown its notice and this returns null without making
// a window. Later calls reuse the window.
BrowserWindow* openBrowserWindow(MainWindow& mainWindow, const QUrl& address) {
    QPointer<BrowserWindow>& browser = theBrowser();
    if (!browser) {
        if (!claimBrowserProfile(mainWindow)) {
            return nullptr;
        }
        browser = new BrowserWindow(mainWindow);
    }
    browser->open(address);
    // Opened on no page in particular: the address is what the user gives next.
    if (address.isEmpty()) {
        browser->addressBar()->setFocus(Qt::OtherFocusReason);
        browser->addressBar()->selectAll();
    }
    browser->show();
    browser->raise();
    browser->activateWindow();
    return browser;
}

namespace {

// A message on the main window, gone when answered.
QMessageBox* notice(MainWindow& mainWindow, const char* name, QMessageBox::Icon icon,
                    const QString& text, QMessageBox::StandardButtons buttons) {
    // Parented to the main window and deleted on close; the object name tells the three kinds of
    // notice apart.
    auto* box = new QMessageBox(icon, QString::fromUtf8("拾贝画匣"), text, buttons, &mainWindow);
    box->setObjectName(QString::fromUtf8(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// Whether the typed text can name a web page at all: an http or https address whose host is a
// name with a dot, an IP address or localhost. A word typed into the box ("连衣裙") is not.
bool namesAWebPage(const QString& typed) {
    const QUrl page = QUrl::fromUserInput(typed);
    const QString host = page.host();
    return page.isValid() &&
           (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https")) &&
           !host.isEmpty() &&
           (host.contains(QLatin1Char('.')) || host.contains(QLatin1Char(':')) ||
            host == QLatin1String("localhost"));
}

// The cause when the item page itself did not come: no answer from its host, or its HTTP
// status. Empty when it came. asksLogin: a status by which sites turn away a visitor who has
// not logged in (where the browser can help).
QString itemPageCause(const engine::Outcome& itemPage, const QString& typed, bool& asksLogin) {
    using engine::Failure;
    // Cleared first, so the caller reads false on every path that does not reach a 401 or 403.
    asksLogin = false;
    if (itemPage.kind != engine::OutcomeKind::Failed) {
        return {};
    }
    const QString host = QUrl::fromUserInput(typed).host();
    switch (itemPage.failure) {
    case Failure::HttpStatus:
        // Only 401 and 403 count as a login wall; a 404, for example, gets the check-the-address
        // text.
        asksLogin = itemPage.status == 401 || itemPage.status == 403;
        return asksLogin ? QString::fromUtf8("商品页打不开：服务器回答 HTTP %1，网站可能要先登录。")
                               .arg(itemPage.status)
                         : QString::fromUtf8("商品页打不开：服务器回答 HTTP %1。\n"
                                             "请检查网址是否完整，或者商品是否已经下架。")
                               .arg(itemPage.status);
    // These are the failures where the host gave no usable answer; they share one message that
    // names the host and the failure's caption.
    case Failure::HostNotFound:
    case Failure::ConnectionRefused:
    case Failure::TimedOut:
    case Failure::ConnectionFailed:
    case Failure::EmptyAnswer:
    case Failure::CutOff:
        return QString::fromUtf8("网站没有应答：%1（%2）。\n请检查网址和网络，稍后再试。")
            .arg(host, failureCaption(itemPage));
    default:
        return QString::fromUtf8("商品页没有下载下来：%1。").arg(failureCaption(itemPage));
    }
}

// The question after a page job that listed no image names its cause first: the text is no
// web address, its host did not answer, the item page's HTTP status, a login page came instead
// of the item, the chosen format left every image link out, or the page had none. The browser is
// offered only where it can help: a login, or a page that draws its pictures by script.
void askAboutNoImage(MainWindow& mainWindow, int leftOutByFormat, bool loginPage,
                     const engine::Outcome& itemPage) {
    const QString typed = mainWindow.addressBox()->text().trimmed();
    if (typed.isEmpty()) {
        return;
    }
    // The checks run from the most basic cause upward: not an address, then a failed item page
    // other than a login wall, then the format, and only after those the browser offer.
    if (!namesAWebPage(typed) || itemPage.failure == engine::Failure::BadAddress) {
        notice(mainWindow, "causeNotice", QMessageBox::Information,
               QString::fromUtf8("“%1”不是网址。\n请在地址框里粘贴商品页的完整网址"
                                 "（以 http:// 或 https:// 开头）。")
                   .arg(typed),
               QMessageBox::Ok)
            ->open();
        return;
    }
    bool asksLogin = false;
    const QString failed = itemPageCause(itemPage, typed, asksLogin);
    // A failure the browser cannot help with gets a plain notice and no offer.
    if (!failed.isEmpty() && !asksLogin) {
        notice(mainWindow, "causeNotice", QMessageBox::Information, failed, QMessageBox::Ok)
            ->open();
        return;
    }
    // The format notice needs the item page to have come and not be a login page: with 4 links all
    // of another format, it reads 这一页有 4 个图片链接 and names the format chosen in the box.
    if (failed.isEmpty() && !loginPage && leftOutByFormat > 0) {
        notice(mainWindow, "formatNotice", QMessageBox::Information,
               QString::fromUtf8("这一页有 %1 个图片链接，都不是所选的格式 %2，所以没有下载。\n"
                                 "在“下载格式”里换一种格式，再点“立即下载”。")
                   .arg(leftOutByFormat)
                   .arg(mainWindow.formatBox()->currentText()),
               QMessageBox::Ok)
            ->open();
        return;
    }
    const QUrl page = QUrl::fromUserInput(typed);
    // At this point failed can hold only the 401 or 403 text, which takes precedence over the
    // login-page and no-links causes.
    const QString cause =
        !failed.isEmpty() ? failed
        : loginPage
            ? QString::fromUtf8("这一页是登录页：网站要先登录，才给看商品。")
            : QString::fromUtf8("这一页没有任何图片链接。如今的商品页常常只给浏览器看图片。");
    QMessageBox* offer = notice(
        mainWindow, "browserOffer", QMessageBox::Question,
        cause + QString::fromUtf8("\n用浏览器打开这一页（可以登录），再下载它显示的图片吗？"),
        QMessageBox::Yes | QMessageBox::No);
    // The main window is the connection's context, so the handler goes when it does; page is
    // captured by value, and the offer deletes itself once it is answered.
    QObject::connect(offer, &QMessageBox::buttonClicked, &mainWindow,
                     [&mainWindow, offer, page](QAbstractButton* button) {
                         if (offer->standardButton(button) == QMessageBox::Yes) {
                             openBrowserWindow(mainWindow, page);
                         }
                     });
    offer->open();
}

} // namespace

void attachBrowser(MainWindow& mainWindow) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(BrowserShortcut)), &mainWindow);
    // An empty address box gives an empty URL, which opens the window on its current page with the
    // address bar focused.
    QObject::connect(shortcut, &QShortcut::activated, &mainWindow, [&mainWindow] {
        openBrowserWindow(mainWindow,
                          QUrl::fromUserInput(mainWindow.addressBox()->text().trimmed()));
    });
    // Each page job that found no image ends in askAboutNoImage, which receives its
    // left-out-by-format count, its login flag and its item-page outcome.
    QObject::connect(
        &mainWindow, &MainWindow::pageJobFoundNoImage, &mainWindow,
        [&mainWindow](int leftOutByFormat, bool loginPage, const engine::Outcome& itemPage) {
            askAboutNoImage(mainWindow, leftOutByFormat, loginPage, itemPage);
        });
}

} // namespace shibei::ui
