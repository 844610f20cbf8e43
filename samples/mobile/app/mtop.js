/* lib.mtop (h5 gateway client), JSONP transport: each request is a script element whose answer
 * calls the window function the request named (mtopjsonp1, mtopjsonp2, ... in the order asked). */
(function (win, doc) {
    var lib = win.lib || (win.lib = {});
    var counter = 0;
    function sign(token, t, appKey, data) {
        // Not the gateway's real digest: a stand-in of the same shape.
        var text = token + "&" + t + "&" + appKey + "&" + data, h = 0x811c9dc5;
        for (var i = 0; i < text.length; i++) { h ^= text.charCodeAt(i); h = (h * 16777619) >>> 0; }
        return ("00000000" + h.toString(16)).slice(-8) + "9c6d0e2f4a8b1c3d5e7f9a0b";
    }
    function jsonp(address, timeout) {
        return new Promise(function (resolve, reject) {
            var name = "mtopjsonp" + (++counter);
            var script = doc.createElement("script");
            var timer = setTimeout(function () { cleanup(); reject({ret: ["FAIL_SYS_TIMEOUT::请求超时"]}); }, timeout || 20000);
            function cleanup() {
                clearTimeout(timer);
                win[name] = function () {};
                if (script.parentNode) script.parentNode.removeChild(script);
            }
            win[name] = function (answer) {
                cleanup();
                var ret = (answer && answer.ret && answer.ret[0]) || "";
                if (ret.indexOf("SUCCESS") === 0) resolve(answer); else reject(answer);
            };
            script.onerror = function () { cleanup(); reject({ret: ["FAIL_SYS_NETWORK::网络错误"]}); };
            script.async = true;
            script.src = address + (address.indexOf("?") < 0 ? "?" : "&") + "callback=" + name;
            doc.getElementsByTagName("head")[0].appendChild(script);
        });
    }
    lib.mtop = {
        config: {prefix: "//" + location.host + "/h5/", appKey: "12574478", jsv: "2.7.2"},
        request: function (params) {
            var c = lib.mtop.config, t = Date.now(), data = JSON.stringify(params.data || {});
            var token = (doc.cookie.match(/_m_h5_tk=([^_;]+)/) || [])[1] || "";
            var address = c.prefix + params.api.toLowerCase() + "/" + params.v + "/?jsv=" + c.jsv +
                "&appKey=" + c.appKey + "&t=" + t + "&sign=" + sign(token, t, c.appKey, data) +
                "&api=" + params.api + "&v=" + params.v + "&type=jsonp&dataType=jsonp" +
                "&data=" + encodeURIComponent(data);
            return jsonp(address, params.timeout);
        },
        // An address the data itself gives (a module's own gateway address).
        get: function (address) { return jsonp(address); }
    };
})(window, document);
