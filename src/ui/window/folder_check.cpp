/*
 * Lets a job start only once its save folder is there: an empty name, an existing path or a link
 * at the path runs start at once, and otherwise a window-modal question is opened and this returns
 * before the answer. start is moved into the click handler and runs only after Yes and a
 * successful mkpath; No does nothing, and a failed mkpath shows a warning instead. Both message
 * boxes delete themselves when closed.
 */
#include "window/folder_check.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace shibei::ui {

void startWhenFolderThere(QWidget& parent, const QString& folder, std::function<void()> start) {
    // A link (also one to nowhere) or a file under the name is there: what the job finds is
    // then the job's to report.
    const QFileInfo where(folder);
    // exists() follows a link, so a link to nowhere is caught by isSymLink.
    if (folder.isEmpty() || where.exists() || where.isSymLink()) {
        start();
        return;
    }
    auto* offer = new QMessageBox(
        QMessageBox::Question, QString::fromUtf8("拾贝画匣"),
        QString::fromUtf8("保存位置“%1”不存在。\n要新建这个文件夹，再开始下载吗？").arg(folder),
        QMessageBox::Yes | QMessageBox::No, &parent);
    offer->setObjectName(QStringLiteral("folderOffer"));
    offer->setAttribute(Qt::WA_DeleteOnClose);
    // Connected with parent as context, so the handler is dropped if the parent is destroyed.
    QObject::connect(offer, &QMessageBox::buttonClicked, &parent,
                     [&parent, offer, folder, start = std::move(start)](QAbstractButton* button) {
                         if (offer->standardButton(button) != QMessageBox::Yes) {
                             return;
                         }
                         // mkpath creates every missing level of the path and returns false when
                         // it cannot.
                         if (!QDir().mkpath(folder)) {
                             auto* failure = new QMessageBox(
                                 QMessageBox::Warning, QString::fromUtf8("拾贝画匣"),
                                 QString::fromUtf8("无法新建保存位置“%1”。").arg(folder),
                                 QMessageBox::Ok, &parent);
                             failure->setObjectName(QStringLiteral("folderFailure"));
                             failure->setAttribute(Qt::WA_DeleteOnClose);
                             failure->open();
                             return;
                         }
                         start();
                     });
    offer->open();
}

} // namespace shibei::ui
