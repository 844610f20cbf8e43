#pragma once

// The script that reads a shown page's image addresses where they stand, in document order, and
// the one that scrolls it. Both run in their own world, out of the page's scripts' reach.

#include <QString>

namespace shibei::render {

// A JSON text: {"address": the top frame's address, "password": whether it holds a password
// field, "verify": whether it shows the site's verification (verification.js), "frames": what the
// frames that scripts of the top frame cannot enter sent back
// ([{"href": the frame's address, "found": [...]}]), "found": [{"k": kind, "b": the frame's base
// address, "v": value, "w": width, "h": height, "g": group, "l": link, "o": choice, "n": name,
// "nw": natural width, "nh": natural height,
// "q": 1 where it is no item's whatever its region (a QR code, a bar fixed to the screen)},
// ...], "item": {"id", "title", "gallery", "colours": [{"n", "v"}], "video", "poster", "desc",
// "og", "h1", "doc"}}.
// Kinds: "a" an address (an img's current source, its src, a data-* attribute that holds one
// image address, a video's source or poster), "s" a srcset (also a data-*srcset or a data-*
// value with descriptors), "c" a CSS value (a background, a ::before/::after background or
// content, a style attribute or style rule with image-set()), "f" a frame that the script cannot
// enter (its address). Same-origin frames and open shadow roots are entered at their place.
// Width and height: the element as shown, CSS pixels. Group, by the nearest element whose id,
// class or custom tag names one: "main", "colour", "description", "header" (the shop's, outside
// the item's regions), "other"; "others" inside a region that lists other items (named so, or
// the nearest element around links or cards of two other items); "video" and "poster" for the
// item's first video, "poster" too for a picture in the gallery's video slide. Slides that a
// looping carousel clones are left out: their pictures stand at their own slides. A card that
// names another item's id (a link, a data-* attribute, a handler) is that item's, linked or not.
// Link: the nearest <a href> around it. Choice and name: the colour choice
// that holds it, numbered in page order, and the name it shows. Natural size: an img's loaded
// current source. Item: what the page's data says of the item (item_data.js: its scripts' JSON
// and object literals, and answers), its og:title, its first h1 outside the shop's header and
// other items' regions, and its document title.
// answers: the answers of the page's own requests that dataAnswersScript kept, a JSON array
// (made safe by the caller: parsed and written anew).
QString gatherScript(const QString& answers = QStringLiteral("[]"));

// What the page's own requests may leave with the item reader: enough for the item's data, which
// comes with the first answers, and never a page's worth of memory.
struct AnswerBounds {
    int answers = 200;
    int answerChars = 2 * 1024 * 1024; // one answer's JSON text, UTF-16 units
    int pageChars = 16 * 1024 * 1024;  // all answers of one document
};

// Runs in the page's own world from the document's making (a user script): keeps the answers of
// the page's fetch and XMLHttpRequest requests that are JSON, and the data that JSONP callbacks
// receive, within bounds, for the item reader. Sends nothing anywhere.
QString dataAnswersScript(const AnswerBounds& bounds = {});

// In the page's own world: the kept answers as one JSON array text, "[]" where none were kept.
QString dataAnswersReadScript();

// Runs in every frame from the moment it is ready (a user script of the collector's world): a
// frame of another origin, which the top frame's scripts cannot enter, answers a gather request
// from the top frame by posting its own findings there; the top frame keeps them for
// gatherScript. Measured on Qt 6.4: runJavaScript reaches the top frame only, but user scripts
// run in every frame and their messages reach the top frame's listener of the same world.
QString frameAgentScript();

// Asks every frame of another origin, at any depth, for its findings; gives how many were asked.
// The answers arrive within a few milliseconds, before gatherScript is run.
QString askFramesScript();

// Scrolls the top frame and every frame it can enter down by one screen, and tells the frames of
// other origins to do the same; gives true once all of them stand at their bottom (or scroll no
// further), as far as the frames' answers to the step before say.
QString scrollStepScript();

// Back to the top, frames included, as a reader would find the page; the next collection's steps
// begin afresh.
QString scrollHomeScript();

// The same, but the top frame at top (CSS pixels), for a further pass over what came late.
QString scrollBackScript(int top);

} // namespace shibei::render
