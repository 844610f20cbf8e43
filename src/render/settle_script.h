#pragma once

// The scripts by which the collector tells whether a shown page has settled: which of its
// requests have finished, whether its documents still change, and what a pass of scrolling left
// unseen. They run in the collector's world, out of the page's scripts' reach.

#include <QString>

namespace shibei::render {

// Runs in every frame from the moment its document is made (a user script of the collector's
// world): keeps the frame's finished requests as its performance timeline lists them (a frame's
// document is listed by its parent), counts the changes of its document that can bring pictures
// (an element added that is or holds one; src, srcset, poster or data-* set on one) and keeps
// the elements added since the last mark until they have been seen. A frame of another origin,
// which the top frame's scripts cannot enter, reports to the top frame when asked; the top frame
// keeps the latest report of each. Every list it keeps has a limit.
QString settleAgentScript();

// Takes the finished requests of every frame that were not taken before and asks the frames of
// other origins for theirs (they arrive by the next read); gives {"finished": [[address, when
// its last hop began, ms since the epoch], ...], "changes": the sum of the frames' change
// counts, "added": the sum of the counts of those changes that added an element that is or holds
// a picture, "shown": whether the top frame has drawn a picture yet, 100 px or more on a side}. A
// change of a sum between two reads is a change of the page. Gives null where the agent has not
// run.
QString settleReadScript();

// Marks the beginning of a pass: what is added from now on is new.
QString passMarkScript();

// Where a further pass should begin: -1 when every element added since the mark that is or holds
// a picture, or is a block of some height, has been seen, and no document grew below the place
// where it stands; otherwise a position of the top frame,
// CSS pixels from its top, a little above the highest of what is unseen (the frame that holds
// it, for what is inside a frame).
QString passChangeScript();

} // namespace shibei::render
