// A user script of the collector's world in every frame: the top frame keeps what the frames of
// other origins answer; such a frame answers the top frame's gather, scroll and home requests.
// Needs regions.js and gather.js.
(function () {
    if (window === window.top) {
        window.__shibeiFrames = [];
        window.addEventListener("message", function (event) {
            if (!event.data) return;
            if (event.data.shibeiFound && window.__shibeiFrames.length < 1000) {
                window.__shibeiFrames.push({href: event.data.href, found: event.data.shibeiFound});
            }
            if (event.data.shibeiScrolled === false) {
                window.__shibeiBehind = (window.__shibeiBehind || 0) + 1;
            }
        });
        return;
    }
    // A frame that the top frame can enter is read from there, at its place.
    try { if (window.top.document) return; } catch (e) {}
    window.addEventListener("message", function (event) {
        if (event.source !== window.top || !event.data) return;
        if (event.data.shibeiGather) {
            window.top.postMessage({shibeiFound: gatherFound(document, "").found,
                                   href: location.href}, "*");
        } else if (event.data.shibeiScroll) {
            // A frame with a scroll of its own: a screen further, and whether it is done.
            var root = document.scrollingElement || document.documentElement;
            var before = window.scrollY;
            window.scrollBy(0, window.innerHeight);
            var done = window.scrollY === before ||
                       window.scrollY + window.innerHeight >= root.scrollHeight - 1;
            window.top.postMessage({shibeiScrolled: done}, "*");
        } else if (event.data.shibeiHome) {
            window.scrollTo(0, 0);
        }
    });
})
