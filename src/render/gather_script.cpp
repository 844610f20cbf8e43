#include "gather_script.h"

namespace shibei::render {

namespace {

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
            if (event.data && event.data.shibeiFound && window.__shibeiFrames.length < 1000) {
                window.__shibeiFrames.push({href: event.data.href, found: event.data.shibeiFound});
            }
        });
        return;
    }
    // A frame that the top frame can enter is read from there, at its place.
    try { if (window.top.document) return; } catch (e) {}
    window.addEventListener("message", function (event) {
        if (event.source !== window.top || !event.data || !event.data.shibeiGather) return;
        window.top.postMessage({shibeiFound: gatherFound(document), href: location.href}, "*");
    });
})()
)js");
}

QString askFramesScript() {
    return QStringLiteral(R"js(
(function () {
    window.__shibeiFrames = [];
    var asked = 0;
    function ask(win) {
        for (var i = 0; i < win.frames.length; ++i) {
            try { win.frames[i].postMessage({shibeiGather: 1}, "*"); ++asked; ask(win.frames[i]); }
            catch (e) {}
        }
    }
    ask(window);
    return asked;
})()
)js");
}

QString scrollStepScript() {
    return QStringLiteral(R"js(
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
    return atBottom;
})()
)js");
}

QString scrollHomeScript() {
    return QStringLiteral("window.scrollTo(0, 0); true");
}

} // namespace shibei::render
