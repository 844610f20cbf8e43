// Marks the beginning of a pass in every frame: what is added from now on is new. Needs
// each_frame.js.
(function () {
    var state = window.__shibeiSettle;
    if (!state) return false;
    state.markId += 1;
    state.mark();
    eachFrame(window, function (frame, inner) { inner.mark(); }, function (frame) {
        frame.postMessage({shibeiSettle: 1, mark: state.markId}, "*");
    });
    state.reports.forEach(function (report) { report.fresh = false; });
    return true;
})
