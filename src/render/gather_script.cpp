#include "gather_script.h"

namespace shibei::render {

namespace {

// tellFrames(win, message): posts message to every frame below win that its scripts cannot
// enter; gives how many.
QString tellFramesCore() {
    return QStringLiteral(R"js(
function tellFrames(win, message) {
    var told = 0;
    for (var i = 0; i < win.frames.length; ++i) {
        var frame = win.frames[i];
        var enterable = false;
        try { enterable = !!frame.document; } catch (e) {}
        if (!enterable) {
            frame.postMessage(message, "*");
            ++told;
        }
        told += tellFrames(frame, message);
    }
    return told;
}
)js");
}

// Reads one document: the function gatherFound(doc) gives its findings in document order,
// entering the frames of doc that it may enter.
QString gatherCore() {
    return QStringLiteral(R"js(
function gatherFound(document) {
    var Groups = [["colour", /sku|colou?r|swatch|J_Prop/i],
                  ["main", /gallery|thumb|booth|main-?(pic|img|image)|pic-?box/i],
                  ["description", /desc/i]];
    var ImageAddress = /\.(jpe?g|png|gif|webp)(?:[_?#]|$)/i;
    var found = [];
    function groupOf(el) {
        for (; el && el.nodeType === 1; el = el.parentElement) {
            var names = (el.id || "") + " " + (typeof el.className === "string" ? el.className : "");
            for (var i = 0; i < Groups.length; ++i) {
                if (Groups[i][1].test(names)) return Groups[i][0];
            }
        }
        return "other";
    }
    function add(kind, base, value, el, group) {
        if (!value) return;
        var box = el.getBoundingClientRect();
        found.push({k: kind, b: base, v: String(value), w: Math.round(box.width),
                    h: Math.round(box.height), g: group});
    }
    function visit(doc) {
        var base = doc.baseURI;
        var view = doc.defaultView;
        var all = doc.getElementsByTagName("*");
        for (var i = 0; i < all.length; ++i) {
            var el = all[i];
            var tag = el.tagName;
            var group = groupOf(el);
            if (tag === "IMG") {
                add("a", base, el.currentSrc, el, group);
                add("a", base, el.getAttribute("src"), el, group);
                add("s", base, el.getAttribute("srcset"), el, group);
            } else if (tag === "SOURCE") {
                add("s", base, el.getAttribute("srcset"), el.parentElement || el, group);
            }
            for (var j = 0; j < el.attributes.length; ++j) {
                var attribute = el.attributes[j];
                if (attribute.name.lastIndexOf("data-", 0) === 0 &&
                    ImageAddress.test(attribute.value)) {
                    add("a", base, attribute.value, el, group);
                }
            }
            var background = view ? view.getComputedStyle(el).backgroundImage : "";
            if (background && background !== "none") add("c", base, background, el, group);
            if (tag === "IFRAME" || tag === "FRAME") {
                var inner = null;
                try { inner = el.contentDocument; } catch (e) {}
                if (inner && inner.documentElement) visit(inner);
                else add("f", base, el.src, el, group);
            }
        }
    }
    visit(document);
    return found;
}
)js");
}

} // namespace

QString gatherScript() {
    return QStringLiteral("(function () {\n") + gatherCore() + QStringLiteral(R"js(
    return JSON.stringify({address: location.href,
                           password: !!document.querySelector("input[type=password]"),
                           found: gatherFound(document),
                           frames: window.__shibeiFrames || []});
})()
)js");
}

QString frameAgentScript() {
    return QStringLiteral("(function () {\n") + gatherCore() + QStringLiteral(R"js(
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
            window.top.postMessage({shibeiFound: gatherFound(document), href: location.href}, "*");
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
})()
)js");
}

QString askFramesScript() {
    return QStringLiteral("(function () {\n") + tellFramesCore() + QStringLiteral(R"js(
    window.__shibeiFrames = [];
    return tellFrames(window, {shibeiGather: 1});
})()
)js");
}

QString scrollStepScript() {
    return QStringLiteral("(function () {\n") + tellFramesCore() + QStringLiteral(R"js(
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
})()
)js");
}

QString scrollBackScript(int top) {
    return QStringLiteral("(function () {\n") + tellFramesCore() +
           QStringLiteral(R"js(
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
    window.scrollTo(0, %1);
    return true;
})()
)js")
               .arg(top);
}

QString scrollHomeScript() {
    return scrollBackScript(0);
}

} // namespace shibei::render
