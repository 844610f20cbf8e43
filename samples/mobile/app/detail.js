/* The item page of the h5 shop: everything it shows comes from the gateway. */
(function (win, doc) {
    var mtop = win.lib.mtop;
    var app = doc.getElementById("app");
    var itemId = (location.search.match(/[?&]id=(\d+)/) || [])[1];

    function el(tag, cls, html) {
        var node = doc.createElement(tag);
        if (cls) node.className = cls;
        if (html != null) node.innerHTML = html;
        return node;
    }
    function esc(text) {
        return String(text).replace(/[&<>"]/g, function (c) { return {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}[c]; });
    }
    // The CDN's re-encoded copy for a phone's screen.
    function sized(address, size) { return address + "_" + size + "q90.jpg_.webp"; }

    var lazy = new IntersectionObserver(function (entries) {
        entries.forEach(function (entry) {
            if (!entry.isIntersecting) return;
            var img = entry.target;
            img.src = img.getAttribute("data-src");
            img.removeAttribute("data-src");
            lazy.unobserve(img);
        });
    }, {rootMargin: "200px 0px"});

    function smartBanner() {
        var bar = el("div", "smart-banner",
            '<img src="//{{HOST}}/img/app_logo.png" alt=""><span class="words">打开溪木App，新人专享首单价</span><span class="open">打开App</span>');
        bar.querySelector(".open").addEventListener("click", function () {
            location.href = "xmapp://item/detail?id=" + itemId;
        });
        doc.body.appendChild(bar);
        doc.body.appendChild(el("div", "qr-float",
            '<img src="//{{HOST}}/img/app_qr.png" alt=""><div>手机扫码 打开App</div>'));
    }

    // A looping swiper: a copy of the last slide before the first and of the first after the
    // last, so that a swipe past either end lands on a copy and jumps back without a seam.
    function gallery(slides) {
        var box = el("div", "gallery");
        var track = el("div", "swiper-wrapper");
        var indicator = el("div", "indicator");
        box.appendChild(track);
        box.appendChild(indicator);
        slides.forEach(function (slide) { track.appendChild(slide); });
        var before = slides[slides.length - 1].cloneNode(true);
        var after = slides[0].cloneNode(true);
        before.classList.add("swiper-slide-duplicate");
        after.classList.add("swiper-slide-duplicate");
        track.insertBefore(before, track.firstChild);
        track.appendChild(after);
        var count = slides.length, index = 1, startX = 0, moved = 0;
        function width() { return box.clientWidth; }
        function load(i) {
            var img = track.children[i] && track.children[i].querySelector("img[data-src]");
            if (img) { img.src = img.getAttribute("data-src"); img.removeAttribute("data-src"); }
        }
        function go(i, animate) {
            track.style.transition = animate ? "transform .3s ease-out" : "none";
            track.style.transform = "translate3d(" + (-i * width()) + "px,0,0)";
            index = i;
            load(i);
            load(i + 1);
            indicator.textContent = ((i - 1 + count) % count + 1) + "/" + count;
        }
        track.addEventListener("transitionend", function () {
            if (index === 0) go(count, false);
            if (index === count + 1) go(1, false);
        });
        box.addEventListener("touchstart", function (e) { startX = e.touches[0].pageX; moved = 0; stop(); }, {passive: true});
        box.addEventListener("touchmove", function (e) {
            moved = e.touches[0].pageX - startX;
            track.style.transition = "none";
            track.style.transform = "translate3d(" + (-index * width() + moved) + "px,0,0)";
        }, {passive: true});
        box.addEventListener("touchend", function () {
            go(Math.abs(moved) > width() / 5 ? index + (moved < 0 ? 1 : -1) : index, true);
            start();
        });
        var timer = 0;
        function start() { timer = setInterval(function () { if (!box.querySelector(".playing")) go(index + 1, true); }, 4000); }
        function stop() { clearInterval(timer); }
        setTimeout(function () { go(1, false); start(); }, 0);
        return box;
    }

    // The player streams through MediaSource: the video element plays a blob: address, and the
    // file itself is fetched only once the buyer taps play.
    function videoSlide(video) {
        var slide = el("div", "swiper-slide video-slide",
            '<img class="poster" src="' + sized(video.videoThumbnailURL, "750x750") + '" alt="">' +
            '<i class="play"></i><video playsinline webkit-playsinline x5-playsinline muted></video>');
        var player = slide.querySelector("video");
        var source = new MediaSource();
        player.src = URL.createObjectURL(source);
        slide.addEventListener("click", function () {
            slide.classList.add("playing");
            var request = new XMLHttpRequest();
            request.open("GET", video.url);
            request.responseType = "arraybuffer";
            request.onload = function () {
                try {
                    var buffer = source.addSourceBuffer('video/mp4; codecs="avc1.42E01E, mp4a.40.2"');
                    buffer.appendBuffer(request.response);
                    player.play();
                } catch (e) {
                    slide.classList.remove("playing");
                }
            };
            request.send();
        });
        return slide;
    }

    function picSlide(address, n) {
        var slide = el("div", "swiper-slide");
        var img = el("img", "pic");
        // The first pictures at once, the others as the carousel comes to them.
        if (n < 2) img.src = sized(address, "750x750");
        else img.setAttribute("data-src", sized(address, "750x750"));
        slide.appendChild(img);
        return slide;
    }

    function skuEntry(skuBase) {
        var colours = skuBase.props[0];
        var box = el("div", "card sku-entry");
        var thumbs = "";
        var shown = {};
        colours.values.forEach(function (value) {
            if (value.image && !shown[value.image]) {
                shown[value.image] = true;
                thumbs += '<img src="' + value.image + '_60x60q90.jpg" alt="">';
            }
        });
        box.innerHTML = '<span class="label">选择</span><span class="thumbs">' + thumbs + "</span>" +
            '<span class="more">共' + colours.values.length + "种" + esc(colours.name) + "可选 &gt;</span>";
        box.addEventListener("click", function () { openSheet(skuBase); });
        return box;
    }

    // Drawn when the buyer asks for it, and taken away when it closes.
    function openSheet(skuBase) {
        var sheet = el("div", "sku-sheet");
        skuBase.props.forEach(function (prop) {
            var row = '<div class="row"><div class="name">' + esc(prop.name) + "</div>";
            prop.values.forEach(function (value) {
                row += '<span class="opt" data-vid="' + prop.pid + ":" + value.vid + '">' +
                    (value.image ? '<img src="' + value.image + '_90x90q90.jpg" alt="">' : "") + esc(value.name) + "</span>";
            });
            sheet.insertAdjacentHTML("beforeend", row + "</div>");
        });
        sheet.insertAdjacentHTML("beforeend", '<div class="close">确定</div>');
        sheet.querySelector(".close").addEventListener("click", function () { sheet.remove(); });
        doc.body.appendChild(sheet);
    }

    function shopCard(seller) {
        var card = el("div", "card shop-card",
            '<img src="' + seller.shopIcon + '_120x120.jpg" alt=""><div><div class="name">' + esc(seller.shopName) +
            '</div><div class="score">宝贝描述 4.9 卖家服务 4.9 物流服务 4.8</div></div><span class="go">进店</span>');
        card.querySelector(".go").addEventListener("click", function () { location.href = seller.shopUrl; });
        return card;
    }

    // The description module: pages of "<img size=WxH>ADDRESS</img>" and "<txt>TEXT</txt>".
    function description(box, pages) {
        pages.forEach(function (page) {
            var picture = /^<img size=(\d+)x(\d+)>(.*)<\/img>$/.exec(page);
            var words = /^<txt>(.*)<\/txt>$/.exec(page);
            if (picture) {
                var img = el("img");
                img.style.height = (picture[2] / picture[1] * 10) + "rem";
                // The spacer stands in until the photo comes into view.
                img.src = "//{{HOST}}/img/spacer.gif";
                img.setAttribute("data-src", picture[3].indexOf("spacer.gif") < 0 ? picture[3] + "_.webp" : picture[3]);
                box.appendChild(img);
                lazy.observe(img);
            } else if (words) {
                box.appendChild(el("p", "", esc(words[1])));
            }
        });
    }

    function recommendations(box, items) {
        var list = el("div", "rec-list");
        items.forEach(function (item) {
            list.appendChild(el("div", "rec-card",
                '<img data-src="' + item.pic + '_300x300q75.jpg" src="//{{HOST}}/img/spacer.gif" alt="">' +
                '<div class="t">' + esc(item.title) + '</div><div class="p">¥' + esc(item.price) + "</div>"));
            list.lastChild.setAttribute("data-item-id", item.itemId);
            list.lastChild.setAttribute("data-spm-click", "gostr=/tbdetail;locaid=d" + item.itemId);
            lazy.observe(list.lastChild.querySelector("img"));
        });
        list.addEventListener("click", function (e) {
            var card = e.target.closest(".rec-card");
            if (card) location.href = "/awp/core/detail.html?id=" + card.getAttribute("data-item-id");
        });
        box.appendChild(list);
    }

    function bottomBar() {
        var bar = el("div", "bottom-bar",
            '<div class="icon" data-act="shop"><img src="//{{HOST}}/img/icon_shop.png" alt="">店铺</div>' +
            '<div class="icon" data-act="im"><img src="//{{HOST}}/img/icon_service.png" alt="">客服</div>' +
            '<div class="icon" data-act="fav"><img src="//{{HOST}}/img/icon_fav.png" alt="">收藏</div>' +
            '<button class="btn cart">加入购物车</button><button class="btn buy">立即购买</button>');
        doc.body.appendChild(bar);
    }

    function render(data) {
        var item = data.item;
        var esi = JSON.parse(data.apiStack[0].value);
        app.innerHTML = "";
        var slides = (item.videos || []).map(videoSlide).concat(item.images.map(picSlide));
        app.appendChild(gallery(slides));
        app.appendChild(el("div", "card",
            '<div class="price"><small>¥</small>' + esc(esi.price.price.priceText) + '</div><div class="main-title">' +
            esc(item.title) + "</div>"));
        app.appendChild(skuEntry(data.skuBase));
        app.appendChild(shopCard(data.seller));
        app.appendChild(el("div", "desc-title", "—— 宝贝详情 ——"));
        var desc = el("div", "desc");
        app.appendChild(desc);
        app.appendChild(el("div", "rec-title", "—— 看了又看 ——"));
        var rec = el("div", "rec");
        app.appendChild(rec);

        mtop.get(item.moduleDescUrl).then(function (answer) {
            description(desc, answer.data.wdescContent.pages);
        });
        mtop.request({api: "mtop.shibei.rec.guessYouLike", v: "1.0", data: {itemId: item.itemId, appId: "2053"}})
            .then(function (answer) { recommendations(rec, answer.data.sections[0].items); });
    }

    smartBanner();
    bottomBar();
    // The session first (its token signs what follows), the page's switches, then the item.
    mtop.request({api: "mtop.shibei.user.getUserSimple", v: "1.0", data: {isSec: 0}})
        .catch(function () {})
        .then(function () { return mtop.request({api: "mtop.shibei.abtest.get", v: "1.0", data: {scene: "detail"}}); })
        .catch(function () {})
        .then(function () {
            return mtop.request({api: "mtop.shibei.detail.getDetail", v: "6.0", data: {id: itemId, detail_v: "3.3.2", ttid: "h5"}});
        })
        .then(function (answer) { render(answer.data); })
        .catch(function (answer) {
            app.innerHTML = '<div class="card">' + esc((answer && answer.ret && answer.ret[0]) || answer) + "</div>";
        });
})(window, document);
