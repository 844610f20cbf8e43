#pragma once

// Collects the images of a page that a view shows: waits until the page has gone quiet, scrolls
// through it (and the frames it can enter) a screen at a time so that lazy images load, waits
// until quiet again, then reads the addresses where they stand, in the top frame and, through a
// user script, in the frames of other origins, and joins the image requests of every frame.
//
// Quiet: no request has left for a while, none of the requests that bring content (scripts, XHR
// and fetch, frame documents) is still waiting for its answer, and no document has changed in a
// way that can bring a picture for a while. Content that a page adds late (a description whose
// answer takes seconds, photos that an observer sets on what came late) can still arrive during
// a pass or the wait after it: where something added since the pass began was never in view, or
// a document grew below its place, a further pass scrolls through it from there. Every wait and
// the number of passes are bounded (CollectTimes), and so is the whole collection.
//
// A gallery that a timer draws a moment after the load event: once a picture has been added
// since the collection began, or while the page has shown none yet, the collection ends only
// after nothing has added a picture for lateQuietMs (as the shop walk settles its lists). A page
// that showed its pictures at its load and added none is not held for it.
//
// The page needs a viewport: a page that no view shows is 0 x 0 and hidden in Qt 6.4, and its
// lazy images never load. The window's browser passes its own page; the command line's comes
// from an offscreen host.
//
// Thread: the thread that made the page. The collector lives as long as its page.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVariant>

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
    bool verification = false; // the site asked for verification instead (a slider, a captcha)
    // Why the collection stopped before the page was done, in English for a note; empty when
    // it was not cut: "time" (its bound ran out), "scroll steps" (it went on growing), "pictures"
    // (more than the gather keeps).
    QString cut;
};

struct CollectTimes {
    int quietMs = 300;        // no request and no change for this long: the page has gone quiet
    int quietCapMs = 10000;   // one wait ends after this long, quiet or not
    int lateQuietMs = 2500;   // no picture added for this long, where the page draws them late
    int pendingCapMs = 10000; // a request unanswered for this long (since it left) holds no more
    int pollMs = 50;          // between two looks at the page while waiting
    int stepMs = 40;          // between two screens: a frame or two for observers to fire
    int maxSteps = 500;       // screens in one pass
    int maxPasses = 4;        // the first pass and at most three more over what came late
    int collectCapMs = 30000; // from collect(): no further wait, pass nor screen after this
    int frameAnswerMs = 150;  // for the frames of other origins to send their findings
};

class PageCollector : public QObject {
    Q_OBJECT
public:
    // requests must be the page's interceptor and outlive the collector. keepAnswers: keep the
    // answers of the page's own requests for the item reader (off only to measure what keeping
    // them costs).
    PageCollector(QWebEnginePage& page, ImageRequests& requests, QObject* parent = nullptr,
                  bool keepAnswers = true);

    // Starts a collection of what the page shows now; done is called once, later, on this
    // thread. requested: the address the page was asked for, to tell a login page by.
    void collect(const QString& requested, std::function<void(const Collected&)> done,
                 CollectTimes times = {});
    // Ends the collection under way without calling its done: before the page is deleted, whose
    // destructor answers the scripts still out.
    void abandon();

private:
    void waitQuiet(std::function<void()> then);
    void lookQuiet(int run, qint64 waitFrom, std::function<void()> then);
    void noteRead(const QVariant& read);
    // After the passes: waits while the page may still be drawing its pictures, then goes on to
    // another pass over what was added, or to the gathering.
    void settleLate();
    void lookLate(int run, std::function<void()> then);
    bool drawingLate() const;
    // from: where the top frame begins this pass, CSS pixels; -1: where it stands.
    void startPass(int from);
    void scrollStep(int run, int step);
    void afterPass();
    bool overdue() const;
    void askFrames();
    void gather();
    // answers: the kept answers of the page's requests, a JSON array.
    void gatherWith(const QString& answers);

    QPointer<QWebEnginePage> m_page;
    ImageRequests& m_requests;
    QString m_requested;
    CollectTimes m_times;
    std::function<void(const Collected&)> m_done;
    // Callbacks of an earlier collection find another number and end.
    int m_run = 0;
    QElapsedTimer m_clock; // since collect()
    int m_passes = 0;
    bool m_outOfSteps = false; // a pass ended on its step bound, not at the page's end
    // The documents' change count at the last look; -1: the agent has not answered yet.
    double m_changes = -1;
    qint64 m_changedAt = 0; // on m_clock
    // The count of changes that added a picture at the last look (-1: none yet), when the last
    // of them was seen (on m_clock; 0: none since collect()), and whether the top frame has shown
    // a picture.
    double m_added = -1;
    qint64 m_addedAt = 0;
    bool m_addedSince = false;
    bool m_shown = false;
};

} // namespace shibei::render
