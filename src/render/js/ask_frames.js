// Asks every frame of another origin for its findings; gives how many were asked. Needs
// tell_frames.js.
(function () {
    window.__shibeiFrames = [];
    return tellFrames(window, {shibeiGather: 1});
})
