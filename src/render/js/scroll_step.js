// One screen down, the frames it can enter included, and the frames of other origins told to do
// the same; gives true once all of them stand at their bottom. Needs tell_frames.js.
(function () {
    var atBottom = true;
    function step(win) {
        var root = win.document.scrollingElement || win.document.documentElement;
        if (!root) return;
        win.scrollBy(0, win.innerHeight);
        if (win.scrollY + win.innerHeight < root.scrollHeight - 1) atBottom = false;
        for (var i = 0; i < win.frames.length; ++i) {
            try { if (win.frames[i].document) step(win.frames[i]); } catch (e) {}
        }
    }
    step(window);
    // The frames of other origins scroll themselves when told and answer by the next step; the
    // first step waits for their first answers.
    var behind = window.__shibeiBehind || 0;
    var first = !window.__shibeiStepped;
    window.__shibeiStepped = true;
    window.__shibeiBehind = 0;
    var told = tellFrames(window, {shibeiScroll: 1});
    return atBottom && behind === 0 && !(first && told > 0);
})
