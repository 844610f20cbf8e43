#pragma once

// Walks a shop's item list: shows its first list page, scrolls each page to its end (a list that
// adds items as it is scrolled adds them then), takes the addresses of the shop's items, and goes
// to the next page by its link or its button until there is none. An item is taken once, by its
// id, as "<scheme>://<host><path>?id=<id>"; items in the page's header and banners, in a region
// of recommendations or of other shops, or of another seller are not the shop's. A page is read as
// soon as its document is there: its load event may never come. Every step is bounded (ShopBounds)
// and a bound that ends the walk is told in a note.
//
// Thread: the thread that made the profile, with its event loop running; done comes there.

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/text.h"

class QWebEngineProfile;
class QWebEngineView;

namespace shibei::render {

class ImageRequests;

// The walk's page scripts, run in the list page's main world (shop_step.js, shop_next.js):
// one screen down and the shop's items as the page stands, {items: [[id, address], ...], height,
// bottom, href, ready, password}, leaving the page's furniture, the regions of recommendations
// and of other shops and the cards of other sellers; and the way to the next list page taken,
// {kind: "link", address}, {kind: "button"} or {kind: "none"}.
QString shopStepScript();
QString shopNextScript();

struct ShopBounds {
    int listPages = 100;    // list pages followed in all
    int stepsPerPage = 200; // screens scrolled on one list page
    int itemsPerPage = 500; // new items taken from one list page
    int stepMs = 250;       // between two screens: time for a list to add what it loads
    int settleMs = 2500;    // at the end, no new item nor growth this long (a list drawn late)
    int pageMs = 60000;     // one list page in all, from its load to its next
};

struct ShopListing {
    // The first list page arrived: its load event came, or a step read its document (a list
    // whose banner or tracking pixel never ends its load has its items all the same).
    bool loaded = false;
    bool loginPage = false;        // the first list page was a login page, and gave no item
    bool verification = false;     // the first list page asked for verification, and gave none
    std::vector<text::Text> items; // in the order found, each once
    // Bounds that ended the walk or a page early, in English for a note.
    std::vector<std::string> notes;
    int listPages = 0; // list pages seen, the first included
};

class ShopWalk : public QObject {
    Q_OBJECT
public:
    // limit: stop once this many items are found (0: no limit).
    ShopWalk(QWebEngineProfile& profile, bool loopbackOnly, std::size_t limit,
             ShopBounds bounds = {}, QObject* parent = nullptr);
    ~ShopWalk() override;

    // address: GB18030. done is called once, from the event loop.
    void start(const text::Text& address, std::function<void(ShopListing)> done);

private:
    void loadPage(const QString& address);
    void watch(int run);
    void step();
    void noteItems(const QVariant& read);
    void pageDone();
    void afterNext(const QVariant& read);
    void finish();

    QWebEngineProfile& m_profile;
    const std::size_t m_limit;
    const ShopBounds m_bounds;
    std::unique_ptr<ImageRequests> m_requests;
    std::unique_ptr<QWebEngineView> m_view;
    std::function<void(ShopListing)> m_done;
    ShopListing m_listing;
    QSet<QString> m_ids;
    QStringList m_visited; // list page addresses loaded
    int m_run = 0;         // callbacks of an earlier page find another number and end
    int m_steps = 0;
    int m_pageItems = 0;   // new items from the current page
    QElapsedTimer m_clock; // since start()
    qint64 m_pageStart = 0;
    qint64 m_lastChange = 0;
    double m_height = -1;
    bool m_atBottom = false;
    bool m_login = false;        // the current list page, as last read, looks like a login page
    bool m_verification = false; // ... or like the site's verification
    // The current list page's document was read, or its load ended: until then, a list that is
    // slow to answer is waited for (within its time), not taken as an empty one.
    bool m_pageThere = false;
    QString m_lastHref; // the address of the document last read
    QString m_leaving;  // the list page's that a next link left, still shown until the next answers
    bool m_finished = false;
};

} // namespace shibei::render
