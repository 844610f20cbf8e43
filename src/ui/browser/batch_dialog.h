#pragma once

// 批量下载: many items in one go, with the browser window's profile (where the seller logged in).
// A box takes the addresses, one a line (pasted or dropped); "整个店铺" takes each as a shop's
// item list and saves every item of the shop found there. The table fills as the items go: title,
// state, saved / already there / failed, the item's folder. 停止 ends the run and keeps what was
// saved; 重试失败 runs the failed items again. Only the folder is remembered, in the program's
// settings file.
//
// Pages are shown two at once in the browser profile (render::PageBatch); each collected item is
// saved by the item job on a worker thread of its own, as the browser window saves one. A site
// that asks for verification holds its items (render::HostRules::hold) while the browser window
// shows its page to the seller; the run goes on by itself once an item page of it answers again.
// The wait field spaces one host's pages, as the command line's --wait.
//
// Thread: the window's thread. One dialog at a time; it deletes itself when closed.

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "engine/item_job.h"
#include "text/text.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace shibei::render {
class PageBatch;
class ShopWalk;
struct RenderedPage;
} // namespace shibei::render

namespace shibei::ui {

class MainWindow;

inline constexpr const char* BatchEntryName = "批量下载";

class BatchDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchDialog(MainWindow& mainWindow);
    ~BatchDialog() override;

    QPlainTextEdit* addressesBox() const { return m_addressesBox; }
    QCheckBox* shopChoice() const { return m_shopChoice; }
    QLineEdit* folderBox() const { return m_folderBox; }
    QDoubleSpinBox* waitBox() const { return m_waitBox; }
    QPushButton* startButton() const { return m_startButton; }
    QPushButton* stopButton() const { return m_stopButton; }
    QPushButton* retryButton() const { return m_retryButton; }
    QTableWidget* itemTable() const { return m_itemTable; }
    QLabel* summaryLabel() const { return m_summaryLabel; }
    bool running() const;

    // The columns of the table.
    enum Column { TitleColumn, StateColumn, SavedColumn, ThereColumn, FailedColumn, FolderColumn };

signals:
    // Every item of a run has ended (saved, failed or stopped).
    void runEnded();

private:
    struct Row {
        text::Text address;
        bool done = false;
        bool failed = false;
    };
    void start();
    void stop();
    void retryFailed();
    void run(std::vector<int> rows);
    void renderRows(std::vector<int> rows);
    int addRow(const text::Text& address);
    void setCell(int row, Column column, const QString& text);
    void pageDone(int row, render::RenderedPage page);
    // The site asked for verification (or a login mid-run): the run holds its host and the
    // browser window shows the page, for the seller to answer.
    void pageHeld(int row, const render::RenderedPage& page);
    void itemSaved(int row, const engine::ItemSaved& saved, bool ok);
    void itemCounts(int row, const engine::JobCounts& counts);
    void rowEnded(int row, bool failed, const QString& state);
    void checkEnd();
    void setRunning(bool running);

    QPointer<MainWindow> m_mainWindow;
    QPlainTextEdit* m_addressesBox = nullptr;
    QCheckBox* m_shopChoice = nullptr;
    QLineEdit* m_folderBox = nullptr;
    QDoubleSpinBox* m_waitBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_retryButton = nullptr;
    QTableWidget* m_itemTable = nullptr;
    QLabel* m_summaryLabel = nullptr;
    std::vector<Row> m_rows;
    std::unique_ptr<render::ShopWalk> m_walk;
    std::unique_ptr<render::PageBatch> m_batch;
    int m_shopsLeft = 0;
    // The browser window's move away from the verification page it was given: the seller
    // answered it. Set while it waits for that.
    QMetaObject::Connection m_answerWatch;
    std::string m_answerHost; // the host of the page it shows
    void endAnswerWatch();
    int m_saving = 0; // item jobs still running on their threads
    bool m_stopped = false;
    bool m_ended = true; // runEnded was emitted for the last run
};

// Shows the dialog (made on first use) over the main window. Null, with a notice, while another
// program holds the browser profile (claimBrowserProfile).
BatchDialog* openBatchDialog(MainWindow& mainWindow);

} // namespace shibei::ui
