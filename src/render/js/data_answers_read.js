// The kept answers of the page's requests as one JSON array text; "[]" where the keeper does not
// run (an error page, a page whose scripts broke it). Always a text, so that nothing comes back
// only from a page being deleted.
(function () {
    try {
        var read = window.__shibeiAnswers;
        var text = typeof read === "function" ? read() : "[]";
        return typeof text === "string" ? text : "[]";
    } catch (e) {
        return "[]";
    }
})
