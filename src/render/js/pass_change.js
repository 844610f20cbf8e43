// Where a further pass should begin: -1 when nothing added since the mark is unseen, else a
// position of the top frame a little above the highest of what is. Needs each_frame.js.
(function () {
    var state = window.__shibeiSettle;
    if (!state) return -1;
    var Margin = 100;
    var from = Infinity;
    // The element of this document that holds win, at any depth, as a position of this document.
    function holderTop(win) {
        while (win && win.parent !== window) {
            if (win === window || win.parent === win) return 0;
            win = win.parent;
        }
        var holders = document.querySelectorAll("iframe, frame");
        for (var i = 0; i < holders.length; ++i) {
            if (holders[i].contentWindow === win) {
                return holders[i].getBoundingClientRect().top + window.scrollY;
            }
        }
        return 0;
    }
    if (state.unseenLost) from = 0;
    if (state.grownBelow()) from = Math.min(from, window.scrollY + window.innerHeight);
    state.unseenShown().forEach(function (el) {
        from = Math.min(from, el.getBoundingClientRect().top + window.scrollY);
    });
    eachFrame(window, function (frame, inner) {
        if (inner.fresh()) from = Math.min(from, holderTop(frame));
    }, function () {});
    state.reports.forEach(function (report) {
        if (report.fresh) from = Math.min(from, holderTop(report.source));
    });
    return from === Infinity ? -1 : Math.max(0, Math.floor(from - Margin));
})
