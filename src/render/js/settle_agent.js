// A user script of the collector's world in every frame from the moment its document is made:
// keeps the frame's finished requests and counts the changes of its document that can bring
// pictures (settle_script.h tells the whole of it).
(function () {
    if (window.__shibeiSettle) return;
    var MaxFinished = 2000, MaxAdded = 500, MaxReports = 200;
    // Elements that hold no picture and that loaders add all the time (JSONP, tracking).
    var Inert = /^(SCRIPT|STYLE|LINK|META|NOSCRIPT|TEMPLATE|BR)$/;
    var PictureTags = /^(IMG|PICTURE|SOURCE|VIDEO|IFRAME|FRAME|OBJECT|EMBED)$/;
    var PictureInside = "img, picture, video, iframe, frame, object, embed";
    // A block that a page reserves for what it shows when seen; smaller elements that hold no
    // picture (a ticking countdown's digits, a badge) are no reason for another pass.
    var MinBlockPx = 40;
    var state = {finished: [], changes: 0, added: 0, tracking: false, unseen: [], unseenLost: false,
                 markHeight: 0, markId: 0, reports: []};
    window.__shibeiSettle = state;
    // [address, when its last hop began (ms since the epoch)]
    function finish(entry) {
        if (state.finished.length >= MaxFinished) state.finished.splice(0, MaxFinished / 2);
        state.finished.push(entry);
    }
    function height() {
        var root = document.scrollingElement || document.documentElement;
        return root ? root.scrollHeight : 0;
    }
    function bearsPicture(el) {
        return PictureTags.test(el.tagName) || !!el.querySelector(PictureInside);
    }
    // An element added since the mark is seen once its top has been in view: a pass goes on
    // downwards from there. One added above the place a pass has reached, or shown only in part
    // from below, is not.
    var seen = new WeakSet();
    var watcher = new IntersectionObserver(function (entries) {
        entries.forEach(function (entry) {
            if (!entry.isIntersecting || entry.boundingClientRect.top < -1) return;
            seen.add(entry.target);
            watcher.unobserve(entry.target);
        });
    });
    state.height = height;
    state.mark = function () {
        watcher.disconnect();
        state.tracking = true;
        state.unseen = [];
        state.unseenLost = false;
        state.markHeight = height();
    };
    state.unseenShown = function () {
        return state.unseen.filter(function (el) {
            if (seen.has(el) || !el.isConnected) return false;
            var box = el.getBoundingClientRect();
            return (box.width > 0 || box.height > 0) &&
                   (box.height >= MinBlockPx || bearsPicture(el));
        });
    };
    // Grown since the mark below the place where it stands.
    state.grownBelow = function () {
        return height() > state.markHeight &&
               window.scrollY + window.innerHeight < height() - 1;
    };
    state.fresh = function () {
        return state.unseenLost || state.grownBelow() || state.unseenShown().length > 0;
    };
    try {
        new PerformanceObserver(function (list) {
            list.getEntries().forEach(function (entry) {
                finish([String(entry.name), performance.timeOrigin + entry.fetchStart]);
            });
        }).observe({type: "resource", buffered: true});
    } catch (e) {}
    // A change that can bring a picture: an element that is or holds one added ("added"), an
    // address of one set ("set"); "" for any other. No layout is read here: this runs all through
    // the page's loading.
    function counts(record) {
        if (record.type === "attributes") {
            var name = record.attributeName || "";
            return PictureTags.test(record.target.tagName) &&
                   (name === "src" || name === "srcset" || name === "poster" ||
                    name.lastIndexOf("data-", 0) === 0) ? "set" : "";
        }
        var any = false;
        for (var i = 0; i < record.addedNodes.length; ++i) {
            var node = record.addedNodes[i];
            if (node.nodeType !== 1 || Inert.test(node.tagName)) continue;
            if (bearsPicture(node)) any = true;
            if (!state.tracking) continue;
            if (state.unseen.length < MaxAdded) {
                state.unseen.push(node);
                watcher.observe(node);
            } else {
                state.unseenLost = true;
            }
        }
        return any ? "added" : "";
    }
    new MutationObserver(function (records) {
        for (var i = 0; i < records.length; ++i) {
            var change = counts(records[i]);
            if (change) ++state.changes;
            if (change === "added") ++state.added;
        }
    }).observe(document, {childList: true, subtree: true, attributes: true});

    if (window === window.top) {
        window.addEventListener("message", function (event) {
            var report = event.data && event.data.shibeiSettled;
            if (!report || typeof report !== "object") return;
            if (Array.isArray(report.finished)) {
                report.finished.forEach(function (entry) {
                    if (Array.isArray(entry) && entry.length === 2) {
                        finish([String(entry[0]), Number(entry[1]) || 0]);
                    }
                });
            }
            var kept = null;
            for (var i = 0; i < state.reports.length && !kept; ++i) {
                if (state.reports[i].source === event.source) kept = state.reports[i];
            }
            if (!kept) {
                if (state.reports.length >= MaxReports) return;
                kept = {source: event.source, changes: 0, added: 0, fresh: false};
                state.reports.push(kept);
            }
            kept.changes = Number(report.changes) || 0;
            kept.added = Number(report.added) || 0;
            // A report sent before the frame saw the latest mark says nothing about this pass.
            kept.fresh = report.mark === state.markId && !!report.fresh;
        });
        return;
    }
    window.addEventListener("message", function (event) {
        if (event.source !== window.top || !event.data || !event.data.shibeiSettle) return;
        if (event.data.mark) {
            state.mark();
            state.markId = event.data.mark;
        }
        window.top.postMessage({shibeiSettled: {finished: state.finished.splice(0),
                                                changes: state.changes, added: state.added,
                                                fresh: state.fresh(),
                                                mark: state.markId}}, "*");
    });
})
