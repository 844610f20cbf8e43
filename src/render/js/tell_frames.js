// tellFrames(win, message): posts message to every frame below win that its scripts cannot
// enter; gives how many.
function tellFrames(win, message) {
    var told = 0;
    for (var i = 0; i < win.frames.length; ++i) {
        var frame = win.frames[i];
        var enterable = false;
        try { enterable = !!frame.document; } catch (e) {}
        if (!enterable) {
            frame.postMessage(message, "*");
            ++told;
        }
        told += tellFrames(frame, message);
    }
    return told;
}
