#include "input/address_drop.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QWebEngineView>

#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"

namespace shibei::ui {

namespace {

class AddressDrop : public QObject {
public:
    explicit AddressDrop(MainWindow& window) : QObject(&window), m_window(window) {}

    // A pane takes drags in the view that renders its page, which it makes and replaces as it
    // loads: each widget it gets is watched as it comes.
    void watchPane(QWidget& pane) {
        m_panes << &pane;
        pane.installEventFilter(this);
        for (QWidget* part : pane.findChildren<QWidget*>()) {
            part->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (m_panes.contains(watched)) {
                if (auto* part =
                        qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                    part->installEventFilter(this);
                }
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto& drag = static_cast<QDragMoveEvent&>(*event);
            if (droppedAddress(*drag.mimeData()).isEmpty()) {
                break;
            }
            // A move or a link would let the source delete or keep a reference to its text.
            drag.setDropAction(Qt::CopyAction);
            drag.accept();
            return true;
        }
        case QEvent::Drop: {
            auto& drop = static_cast<QDropEvent&>(*event);
            const QString address = droppedAddress(*drop.mimeData());
            if (address.isEmpty()) {
                break;
            }
            // The whole box, not an insertion at the caret: one box holds one address. Through
            // the edit history, so that Ctrl+Z brings the old address back.
            QLineEdit& box = *m_window.addressBox();
            box.selectAll();
            box.insert(address);
            drop.setDropAction(Qt::CopyAction);
            drop.accept();
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow& m_window;
    QList<QObject*> m_panes;
};

} // namespace

QString droppedAddress(const QMimeData& data) {
    if (data.hasUrls()) {
        // A file manager's drag of local files also carries their paths as text: still files.
        for (const QUrl& url : data.urls()) {
            if (url.isValid() && !url.isLocalFile()) {
                return url.toString();
            }
        }
        return {};
    }
    if (!data.hasText()) {
        return {};
    }
    for (const QString& line : data.text().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            return line.trimmed();
        }
    }
    return {};
}

void installAddressDrop(MainWindow& window) {
    auto* drop = new AddressDrop(window);
    window.setAcceptDrops(true);
    window.installEventFilter(drop);
    window.addressBox()->installEventFilter(drop);
    // Drags reach a list's viewport, not the list.
    window.imageList()->viewport()->installEventFilter(drop);
    window.stylesheetList()->viewport()->installEventFilter(drop);
    // A link dropped on a pane would otherwise take the pane to it, away from its own page.
    drop->watchPane(*window.advertisingPane());
    drop->watchPane(*window.loaderPane());
}

} // namespace shibei::ui
