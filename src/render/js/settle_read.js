// Takes the finished requests of every frame not taken before and the sum of their change
// counts; null where the agent has not run. Needs each_frame.js.
(function () {
    var state = window.__shibeiSettle;
    if (!state) return null;
    var finished = state.finished.splice(0);
    var changes = state.changes;
    eachFrame(window, function (frame, inner) {
        finished = finished.concat(inner.finished.splice(0));
        changes += inner.changes;
    }, function (frame) {
        frame.postMessage({shibeiSettle: 1}, "*");
    });
    state.reports.forEach(function (report) { changes += report.changes; });
    return {finished: finished, changes: changes};
})
