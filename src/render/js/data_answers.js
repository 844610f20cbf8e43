// Keeps the answers that the page's own requests bring, so that the item reader sees data that
// only ever arrives by request: fetch() and XMLHttpRequest answers that are JSON (or JSON in a
// callback), and the argument of JSONP callbacks. Runs in the page's main world at the document's
// making, before any of the page's scripts; nothing is sent anywhere: the collector asks for the
// kept answers once the page is collected.
//
// Bounds (given by the program, gather_script.h's AnswerBounds): at most MaxAnswers answers,
// MaxAnswerChars characters each and MaxPageChars in all; once a bound is reached, later answers
// are not kept (the item's data comes with the first).
(function (MaxAnswers, MaxAnswerChars, MaxPageChars) {
    "use strict";
    var Reader = "__shibeiAnswers";
    if (Object.prototype.hasOwnProperty.call(window, Reader)) return;

    // The page's scripts may replace these later; ours keep the originals.
    var parse = JSON.parse;
    var stringify = JSON.stringify;
    var defineProperty = Object.defineProperty;
    var apply = Function.prototype.call.bind(Function.prototype.apply);
    var slice = Function.prototype.call.bind(String.prototype.slice);
    var exec = Function.prototype.call.bind(RegExp.prototype.exec);
    var push = Function.prototype.call.bind(Array.prototype.push);
    var join = Function.prototype.call.bind(Array.prototype.join);
    var Wrapped = /^\s*[A-Za-z_$][\w$.]*\s*\(\s*([\[{][\s\S]*[\]}])\s*\)\s*;?\s*$/;
    var Identifier = /^[A-Za-z_$][\w$]{0,63}$/;

    var kept = [];
    var keptChars = 0;
    function full() {
        return kept.length >= MaxAnswers || keptChars >= MaxPageChars;
    }
    // json: a text that parsed as an object or array.
    function keep(json) {
        if (full() || json.length > MaxAnswerChars || keptChars + json.length > MaxPageChars) return;
        push(kept, json);
        keptChars += json.length;
    }
    function keepText(text) {
        if (typeof text !== "string" || full() || text.length > MaxAnswerChars + 64) return;
        var body = text;
        var first = exec(/^\s*([\[{])/, text);
        if (!first) {
            var wrapped = exec(Wrapped, text);
            if (!wrapped) return;
            body = wrapped[1];
        }
        try {
            var value = parse(body);
            if (value && typeof value === "object") keep(body);
        } catch (e) {}
    }
    function keepValue(value) {
        if (!value || typeof value !== "object" || full()) return;
        try {
            var text = stringify(value);
            if (typeof text === "string") keep(text);
        } catch (e) {}
    }

    // The collector's one way in: the kept answers as one JSON array. Neither writable nor
    // configurable, so that the page cannot put another in its place.
    defineProperty(window, Reader, {
        value: function () { return "[" + join(kept, ",") + "]"; },
        enumerable: false, writable: false, configurable: false
    });

    // Data services answer JSON under many types (text/html among them); what does not parse as
    // JSON is not kept.
    var Textual = /json|javascript|text\//i;

    var fetch = window.fetch;
    if (typeof fetch === "function") {
        window.fetch = function () {
            var answer = apply(fetch, this, arguments);
            try {
                answer.then(function (response) {
                    try {
                        if (full() || !Textual.test(response.headers.get("content-type") || "")) return;
                        var length = Number(response.headers.get("content-length") || 0);
                        if (length > MaxAnswerChars * 3) return;
                        response.clone().text().then(keepText, function () {});
                    } catch (e) {}
                }, function () {});
            } catch (e) {}
            return answer;
        };
    }

    var xhr = window.XMLHttpRequest && window.XMLHttpRequest.prototype;
    if (xhr) {
        var send = xhr.send;
        var listen = xhr.addEventListener;
        xhr.send = function () {
            var request = this;
            try {
                apply(listen, request, ["load", function () {
                    try {
                        if (full()) return;
                        var type = request.responseType;
                        if (type === "json") keepValue(request.response);
                        else if (type === "" || type === "text") keepText(request.responseText);
                    } catch (e) {}
                }]);
            } catch (e) {}
            return apply(send, this, arguments);
        };
    }

    // JSONP: a script whose address names a callback that the page has defined. The observer's
    // call comes before the script's answer can, so the callback is wrapped in time.
    var wrappedCallbacks = new WeakSet();
    function watchScript(script) {
        var src = script.getAttribute("src");
        if (!src || full()) return;
        var url;
        try { url = new URL(src, document.baseURI); } catch (e) { return; }
        url.searchParams.forEach(function (value) {
            if (!exec(Identifier, value)) return;
            var callback = window[value];
            if (typeof callback !== "function" || wrappedCallbacks.has(callback)) return;
            var wrapper = function () {
                if (arguments.length > 0) keepValue(arguments[0]);
                return apply(callback, this, arguments);
            };
            wrappedCallbacks.add(wrapper);
            try { window[value] = wrapper; } catch (e) {}
        });
    }
    new MutationObserver(function (records) {
        if (full()) return;
        for (var i = 0; i < records.length; ++i) {
            var added = records[i].addedNodes;
            for (var j = 0; j < added.length; ++j) {
                if (added[j].localName === "script") watchScript(added[j]);
            }
        }
    }).observe(document, {childList: true, subtree: true});
})
