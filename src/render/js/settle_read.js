// Takes the finished requests of every frame not taken before, the sums of their change counts
// and whether the top frame has shown a picture yet; null where the agent has not run. Needs
// each_frame.js.
(function () {
    var state = window.__shibeiSettle;
    if (!state) return null;
    var finished = state.finished.splice(0);
    var changes = state.changes;
    var added = state.added;
    eachFrame(window, function (frame, inner) {
        finished = finished.concat(inner.finished.splice(0));
        changes += inner.changes;
        added += inner.added;
    }, function (frame) {
        frame.postMessage({shibeiSettle: 1}, "*");
    });
    state.reports.forEach(function (report) {
        changes += report.changes;
        added += report.added;
    });
    // A picture drawn 100 px or more on a side (smaller ones are furniture). Once one has shown
    // the answer stands, and the layout is no more read for it.
    if (!state.shown) {
        state.shown = Array.prototype.some.call(document.images, function (img) {
            if (!img.complete || !img.naturalWidth) return false;
            var box = img.getBoundingClientRect();
            return box.width >= 100 || box.height >= 100;
        });
    }
    return {finished: finished, changes: changes, added: added, shown: state.shown};
})
