// Back to the top, frames included, the top frame at top (CSS pixels); the next collection's
// steps begin afresh. Needs tell_frames.js.
(function (top) {
    window.__shibeiStepped = false;
    window.__shibeiBehind = 0;
    tellFrames(window, {shibeiHome: 1});
    function home(win) {
        for (var i = 0; i < win.frames.length; ++i) {
            try {
                if (!win.frames[i].document) continue;
                win.frames[i].scrollTo(0, 0);
                home(win.frames[i]);
            } catch (e) {}
        }
    }
    home(window);
    window.scrollTo(0, top);
    return true;
})
