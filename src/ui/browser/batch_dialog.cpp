/*
 * A window that saves many items in one run. It turns its address lines, or the item lists walked
 * from shop pages, into table rows. It shows the pages through a PageBatch a few at a time and
 * hands each rendered page to engine::saveRenderedItem on a worker thread. m_rows and the table
 * rows share their indices, and every hook and posted call names its item by that row number.
 * Saves under way are counted in m_saving, and pages beyond PagesAtOnce wait in m_waitingSaves;
 * results come back through post, and checkEnd closes each run once, when running() turns false.
 */
#include "browser/batch_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

#include "browser/browser_profile.h"
#include "browser/browser_window.h"
#include "engine/dispatch.h"
#include "engine/host_pace.h"
#include "engine/item_id.h"
#include "engine/item_saving.h"
#include "engine/job_view.h"
#include "page_batch.h"
#include "profile_cookies.h"
#include "shop_walk.h"
#include "text_codec.h"
#include "window/main_window.h"
#include "window/settings_file.h"

namespace shibei::ui {

namespace {

// The settings key of the last folder used: the constructor reads it, and start writes it once the
// input is accepted.
constexpr const char* FolderKey = "batch/folder";
// Items saved at once are as many as the pages shown at once; each fetches this many pictures at
// a time.
constexpr int TransfersPerItem = 4;
// This is both the number of pages PageBatch shows at once and the limit on m_saving; a page that
// is done while that many saves run waits in m_waitingSaves.
constexpr int PagesAtOnce = 2;
// The summary line is redrawn every second during a run, so the elapsed time moves even while no
// row ends.
constexpr int ProgressTickMs = 1000;

// True only when the variable is exactly "1"; it is passed on to every ShopWalk and PageBatch the
// dialog makes.
bool loopbackOnly() {
    return qEnvironmentVariable("SHIBEI_RENDER_LOOPBACK_ONLY") == QLatin1String("1");
}

// The JobView of one item's job: its inputs fixed when the item was collected, its tally posted
// to the dialog's thread. Thread: the item job's worker; made on the dialog's thread.
class RowView : public engine::JobView {
public:
    RowView(text::Text address, text::Text folder, std::shared_ptr<std::atomic<bool>> stopAsked,
            std::function<void(const engine::JobCounts&)> counted)
        : m_address(std::move(address)), m_folder(std::move(folder)),
          m_stopAsked(std::move(stopAsked)), m_counted(std::move(counted)) {}

    text::Text addressText() override { return m_address; }
    text::Text folderText() override { return m_folder; }
    // These answers are the same for every item of a batch; only the address, the folder and the
    // stop flag differ from one RowView to the next.
    text::Text formatText() override { return ".jpg"; }
    bool harvestChecked() override { return true; }
    std::int32_t progressPosition() override { return 0; }
    int transfers() override { return TransfersPerItem; }
    // The worker reads this on each check. stop() sets the flag, and run() gives the next run a
    // new one, so a view left over from a stopped run never sees its flag cleared.
    bool stopAsked() override { return m_stopAsked->load(); }
    void jobStarted(engine::JobId, engine::JobKind) override {}
    void progressMoved(engine::JobId, std::int32_t) override {}
    void linkListed(const engine::ListedLink&) override {}
    // The only call that reaches the dialog: after each link, m_counted posts the counts to the
    // row's cells.
    void linkEnded(const engine::ListedLink&, const engine::Outcome&,
                   const engine::JobCounts& counts) override {
        m_counted(counts);
    }
    void stylesheetListed(engine::JobId, const text::Text&) override {}
    void pageTextFailed(engine::JobId, engine::PageText, const text::Text&,
                        const engine::Outcome&) override {}
    void jobFinished(engine::JobId, engine::JobKind, const engine::JobCounts&) override {}

private:
    const text::Text m_address;
    const text::Text m_folder;
    const std::shared_ptr<std::atomic<bool>> m_stopAsked; // the dialog's, for the run
    const std::function<void(const engine::JobCounts&)> m_counted;
};

// Runs call on the dialog's thread if the dialog is still there. Thread: any.
void post(const QPointer<BatchDialog>& dialog, std::function<void(BatchDialog&)> call) {
    QMetaObject::invokeMethod(
        qApp,
        [dialog, call = std::move(call)] {
            if (dialog) {
                call(*dialog);
            }
        },
        Qt::QueuedConnection);
}

// The state of an item that saved nothing.
QString failureCaption(engine::ItemFailure failure) {
    // NotLoaded and TimedOut share one caption. None and NoImage fall through to the caption after
    // the switch, though startSave never passes None here.
    switch (failure) {
    case engine::ItemFailure::NotLoaded:
    case engine::ItemFailure::TimedOut:
        return QString::fromUtf8("失败：页面打不开");
    case engine::ItemFailure::LoginPage:
        return QString::fromUtf8("失败：需要登录");
    case engine::ItemFailure::Verification:
        return QString::fromUtf8("失败：需要验证");
    case engine::ItemFailure::None:
    case engine::ItemFailure::NoImage:
        break;
    }
    return QString::fromUtf8("失败：未找到图片");
}

// "1:05", "1:02:03".
QString clockText(qint64 ms) {
    // Under an hour the minutes are not padded: 65000 ms gives 1:05. From an hour on, the minutes
    // and seconds are padded to five characters: 3723000 ms gives 2:03, padded to 02:03, which
    // makes 1:02:03.
    const qint64 seconds = ms / 1000;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds < 3600 ? minutesAndSeconds
                          : QStringLiteral("%1:%2")
                                .arg(seconds / 3600)
                                .arg(minutesAndSeconds.rightJustified(5, QLatin1Char('0')));
}

// The QPointer turns null when the dialog deletes itself on close, and openBatchDialog then makes
// a new dialog.
QPointer<BatchDialog>& theDialog() {
    static QPointer<BatchDialog> dialog;
    return dialog;
}

} // namespace

// Qt::Window makes this a top-level window of its own, while the main window stays its parent.
BatchDialog::BatchDialog(MainWindow& mainWindow)
    : QDialog(&mainWindow, Qt::Window), m_mainWindow(&mainWindow) {
    setObjectName(QStringLiteral("batchDialog"));
    setWindowTitle(QString::fromUtf8(BatchEntryName));
    // Closing the dialog deletes it, so its walk and batch end in the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 560);

    m_addressesBox = new QPlainTextEdit(this);
    m_addressesBox->setObjectName(QStringLiteral("addressesBox"));
    m_addressesBox->setPlaceholderText(QString::fromUtf8(
        "商品地址，一行一个（可粘贴或拖入）；勾选“整个店铺”时填店铺的商品列表地址"));
    m_addressesBox->setMaximumHeight(120);
    m_shopChoice = new QCheckBox(QString::fromUtf8("整个店铺"), this);
    m_shopChoice->setObjectName(QStringLiteral("shopChoice"));
    m_folderBox = new QLineEdit(this);
    m_folderBox->setObjectName(QStringLiteral("folderBox"));
    // The folder last used comes first; without one, the main window's job folder is offered.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const QString remembered = settings.value(QString::fromUtf8(FolderKey)).toString();
    m_folderBox->setText(!remembered.isEmpty() ? remembered
                                               : toQString(mainWindow.jobView()->folderText()));
    m_waitBox = new QDoubleSpinBox(this);
    m_waitBox->setObjectName(QStringLiteral("waitBox"));
    // renderRows reads this wait into the host rules of each batch; the box is read-only while a
    // run goes on.
    m_waitBox->setRange(0, engine::MaxWaitSeconds);
    m_waitBox->setDecimals(1);
    m_waitBox->setSingleStep(0.5);
    m_waitBox->setSuffix(QString::fromUtf8(" 秒"));
    m_waitBox->setToolTip(
        QString::fromUtf8("同一网站的商品页之间相隔的秒数（每次在 0.5 到 1.5 倍之间随机）"));
    auto* browse = new QPushButton(QString::fromUtf8("浏览…"), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    m_startButton = new QPushButton(QString::fromUtf8("开始"), this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_stopButton = new QPushButton(QString::fromUtf8("停止"), this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_retryButton = new QPushButton(QString::fromUtf8("重试失败"), this);
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    // Six columns, indexed by the Column values. Table row r always belongs to m_rows[r], since
    // addRow appends to both and start clears both.
    m_itemTable = new QTableWidget(0, 6, this);
    m_itemTable->setObjectName(QStringLiteral("itemTable"));
    m_itemTable->setHorizontalHeaderLabels(
        {QString::fromUtf8("商品"), QString::fromUtf8("状态"), QString::fromUtf8("已保存"),
         QString::fromUtf8("已存在"), QString::fromUtf8("失败"), QString::fromUtf8("文件夹")});
    m_itemTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemTable->verticalHeader()->hide();
    m_itemTable->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    m_itemTable->horizontalHeader()->setSectionResizeMode(FolderColumn, QHeaderView::Stretch);
    m_itemTable->horizontalHeader()->setSectionResizeMode(StateColumn,
                                                          QHeaderView::ResizeToContents);
    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QString::fromUtf8("保存到"), this));
    folderRow->addWidget(m_folderBox, 1);
    folderRow->addWidget(browse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_shopChoice);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QString::fromUtf8("间隔"), this));
    buttons->addWidget(m_waitBox);
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_retryButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_addressesBox);
    layout->addLayout(folderRow);
    layout->addLayout(buttons);
    layout->addWidget(m_itemTable, 1);
    layout->addWidget(m_summaryLabel);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, QString(), m_folderBox->text());
        if (!chosen.isEmpty()) {
            m_folderBox->setText(chosen);
        }
    });
    connect(m_startButton, &QPushButton::clicked, this, &BatchDialog::start);
    connect(m_stopButton, &QPushButton::clicked, this, &BatchDialog::stop);
    connect(m_retryButton, &QPushButton::clicked, this, &BatchDialog::retryFailed);
    m_progressTick.setInterval(ProgressTickMs);
    connect(&m_progressTick, &QTimer::timeout, this, &BatchDialog::showProgress);
    // Made here as well as in run, so m_stopAsked is never null when stop or startSave reads it.
    m_stopAsked = std::make_shared<std::atomic<bool>>(false);
    // A close of the main window during a run asks first: it would end the items being saved.
    mainWindow.installEventFilter(this);
    // Start is enabled, and Stop and Retry are disabled, since no row exists yet.
    setRunning(false);
}

BatchDialog::~BatchDialog() {
    // The views go before the profile's end of the process; jobs on their threads post into a
    // dialog that is gone and are dropped.
    m_walk.reset();
    m_batch.reset();
}

// Four things keep a run going: a shop walk, pages still in the batch, saves on workers, and saves
// waiting their turn. checkEnd ends the run only when all four are gone.
bool BatchDialog::running() const {
    return m_walk != nullptr || (m_batch && m_batch->running()) || m_saving > 0 ||
           !m_waitingSaves.empty();
}

void BatchDialog::setRunning(bool running) {
    m_startButton->setEnabled(!running);
    m_stopButton->setEnabled(running);
    m_addressesBox->setReadOnly(running);
    m_shopChoice->setEnabled(!running);
    m_folderBox->setReadOnly(running);
    m_waitBox->setReadOnly(running);
    const bool anyFailed =
        std::any_of(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.failed; });
    // Retry is offered only between runs, and only when some row ended failed.
    m_retryButton->setEnabled(!running && anyFailed);
}

int BatchDialog::addRow(const text::Text& address) {
    const int row = m_itemTable->rowCount();
    m_itemTable->insertRow(row);
    // The row's index in m_rows is its table row; it is returned to the caller, and every hook
    // that later reports on the row captures it.
    m_rows.push_back({address});
    setCell(row, TitleColumn, toQString(address));
    // The item's address stays at hand once its title stands in its place.
    m_itemTable->item(row, TitleColumn)->setToolTip(toQString(address));
    setCell(row, StateColumn, QString::fromUtf8("等待"));
    for (const Column column : {SavedColumn, ThereColumn, FailedColumn}) {
        setCell(row, column, QStringLiteral("0"));
    }
    return row;
}

void BatchDialog::setCell(int row, Column column, const QString& text) {
    auto* item = m_itemTable->item(row, column);
    // Cells are made on first use, so callers can set any column without inserting it first.
    if (item == nullptr) {
        item = new QTableWidgetItem;
        m_itemTable->setItem(row, column, item);
    }
    item->setText(text);
}

void BatchDialog::start() {
    if (running()) {
        return;
    }
    std::vector<text::Text> addresses;
    // Lines are trimmed, and empty ones or those starting with # are skipped. Here a repeated
    // address gets a row each time, unlike in the shop walk.
    for (const QString& line : m_addressesBox->toPlainText().split(QLatin1Char('\n'))) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('#'))) {
            addresses.push_back(toText(address));
        }
    }
    if (addresses.empty() || m_folderBox->text().isEmpty()) {
        m_summaryLabel->setText(QString::fromUtf8("请填写商品地址和保存文件夹"));
        return;
    }
    // The folder is remembered only once the input has been accepted.
    QSettings(settingsFilePath(), QSettings::IniFormat)
        .setValue(QString::fromUtf8(FolderKey), m_folderBox->text());
    // A new run forgets every earlier row, failed ones included, so Retry has nothing of them
    // left.
    m_itemTable->setRowCount(0);
    m_rows.clear();
    m_stopped = false;
    m_ended = false;
    m_summaryLabel->clear();
    if (!m_shopChoice->isChecked()) {
        std::vector<int> rows;
        for (const text::Text& address : addresses) {
            rows.push_back(addRow(address));
        }
        run(std::move(rows));
        return;
    }
    // Each shop's list is walked in turn; its items join the table as it ends.
    setRunning(true);
    m_summaryLabel->setText(QString::fromUtf8("正在读取店铺的商品列表…"));
    // These are shared so the chain can outlive start: each step runs later from a queued call,
    // and next holds a copy of itself so it can go on.
    auto lists = std::make_shared<std::vector<text::Text>>(std::move(addresses));
    auto found = std::make_shared<std::vector<int>>();
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, lists, found, next](std::size_t index) {
        // After a stop, the chain ends here, whatever step is queued.
        if (m_stopped) {
            return;
        }
        // Past the last list, the found rows run; if no list gave an item, run ends at once with
        // its empty-list message.
        if (index >= lists->size()) {
            m_walk.reset();
            run(*found);
            return;
        }
        // Each list gets a new ShopWalk, which replaces the one before.
        m_walk = std::make_unique<render::ShopWalk>(browserProfile(), loopbackOnly(), 0);
        m_walk->start((*lists)[index], [this, found, next, index](render::ShopListing listing) {
            for (const text::Text& item : listing.items) {
                // An item listed by more than one list, or twice in one list, gets only one row.
                const bool known = std::any_of(m_rows.begin(), m_rows.end(),
                                               [&](const Row& row) { return row.address == item; });
                if (!known) {
                    found->push_back(addRow(item));
                }
            }
            // Posted: the walk that calls this is deleted by the next step.
            QMetaObject::invokeMethod(
                this, [next, index] { (*next)(index + 1); }, Qt::QueuedConnection);
        });
    };
    (*next)(0);
}

// An empty list ends the run at once: the summary says nothing was found, and runEnded is emitted
// without going through checkEnd.
void BatchDialog::run(std::vector<int> rows) {
    if (rows.empty()) {
        m_summaryLabel->setText(QString::fromUtf8("没有找到商品"));
        setRunning(false);
        m_ended = true;
        emit runEnded();
        return;
    }
    m_ended = false;
    // showProgress counts m_runRows, so a retry run shows only its retried rows in the total.
    m_runRows = rows;
    // Each run gets a fresh flag; views from an earlier, stopped run keep the old one, which is
    // already set.
    m_stopAsked = std::make_shared<std::atomic<bool>>(false);
    m_runClock.start();
    m_progressTick.start();
    setRunning(true);
    showProgress();
    renderRows(std::move(rows));
}

void BatchDialog::renderRows(std::vector<int> rows) {
    std::vector<text::Text> addresses;
    for (const int row : rows) {
        addresses.push_back(m_rows[static_cast<std::size_t>(row)].address);
        // These are reset so a retried row starts as not done; checkEnd and showProgress read
        // these flags.
        m_rows[static_cast<std::size_t>(row)].done = false;
        m_rows[static_cast<std::size_t>(row)].failed = false;
        m_rows[static_cast<std::size_t>(row)].stopped = false;
    }
    // This replaces any earlier batch. Index i in its hooks is addresses[i], which maps back to a
    // row through the captured copy of rows.
    m_batch = std::make_unique<render::PageBatch>(browserProfile(), browserCookieLog(),
                                                  loopbackOnly(), PagesAtOnce);
    render::HostRules rules;
    rules.waitSeconds = m_waitBox->value();
    rules.hold = true;
    m_batch->setHostRules(rules);
    render::PageBatch::Hooks hooks;
    hooks.held = [this, rows](std::size_t index, const render::RenderedPage& page) {
        pageHeld(rows[index], page);
    };
    hooks.started = [this, rows](std::size_t index) {
        setCell(rows[index], StateColumn, QString::fromUtf8("打开中"));
    };
    hooks.done = [this, rows](std::size_t index, render::RenderedPage page) {
        pageDone(rows[index], std::move(page));
    };
    // Pages collected wait for a place among the items being saved; no more are shown meanwhile.
    hooks.mayStart = [this] { return m_waitingSaves.empty(); };
    // Queued, so checkEnd runs after the batch's own call has returned; even then it waits while
    // saves remain.
    hooks.finished = [this] {
        QMetaObject::invokeMethod(this, &BatchDialog::checkEnd, Qt::QueuedConnection);
    };
    m_batch->start(std::move(addresses), std::move(hooks));
}

void BatchDialog::pageDone(int row, render::RenderedPage page) {
    // Its host answers again: a later verification is shown afresh.
    if (m_answerWatch && engine::hostOfAddress(page.requested) == m_answerHost) {
        endAnswerWatch();
    }
    // A page that did not come is shown by the engine's own error page: its title is no item's.
    // With its id in front, so that a row that fails later still names its item.
    if (page.loaded && !page.item.title.empty()) {
        // The page's own id comes first, else the id taken from the row's address; with neither,
        // the title stands alone. Id 123 and title X give "123 X".
        const text::Text id = page.item.id.empty()
                                  ? engine::itemIdOf(m_rows[static_cast<std::size_t>(row)].address)
                                  : page.item.id;
        setCell(
            row, TitleColumn,
            toQString(id.empty() ? page.item.title : text::concatText({id, " ", page.item.title})));
    }
    // The page is kept behind a shared_ptr, so storing or copying the std::function does not copy
    // the page.
    if (m_saving >= PagesAtOnce) {
        setCell(row, StateColumn, QString::fromUtf8("等待保存"));
        auto held = std::make_shared<render::RenderedPage>(std::move(page));
        m_waitingSaves.push_back([this, row, held] { startSave(row, std::move(*held)); });
        return;
    }
    startSave(row, std::move(page));
}

// Each call raises m_saving by one; saveEnded lowers it when the worker's result arrives.
void BatchDialog::startSave(int row, render::RenderedPage page) {
    ++m_saving;
    const QPointer<BatchDialog> self(this);
    // The folder is read now; it cannot change during a run, because the box is read-only then.
    auto view = std::make_shared<RowView>(
        page.requested, toText(m_folderBox->text()), m_stopAsked,
        [self, row](const engine::JobCounts& counts) {
            post(self, [row, counts](BatchDialog& dialog) { dialog.itemCounts(row, counts); });
        });
    engine::ItemSaveRequest request = render::saveRequestOf(std::move(page));
    request.starting = [self, row] {
        post(self, [row](BatchDialog& dialog) {
            dialog.setCell(row, StateColumn, QString::fromUtf8("保存中"));
        });
    };
    // The worker holds its own copies of the view and the request; it reaches the dialog only
    // through self, which post checks on the dialog's thread.
    engine::startWorker([self, view, row, request = std::move(request)] {
        // 批量下载 makes no long picture.
        const engine::ItemSaveResult result = engine::saveRenderedItem(*view, request, {});
        post(self, [row, result](BatchDialog& dialog) {
            // saveEnded comes first so m_saving is already lowered when rowEnded or itemSaved
            // calls checkEnd; otherwise the last save would leave running() true and the run would
            // never end.
            dialog.saveEnded();
            if (result.failure != engine::ItemFailure::None) {
                dialog.rowEnded(row, true, failureCaption(result.failure));
                return;
            }
            // An item whose item.json could not be written is not whole either.
            dialog.itemSaved(row, result.saved,
                             result.saved.counts.failed == 0 && result.saved.recordFailure.empty());
        });
    });
}

void BatchDialog::pageHeld(int row, const render::RenderedPage& page) {
    // Only Login gets the login caption; every other push-back is shown as a verification.
    const bool login = page.pushBack == render::PushBack::Login;
    setCell(row, StateColumn,
            login ? QString::fromUtf8("等待登录：请在浏览器窗口中登录")
                  : QString::fromUtf8("等待验证：请在浏览器窗口中完成验证"));
    // The browser shows the page the seller is answering: shown again it would start over.
    if (m_answerWatch || !m_mainWindow) {
        return;
    }
    // The referring page is shown when it is known, else the item's own address.
    QUrl shown(QString::fromStdString(page.extras.referer));
    if (shown.isEmpty()) {
        shown = QUrl(toQString(page.requested));
    }
    BrowserWindow* browser = openBrowserWindow(*m_mainWindow, shown);
    // Without a window there is no watch, so the next held page tries again to open one.
    if (browser == nullptr) {
        return;
    }
    // The host is remembered so pageDone can end the watch once a page of that host comes through.
    m_answerHost = engine::hostOfAddress(page.requested);
    // Once the seller's answer takes the browser elsewhere, the held pages are shown again at
    // once; while it has not, the batch tries them again every few seconds all the same.
    m_answerWatch =
        connect(browser->view(), &QWebEngineView::urlChanged, this, [this, shown](const QUrl& now) {
            // A change to the same address that was shown does not count as an answer.
            if (now == shown) {
                return;
            }
            endAnswerWatch();
            if (m_batch) {
                m_batch->probeHeld();
            }
        });
}

// This is also called when no watch is set, as stop and pageDone may do; disconnect then returns
// false, and the fields are cleared all the same.
void BatchDialog::endAnswerWatch() {
    disconnect(m_answerWatch);
    m_answerWatch = {};
    m_answerHost.clear();
}

// Each call overwrites the three cells with the counts it is given.
void BatchDialog::itemCounts(int row, const engine::JobCounts& counts) {
    setCell(row, SavedColumn, QString::number(counts.saved));
    setCell(row, ThereColumn, QString::number(counts.alreadyThere));
    setCell(row, FailedColumn, QString::number(counts.failed));
}

// At most one waiting save starts for each save that ends, so m_saving stays at PagesAtOnce or
// below. The call is taken off the queue before it runs.
void BatchDialog::saveEnded() {
    --m_saving;
    if (!m_waitingSaves.empty()) {
        const std::function<void()> next = std::move(m_waitingSaves.front());
        m_waitingSaves.pop_front();
        next();
    }
}

void BatchDialog::itemSaved(int row, const engine::ItemSaved& saved, bool ok) {
    itemCounts(row, saved.counts);
    // The item's folder by its name; the whole path on hover.
    const QString folder = toQString(saved.folder);
    setCell(row, FolderColumn, QDir(folder).dirName());
    m_itemTable->item(row, FolderColumn)->setToolTip(QDir::toNativeSeparators(folder));
    // A stopped row is neither done nor failed: Retry leaves it out, and checkEnd keeps its
    // caption.
    if (saved.stopped) {
        // Not done: its item.json says it is not complete, and the next run completes it.
        m_rows[static_cast<std::size_t>(row)].stopped = true;
        setCell(row, StateColumn, QString::fromUtf8("已停止（未保存完）"));
        showProgress();
        checkEnd();
        return;
    }
    // ok is false when any picture failed or item.json was not written, which marks the row failed
    // and lets Retry pick it up.
    rowEnded(row, !ok, ok ? QString::fromUtf8("完成") : QString::fromUtf8("有失败"));
}

void BatchDialog::rowEnded(int row, bool failed, const QString& state) {
    Row& ended = m_rows[static_cast<std::size_t>(row)];
    // showProgress counts done, and retryFailed picks up failed.
    ended.done = true;
    ended.failed = failed;
    setCell(row, StateColumn, state);
    showProgress();
    checkEnd();
}

void BatchDialog::showProgress() {
    // Once the run has ended, calls here leave the final summary as it stands.
    if (m_ended) {
        return;
    }
    const auto total = static_cast<qint64>(m_runRows.size());
    const auto done =
        static_cast<qint64>(std::count_if(m_runRows.begin(), m_runRows.end(), [this](int row) {
            return m_rows[static_cast<std::size_t>(row)].done;
        }));
    const qint64 elapsed = m_runClock.elapsed();
    QString line =
        QString::fromUtf8("已完成 %1 / %2 · 用时 %3").arg(done).arg(total).arg(clockText(elapsed));
    // The items so far at their mean pace; nothing to tell before the first has ended.
    if (done > 0 && done < total) {
        // For example, 60 s for 4 of 10 items leaves 60000 × 6 / 4 = 90000 ms, shown as 1:30.
        line += QString::fromUtf8(" · 约剩 %1").arg(clockText(elapsed * (total - done) / done));
    }
    if (m_stopped) {
        line += QString::fromUtf8(" · 正在停止…");
    }
    m_summaryLabel->setText(line);
}

void BatchDialog::checkEnd() {
    // Told once a run: a stop and the batch's own end may both come here.
    if (running() || m_ended) {
        return;
    }
    m_ended = true;
    m_progressTick.stop();
    int saved = 0;
    int failed = 0;
    // This counts all rows, not just this run's, so after a retry the rows that ended in the
    // earlier run count too. Rows that are neither done nor stopped, such as those dropped from
    // the queue, are marked stopped.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row].done && !m_rows[row].stopped) {
            setCell(static_cast<int>(row), StateColumn, QString::fromUtf8("已停止"));
        } else if (m_rows[row].done) {
            ++(m_rows[row].failed ? failed : saved);
        }
    }
    m_summaryLabel->setText(QString::fromUtf8("%1 个商品已保存，%2 个失败").arg(saved).arg(failed));
    setRunning(false);
    emit runEnded();
    // askQuit sets this flag. The close is queued, and it now gets past eventFilter because
    // running() is false.
    if (m_quitAfterRun && m_mainWindow) {
        m_quitAfterRun = false;
        QMetaObject::invokeMethod(m_mainWindow, &QWidget::close, Qt::QueuedConnection);
    }
}

void BatchDialog::stop() {
    if (m_ended) {
        return;
    }
    m_stopped = true;
    m_stopAsked->store(true);
    // Waiting pages are dropped; their rows stay not done, and checkEnd marks them stopped.
    m_waitingSaves.clear();
    m_stopButton->setEnabled(false);
    showProgress();
    endAnswerWatch();
    m_walk.reset();
    if (m_batch) {
        m_batch->stop();
    }
    // The items being saved end with the pictures under way (m_stopAsked); nothing new starts.
    checkEnd();
}

// Only rows that ended failed are run again; stopped rows and rows that never ended are not.
// m_stopped is cleared here because run does not clear it.
void BatchDialog::retryFailed() {
    if (running()) {
        return;
    }
    std::vector<int> rows;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].failed) {
            rows.push_back(static_cast<int>(row));
            setCell(static_cast<int>(row), StateColumn, QString::fromUtf8("等待"));
        }
    }
    m_stopped = false;
    run(std::move(rows));
}

bool BatchDialog::eventFilter(QObject* watched, QEvent* event) {
    // While running() holds, a close of the main window is refused and the user is asked instead.
    if (watched == m_mainWindow && event->type() == QEvent::Close && running()) {
        event->ignore();
        askQuit();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void BatchDialog::askQuit() {
    // Only one question is shown at a time: asking again brings the shown one forward.
    if (m_quitQuestion) {
        m_quitQuestion->raise();
        return;
    }
    auto* question = new QMessageBox(
        QMessageBox::Question, QString::fromUtf8(BatchEntryName),
        QString::fromUtf8(
            "批量下载还在进行。停止下载并退出吗？\n正在保存的商品会标为未完成，下次下载时补全。"),
        QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* quit =
        question->addButton(QString::fromUtf8("停止并退出"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("stopAndQuitButton"));
    QPushButton* goOn = question->addButton(QString::fromUtf8("继续下载"), QMessageBox::RejectRole);
    goOn->setObjectName(QStringLiteral("goOnButton"));
    question->setDefaultButton(goOn);
    question->setWindowModality(Qt::ApplicationModal);
    connect(quit, &QPushButton::clicked, this, [this] {
        // The run may have ended while the question was open, and then the close goes ahead at
        // once. Otherwise checkEnd closes the main window once the stop has ended every save.
        if (!running()) {
            if (m_mainWindow) {
                QMetaObject::invokeMethod(m_mainWindow, &QWidget::close, Qt::QueuedConnection);
            }
            return;
        }
        m_quitAfterRun = true;
        stop();
    });
    m_quitQuestion = question;
    // Not exec(): the run goes on, and its queued calls come, while the question is shown.
    question->show();
}

BatchDialog* openBatchDialog(MainWindow& mainWindow) {
    QPointer<BatchDialog>& dialog = theDialog();
    if (!dialog) {
        // The first dialog is made only after claimBrowserProfile succeeds; otherwise the caller
        // gets nullptr. A dialog that is already open is just brought to the front.
        if (!claimBrowserProfile(mainWindow)) {
            return nullptr;
        }
        dialog = new BatchDialog(mainWindow);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace shibei::ui
