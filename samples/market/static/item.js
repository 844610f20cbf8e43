/* The product page's modules: the gallery and its video, the shop, the price, the colour/size
 * panel (drawn only when opened), the description (once near), and the recommendations. */
(function (cfg) {
    var product = cfg.product;
    var imageBase = "//" + location.host + "/";
    function $(selector) { return document.querySelector(selector); }
    function esc(text) {
        return String(text).replace(/[&<>"]/g, function (c) { return {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}[c]; });
    }
    function sized(path, size) { return imageBase + path + "_" + size + "q80.jpg_.webp"; }
    function getJSON(address) {
        return new Promise(function (resolve, reject) {
            var request = new XMLHttpRequest();
            request.open("GET", address);
            request.onload = function () {
                if (request.status === 200) resolve(JSON.parse(request.responseText)); else reject(request.status);
            };
            request.onerror = reject;
            request.send();
        });
    }

    $(".sku-name").textContent = product.name;

    // The gallery: one large picture, the thumbnails swap it on hover.
    var big = $("#spec-img");
    big.src = sized(product.src, "450x450");
    big.setAttribute("data-origin", sized(product.src, "800x800"));
    var list = $("#spec-list");
    product.imageList.forEach(function (path, i) {
        var li = document.createElement("li");
        if (i === 0) li.className = "img-hover";
        li.innerHTML = '<img src="' + sized(path, "50x50") + '" data-url="' + path + '" alt="">';
        li.addEventListener("mouseenter", function () {
            list.querySelectorAll("li").forEach(function (other) { other.classList.remove("img-hover"); });
            li.classList.add("img-hover");
            big.src = sized(path, "450x450");
        });
        list.appendChild(li);
    });

    var business = getJSON("/api/pc_detailpage_wareBusiness.json?skuId=" + product.skuid + "&cat=" + product.cat.join(",") +
        "&area=1_72_55653_0&shopId=" + product.shopId + "&venderId=" + product.venderId + "&num=1");
    business.then(function (ware) {
        $(".J-p-" + product.skuid).textContent = ware.price.p;
        $("#J-shop-logo").src = ware.shopInfo.logo;
        $("#J-shop-name").textContent = ware.shopInfo.shopName;
        var video = ware.mainVideo;
        if (!video) return;
        // The video's poster leads the thumbnails; its player is made on a click.
        var li = document.createElement("li");
        li.innerHTML = '<img src="' + video.imageUrl + '_50x50q80.jpg" alt="">';
        list.insertBefore(li, list.firstChild);
        var icon = $(".J-video-icon");
        icon.style.display = "";
        function play() {
            if ($("#spec-n1 video")) return;
            var player = document.createElement("video");
            player.poster = video.imageUrl;
            player.src = video.playUrl;
            player.controls = true;
            player.autoplay = true;
            $("#spec-n1").appendChild(player);
        }
        icon.addEventListener("click", play);
        li.addEventListener("click", play);
    });

    // The choice panel: drawn when the buyer opens it, removed when it closes.
    $(".J-open-sku").addEventListener("click", function () {
        business.then(function (ware) {
            var seen = {}, colours = "", sizes = "";
            product.colorSize.forEach(function (entry) {
                if (!seen["c" + entry["颜色"]]) {
                    seen["c" + entry["颜色"]] = true;
                    colours += '<div class="item" data-sku="' + entry.skuId + '" data-value="' + esc(entry["颜色"]) + '"><img src="' +
                        ware.imageBase + ware.colorSizeImages[entry.skuId] + '_40x40q80.jpg" alt="">' + esc(entry["颜色"]) + "</div>";
                }
                if (!seen["s" + entry["尺码"]]) {
                    seen["s" + entry["尺码"]] = true;
                    sizes += '<div class="item" data-value="' + esc(entry["尺码"]) + '">' + esc(entry["尺码"]) + "</div>";
                }
            });
            var popup = document.createElement("div");
            popup.className = "sku-popup";
            popup.innerHTML = "<div>颜色</div>" + colours + "<div>尺码</div>" + sizes + '<a href="javascript:;" class="close">确定</a>';
            popup.querySelector(".close").addEventListener("click", function () { popup.remove(); });
            document.body.appendChild(popup);
        });
    });

    // The description arrives once the reader nears it.
    var content = $("#J-detail-content");
    var near = new IntersectionObserver(function (entries) {
        if (!entries[0].isIntersecting) return;
        near.disconnect();
        getJSON(product.desc).then(function (desc) { content.innerHTML = desc.content; });
    }, {rootMargin: "200px 0px"});
    near.observe(content);

    // Recommendations: cards with no link; a click opens the item in a new window.
    getJSON("/api/recommend.json?sku=" + product.skuid + "&p=902029&lim=30&ec=utf-8").then(function (answer) {
        var guess = $("#J-guess");
        guess.innerHTML = answer.data.map(function (item, i) {
            return '<li class="gl-item" data-sku="' + item.sku + '" clstag="shangpin|keycount|product|tuijian_' + (i + 1) + '">' +
                '<div class="p-img"><img data-lazy-img="' + sized(item.img, "200x200") + '" src="' + imageBase + 'img/spacer.gif" alt=""></div>' +
                '<div class="p-name">' + esc(item.t) + '</div><div class="p-price">￥' + esc(item.jp) + "</div></li>";
        }).join("");
        var lazy = new IntersectionObserver(function (entries) {
            entries.forEach(function (entry) {
                if (!entry.isIntersecting) return;
                entry.target.src = entry.target.getAttribute("data-lazy-img");
                entry.target.removeAttribute("data-lazy-img");
                lazy.unobserve(entry.target);
            });
        });
        guess.querySelectorAll("img[data-lazy-img]").forEach(function (img) { lazy.observe(img); });
        guess.addEventListener("click", function (e) {
            var card = e.target.closest(".gl-item");
            if (card) window.open("//" + location.host + "/" + card.getAttribute("data-sku") + ".html", "_blank");
        });
    });

    $(".J-top").addEventListener("click", function () { window.scrollTo(0, 0); });
})(window.pageConfig);
