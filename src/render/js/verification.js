// verificationShown(doc): whether the document shows the site's verification instead of its page:
// a slider or captcha box that asks the visitor to prove a person is there, as sites show one to a
// client that asked for many pages. An item page that merely says 验证 (正品验证, a 验证码登录
// link) is none, nor a gallery named "slider" with its buttons, nor the hidden box that item pages
// carry for the day the site asks: only a box on show counts.
//   - a box named for verification (nc_, captcha, verify, punish, ...) that holds a drag handle;
//   - a short text of a slider's ("请按住滑块，拖动到最右边", "slide to verify", ...); 滑块 alone
//     only inside such a box, for an item may be a drawer's 滑块;
//   - a captcha picture with a text input to type it into.
var verificationShown = (function () {
    var BoxNames = /(^|[^a-z])(nc[_-]|captcha|verify|verification|punish|baxia|geetest)/i;
    var HandleNames = /btn[_-]?slide|slide[_-]?btn|slider[_-]?(btn|handle|button)|handler|drag|nc_iconfont/i;
    var SliderWords = /请按住滑块|拖动到最右|拖动滑块|滑动验证|向右滑动|slide to verify|slide to unlock|drag the slider/i;
    var CaptchaNames = /captcha|checkcode|verifycode|验证码/i;
    // A label's text, not a page's: longer texts are descriptions that may quote anything.
    var LabelChars = 120;

    function names(element) {
        var className = typeof element.className === "string" ? element.className
                        : element.getAttribute("class") || "";
        return (element.id || "") + " " + className;
    }
    function shown(element) {
        var rect = element.getBoundingClientRect();
        if (rect.width <= 0 || rect.height <= 0) return false;
        var style = getComputedStyle(element);
        return style.visibility !== "hidden" && style.display !== "none" && style.opacity !== "0";
    }
    function some(list, test) {
        for (var i = 0; i < list.length; ++i) {
            if (test(list[i])) return true;
        }
        return false;
    }

    return function (doc) {
        if (!doc.body) return false;
        var all = doc.body.getElementsByTagName("*");
        var boxes = [];
        for (var i = 0; i < all.length && boxes.length < 200; ++i) {
            if (BoxNames.test(names(all[i])) && shown(all[i])) boxes.push(all[i]);
        }
        var boxed = some(boxes, function (box) {
            if (/滑块/.test(box.textContent.slice(0, LabelChars * 4))) return true;
            return some(box.getElementsByTagName("*"), function (inner) {
                return HandleNames.test(names(inner)) && shown(inner);
            });
        });
        if (boxed) return true;
        var labelled = some(all, function (element) {
            var text = element.textContent;
            return text.length <= LabelChars && SliderWords.test(text) && shown(element);
        });
        if (labelled) return true;
        return some(doc.body.getElementsByTagName("img"), function (img) {
            var named = names(img) + " " + (img.getAttribute("src") || "") + " " +
                        (img.getAttribute("alt") || "");
            if (!CaptchaNames.test(named) || !shown(img)) return false;
            // Its input stands in the same form, or a box or two up.
            var around = img.form || img.closest("form") || img.parentElement;
            for (var up = 0; around && up < 3; ++up, around = around.parentElement) {
                if (some(around.querySelectorAll("input:not([type]), input[type=text]"), shown)) {
                    return true;
                }
            }
            return false;
        });
    };
})();
