// The top frame's findings, its frames' answers and the item's data as one JSON text (the shape
// is told in gather_script.h). answers: the kept answers of the page's own requests. Needs
// regions.js, item_id.js, gather.js, item_data.js and verification.js.
(function (answers) {
    var ownId = itemIdOf(location.href);
    var data = readItemData(document, answers, ownId);
    var page = gatherFound(document, ownId || data.id);
    var og = document.querySelector("meta[property='og:title']");
    data.og = og ? og.getAttribute("content") || "" : "";
    data.h1 = page.heading;
    data.doc = document.title;
    return JSON.stringify({address: location.href,
                           password: !!document.querySelector("input[type=password]"),
                           verify: verificationShown(document),
                           found: page.found,
                           full: page.full,
                           frames: window.__shibeiFrames || [],
                           item: data});
})
