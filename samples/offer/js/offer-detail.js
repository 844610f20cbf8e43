/* The offer page's front end: the offer's data comes from the detail API; the description from
 * its own address (a script that sets offer_details), once the reader nears it. */
(function () {
    var offerId = (location.pathname.match(/\/offer\/(\d+)\.html/) || [])[1];
    function $(selector) { return document.querySelector(selector); }
    function esc(text) {
        return String(text).replace(/[&<>"]/g, function (c) { return {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}[c]; });
    }
    function sized(address, size) { return address + "_" + size + ".jpg"; }

    // slick-style carousel with infinite: true: clones of the last slides go before the track's
    // first, clones of the first after its last (data-slick-index -1 and N).
    function carousel(gallery) {
        var box = $("#mod-detail-gallery");
        var slides = [];
        if (gallery.video) {
            slides.push('<div class="slick-slide video-slide"><img src="' + sized(gallery.video.coverUrl, "460x460q90") +
                '" alt=""><span class="video-play" title="播放视频"></span></div>');
        }
        gallery.images.forEach(function (image) {
            slides.push('<div class="slick-slide"><img src="' + image.size310x310ImageURI.replace("_310x310.jpg", "_460x460q90.jpg") + '" alt=""></div>');
        });
        var count = slides.length;
        var html = '<div class="slick-list"><div class="slick-track">';
        html += slides[count - 1].replace('class="slick-slide', 'data-slick-index="-1" aria-hidden="true" class="slick-cloned slick-slide');
        slides.forEach(function (slide, i) { html += slide.replace('class="slick-slide', 'data-slick-index="' + i + '" class="slick-slide'); });
        html += slides[0].replace('class="slick-slide', 'data-slick-index="' + count + '" aria-hidden="true" class="slick-cloned slick-slide');
        html += '</div><button class="slick-arrow slick-prev">&lt;</button><button class="slick-arrow slick-next">&gt;</button></div><ul class="nav-list">';
        if (gallery.video) html += '<li class="video"><img src="' + sized(gallery.video.coverUrl, "60x60") + '" alt=""></li>';
        gallery.images.forEach(function (image) { html += '<li><img src="' + sized(image.fullPathImageURI, "60x60") + '" alt=""></li>'; });
        box.innerHTML = html + "</ul>";

        var track = box.querySelector(".slick-track"), at = 0;
        function go(i, animate) {
            track.style.transition = animate ? "" : "none";
            track.style.transform = "translate3d(" + (-(i + 1) * 460) + "px,0,0)";
            at = i;
            box.querySelectorAll(".nav-list li").forEach(function (li, n) { li.classList.toggle("active", n === (i + count) % count); });
        }
        track.addEventListener("transitionend", function () {
            if (at < 0) go(count - 1, false);
            if (at >= count) go(0, false);
        });
        box.querySelector(".slick-prev").addEventListener("click", function () { go(at - 1, true); });
        box.querySelector(".slick-next").addEventListener("click", function () { go(at + 1, true); });
        box.querySelectorAll(".nav-list li").forEach(function (li, n) { li.addEventListener("mouseenter", function () { go(n, true); }); });
        // The player is made only when the buyer asks for the video.
        box.querySelectorAll(".video-slide").forEach(function (slide) {
            slide.addEventListener("click", function () {
                if (slide.querySelector("video")) return;
                var video = document.createElement("video");
                video.src = gallery.video.videoUrl;
                video.controls = true;
                video.autoplay = true;
                slide.appendChild(video);
            });
        });
        go(0, false);
    }

    function info(data) {
        var html = "<h1>" + esc(data.subject) + "</h1><div class=\"price-ladder\">";
        data.priceRanges.forEach(function (range) {
            html += '<div class="step"><div class="price">￥' + esc(range.price) + "</div><div>≥" + range.beginAmount + esc(data.unit) + "</div></div>";
        });
        html += "</div>";
        var colours = data.skuProps[0], sizes = data.skuProps[1];
        html += '<div class="sku-colour"><span class="label">' + esc(colours.prop) + "：</span>";
        colours.value.forEach(function (value, i) {
            html += '<span class="opt' + (i ? "" : " active") + '" data-name="' + esc(value.name) + '"><img src="' +
                sized(value.imageUrl, "60x60") + '" alt="">' + esc(value.name) + "</span>";
        });
        html += '</div><table class="sku-table"><tbody></tbody></table>';
        $("#mod-detail-info").innerHTML = html;
        function table(colour) {
            var rows = "";
            sizes.value.forEach(function (size) {
                var sku = data.skuMap[colour + "&gt;" + size.name] || {};
                rows += "<tr><td>" + esc(size.name) + "</td><td>￥" + esc(sku.price || "") + "</td><td>" + (sku.canBookCount || 0) +
                    "件可售</td><td><button>-</button><input value=\"0\" size=\"3\"><button>+</button></td></tr>";
            });
            $(".sku-table tbody").innerHTML = rows;
        }
        document.querySelectorAll(".sku-colour .opt").forEach(function (opt) {
            opt.addEventListener("click", function () {
                document.querySelectorAll(".sku-colour .opt").forEach(function (o) { o.classList.remove("active"); });
                opt.classList.add("active");
                table(opt.getAttribute("data-name"));
            });
        });
        table(colours.value[0].name);
        if (data.sizeChart) {
            $(".size-guide img").src = data.sizeChart;
            $(".size-guide").style.display = "";
        }
    }

    // The description is a script at its own address that sets window.offer_details.
    function description(address) {
        var box = $("#desc-lazyload-container");
        box.setAttribute("data-tfs-url", address);
        var seen = new IntersectionObserver(function (entries) {
            if (!entries[0].isIntersecting) return;
            seen.disconnect();
            var script = document.createElement("script");
            script.src = address;
            script.onload = function () { box.innerHTML = window.offer_details.content; };
            document.body.appendChild(script);
        }, {rootMargin: "300px 0px"});
        seen.observe(box);
    }

    function recommendations(offers) {
        var list = $(".rec-offers");
        list.innerHTML = offers.map(function (offer) {
            return '<li onclick="window.open(\'/offer/' + offer.offerId + '.html\')"><img src="' + sized(offer.image, "160x160") +
                '" alt=""><div>' + esc(offer.subject) + '</div><div style="color:#ff4000">￥' + esc(offer.price) + "</div></li>";
        }).join("");
    }

    fetch("/api/offer/detail.json?offerId=" + offerId + "&_csrf=4e8b2c1d9a7f&t=" + Date.now(), {credentials: "include"})
        .then(function (response) { return response.json(); })
        .then(function (answer) {
            if (!answer.success) throw answer;
            var data = answer.data;
            carousel(data.gallery);
            info(data);
            description(data.detailUrl);
            recommendations(data.recommend);
        });
})();
