#pragma once

// Collects the images of a page that a view shows: waits until the page has gone quiet, scrolls
// through it (and the frames it can enter) a screen at a time so that lazy images load, waits
// until quiet again, then reads the addresses where they stand, in the top frame and, through a
// user script, in the frames of other origins, and joins the image requests of every frame.
//
// The page needs a viewport: a page that no view shows is 0 x 0 and hidden in Qt 6.4, and its
// lazy images never load. The window's browser passes its own page; the command line's comes
// from an offscreen host.
//
// Thread: the thread that made the page. The collector lives as long as its page.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "engine/rendered_item.h"
#include "image_requests.h"

class QWebEnginePage;

namespace shibei::render {

struct Collected {
    QString address; // of the top frame as shown
    // The item: its id and title as the page gives them, and its pictures in page order.
    engine::RenderedItem item;
    bool loginPage = false;
};

struct CollectTimes {
    int quietMs = 300;      // no request for this long: the page has gone quiet
    int quietCapMs = 10000; // a page that never goes quiet is collected anyway
    int stepMs = 40;        // between two screens: a frame or two for observers to fire
    int maxSteps = 500;
    int frameAnswerMs = 150; // for the frames of other origins to send their findings
};

class PageCollector : public QObject {
    Q_OBJECT
public:
    // requests must be the page's interceptor and outlive the collector.
    PageCollector(QWebEnginePage& page, ImageRequests& requests, QObject* parent = nullptr);

    // Starts a collection of what the page shows now; done is called once, later, on this
    // thread. requested: the address the page was asked for, to tell a login page by.
    void collect(const QString& requested, std::function<void(const Collected&)> done,
                 CollectTimes times = {});

private:
    void waitQuiet(std::function<void()> then);
    void scrollStep(int step);
    void askFrames();
    void gather();

    QPointer<QWebEnginePage> m_page;
    ImageRequests& m_requests;
    QTimer m_poll;
    QString m_requested;
    CollectTimes m_times;
    std::function<void(const Collected&)> m_done;
};

} // namespace shibei::render
