// A description as today's item pages load it: its list of photos comes by XHR after the page
// has loaded (the test's server answers it late), its blocks are laid out one at a time, each
// photo waits until it is seen, the last one comes only when the reader reaches the end, and a
// block of more photos is put at the top a moment later, when the reader has scrolled past.
(function () {
    var box = document.getElementById("desc");
    function whenSeen(element, then) {
        var seen = new IntersectionObserver(function (entries) {
            if (!entries[0].isIntersecting) return;
            seen.disconnect();
            then();
        });
        seen.observe(element);
    }
    function lazyPhoto(address) {
        var img = document.createElement("img");
        img.setAttribute("data-src", address);
        box.appendChild(img);
        whenSeen(img, function () { img.src = img.getAttribute("data-src"); });
    }
    // No attribute names these two: only being seen brings them in.
    function photoWhenSeen(block, address) {
        whenSeen(block, function () {
            var img = document.createElement("img");
            img.src = address;
            block.appendChild(img);
        });
    }
    var request = new XMLHttpRequest();
    request.open("GET", "/late/desc.json");
    request.onload = function () {
        var description = JSON.parse(request.responseText);
        var photos = description.photos.slice();
        function next() {
            if (photos.length > 0) {
                lazyPhoto(photos.shift());
                setTimeout(next, 150);
                return;
            }
            var end = document.createElement("div");
            end.className = "desc-end";
            box.appendChild(end);
            photoWhenSeen(end, description.last);
            setTimeout(function () {
                var more = document.createElement("div");
                more.className = "desc-more";
                box.insertBefore(more, box.firstChild);
                photoWhenSeen(more, description.more);
            }, 600);
        }
        next();
    };
    request.send();
})();
