(self.webpackChunk_N_E = self.webpackChunk_N_E || []).push([[632], {
/* The item page once the server's markup is in: the gallery, the choices, the description frame,
 * the shop's other items, the recently viewed drawer, the consent bar, the page-view pixel. */
7218: function (module, exports, require) {
    "use strict";
    var data = JSON.parse(document.getElementById("__NEXT_DATA__").textContent);
    var props = data.props.pageProps;
    var product = props.product;
    var PIXEL = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

    function $(selector, root) { return (root || document).querySelector(selector); }
    function $$(selector, root) { return Array.prototype.slice.call((root || document).querySelectorAll(selector)); }
    function esc(text) {
        return String(text).replace(/[&<>"]/g, function (c) { return { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" }[c]; });
    }
    function sized(src, query) { return src + (src.indexOf("?") < 0 ? "?" : "&") + query; }
    function cookie(name) {
        var m = document.cookie.match(new RegExp("(?:^|; )" + name + "=([^;]*)"));
        return m ? decodeURIComponent(m[1]) : null;
    }

    // Gallery: the strip swaps the stage on hover; the stage shows a sized picture by format.
    var images = product.media.filter(function (m) { return m.type === "image"; });
    var video = product.media.filter(function (m) { return m.type === "video"; })[0];
    var stage = $(".gallery__stage");
    var counter = $(".gallery__counter");
    function srcset(src, fm) {
        return [560, 1120].map(function (w) { return sized(src, "w=" + w + (fm ? "&fm=" + fm : "&q=80")) + " " + w + "w"; }).join(", ");
    }
    function show(src, index) {
        var old = $("video", stage);
        if (old) old.remove();
        var sources = $$("source", stage);
        sources[0].srcset = srcset(src, "avif");
        sources[1].srcset = srcset(src, "webp");
        var big = $(".gallery__big", stage);
        big.srcset = srcset(src) + ", " + src + " 1600w";
        big.src = sized(src, "w=560&q=80");
        big.setAttribute("data-big", src);
        if (index >= 0) counter.textContent = index + 1 + " / " + images.length;
    }
    function play() {
        if (!video || $("video", stage)) return;
        var player = document.createElement("video");
        var hls = video.sources.filter(function (s) { return s.type === "application/x-mpegURL"; })[0];
        var mp4 = video.sources.filter(function (s) { return s.type === "video/mp4"; })[0];
        player.src = hls && player.canPlayType("application/vnd.apple.mpegurl") ? hls.src : mp4.src;
        player.poster = video.poster;
        player.controls = true;
        player.autoplay = true;
        player.playsInline = true;
        stage.appendChild(player);
    }
    var strip = $(".gallery__strip");
    $$(".gallery__thumb", strip).forEach(function (thumb) {
        function activate() {
            $$(".gallery__thumb", strip).forEach(function (other) { other.classList.remove("is-active"); });
            thumb.classList.add("is-active");
        }
        if (thumb.getAttribute("data-kind") === "video") {
            thumb.addEventListener("click", function () { activate(); play(); });
            return;
        }
        var index = Number(thumb.getAttribute("data-index"));
        thumb.addEventListener("mouseenter", function () { activate(); show(thumb.getAttribute("data-big"), index); });
    });
    var stripLazy = new IntersectionObserver(function (entries) {
        entries.forEach(function (entry) {
            if (!entry.isIntersecting) return;
            entry.target.src = entry.target.getAttribute("data-lazy-src");
            entry.target.removeAttribute("data-lazy-src");
            stripLazy.unobserve(entry.target);
        });
    }, { root: strip });
    $$("img[data-lazy-src]", strip).forEach(function (img) { stripLazy.observe(img); });
    $(".gallery__arrow--up").addEventListener("click", function () { strip.scrollTop -= 80; });
    $(".gallery__arrow--down").addEventListener("click", function () { strip.scrollTop += 80; });

    // Choices: a colour with a picture shows it on the stage.
    $$(".option").forEach(function (option) {
        var label = $(".option__value", option);
        var group = product.options.filter(function (o) { return o.name === option.getAttribute("data-option"); })[0];
        $$(".option__values > button", option).forEach(function (button) {
            button.addEventListener("click", function () {
                $$(".option__values > button", option).forEach(function (other) {
                    other.classList.remove("is-selected");
                    other.setAttribute("aria-pressed", "false");
                });
                button.classList.add("is-selected");
                button.setAttribute("aria-pressed", "true");
                var value = group.values.filter(function (v) { return v.id === button.getAttribute("data-value-id"); })[0];
                label.textContent = value.name;
                if (value.image) show(value.image, -1);
            });
        });
    });

    // The description is the merchant's own page, framed once the reader comes near it.
    var body = $(".detail__body");
    var frame;
    var near = new IntersectionObserver(function (entries) {
        if (!entries[0].isIntersecting || frame) return;
        near.disconnect();
        frame = document.createElement("iframe");
        frame.title = "商品详情";
        frame.scrolling = "no";
        frame.style.height = "900px";
        frame.src = body.getAttribute("data-desc-src");
        frame.addEventListener("load", function () { $(".detail__loading", body) && $(".detail__loading", body).remove(); });
        body.appendChild(frame);
    }, { rootMargin: "0px 0px 300px 0px" });
    near.observe(body);
    window.addEventListener("message", function (event) {
        if (event.origin !== location.origin || !frame || event.source !== frame.contentWindow) return;
        if (event.data && event.data.type === "desc:height") frame.style.height = event.data.height + "px";
    });

    // The shop's other items: a sliding strip, its pictures loaded once they are in the window.
    var carousel = $(".carousel");
    var track = $(".carousel__track", carousel);
    var slides = $$(".carousel__slide", track);
    var perView = 5, at = 0;
    function lazyload() {
        $$("img.lazy[data-original]").forEach(function (img) {
            var r = img.getBoundingClientRect();
            var viewport = img.closest(".carousel__viewport");
            var v = viewport ? viewport.getBoundingClientRect() : { left: 0, right: innerWidth };
            if (r.bottom > 0 && r.top < innerHeight + 200 && r.right > Math.max(0, v.left) && r.left < Math.min(innerWidth, v.right)) {
                img.src = img.getAttribute("data-original");
                img.removeAttribute("data-original");
                img.classList.remove("lazy");
            }
        });
    }
    function go(to) {
        at = (to + slides.length) % slides.length;
        if (at > slides.length - perView) at = to > at ? 0 : slides.length - perView;
        track.style.transform = "translateX(" + -at * 245 + "px)";
        setTimeout(lazyload, 450);
    }
    $(".carousel__prev", carousel).addEventListener("click", function () { go(at - perView); });
    $(".carousel__next", carousel).addEventListener("click", function () { go(at + perView); });
    var autoplay = setInterval(function () { go(at + 1); }, Number(carousel.getAttribute("data-autoplay")));
    carousel.addEventListener("mouseenter", function () { clearInterval(autoplay); });
    var pending = false;
    window.addEventListener("scroll", function () {
        if (pending) return;
        pending = true;
        setTimeout(function () { pending = false; lazyload(); }, 100);
    }, { passive: true });
    window.addEventListener("resize", lazyload);
    lazyload();

    // Recently viewed: the account's history, drawn into the drawer when the browser is idle.
    var drawer = $(".history-drawer");
    $(".history-drawer__tab", drawer).addEventListener("click", function () { drawer.classList.toggle("is-open"); });
    $(".history-drawer__close", drawer).addEventListener("click", function () { drawer.classList.remove("is-open"); });
    (window.requestIdleCallback || function (f) { return setTimeout(f, 1200); })(function () {
        fetch("/api/user/recently-viewed.json?limit=12&current=" + product.id, { credentials: "same-origin" })
            .then(function (r) { return r.ok ? r.json() : { items: [] }; })
            .then(function (answer) {
                $(".history-drawer__list", drawer).innerHTML = answer.items.map(function (item) {
                    return '<li><a href="/item/' + item.id + '?ref=history"><img src="' + esc(sized(item.image, "w=120&h=120&fit=crop&fm=webp")) +
                        '" alt="" width="60" height="60"><div><p>' + esc(item.title) + "</p><p>¥" + esc(item.price) + "</p></div></a></li>";
                }).join("");
            });
    });

    // Consent: asked once per browser, at the foot of the window.
    if (props.flags.consent && !cookie("ty_consent")) {
        var bar = document.createElement("div");
        bar.className = "consent";
        bar.setAttribute("role", "region");
        bar.setAttribute("aria-label", "Cookie 设置");
        bar.innerHTML = '<div class="consent__inner"><img src="/media/icon_cookie.png" alt="" width="28" height="28">' +
            '<p>我们使用 Cookie 改善购物体验并统计访问。继续浏览即表示你同意我们的 <a href="/legal/cookies">Cookie 政策</a>。</p>' +
            '<button type="button" class="consent__reject">仅必要</button><button type="button" class="consent__accept">同意</button></div>';
        $$("button", bar).forEach(function (button) {
            button.addEventListener("click", function () {
                document.cookie = "ty_consent=" + (button.className === "consent__accept" ? "all" : "necessary") + "; path=/; max-age=31536000";
                bar.remove();
            });
        });
        document.body.appendChild(bar);
    }

    // Page view.
    new Image().src = "/_t/collect.gif?ev=pageview&pid=" + product.id + "&utm_source=" + encodeURIComponent(data.query.utm_source || "") +
        "&sid=" + (cookie("ty_sid") || "") + "&r=" + Math.random().toString(36).slice(2);
}
}, function (require) { require(7218); }]);
