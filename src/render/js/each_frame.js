// eachFrame(win, readable, other): every frame below win, at any depth; readable(frame, state)
// for those whose agent state this world can read, other(frame) for the rest, which are asked by
// message.
function eachFrame(win, readable, other) {
    for (var i = 0; i < win.frames.length; ++i) {
        var frame = win.frames[i];
        var state = null;
        try { state = frame.__shibeiSettle || null; } catch (e) {}
        if (state) readable(frame, state);
        else other(frame);
        eachFrame(frame, readable, other);
    }
}
