#pragma once

// What the gather script found on a shown page, and how it becomes the page's item: addresses
// made absolute against their frame, brought to full size, each picture once with its role,
// other items' pictures and the shop's furniture marked so that they can be left out, and the
// item's id and title as the page names them.

#include <QString>
#include <QStringList>

#include <vector>

#include "engine/rendered_item.h"
#include "image_requests.h"

namespace shibei::render {

struct Found {
    enum class Kind { Address, Srcset, Css, Frame };
    Kind kind = Kind::Address;
    QString frameAddress; // the base address of the frame that holds it
    QString value;
    int width = 0;
    int height = 0;
    // By the page's structure: the gallery, a colour choice, the description, the item's video
    // and its poster, a region listing other items, or none of them (Other).
    engine::ImageGroup group = engine::ImageGroup::Other;
    bool shopHeader = false; // inside the shop's header, outside the item's own regions
    QString link;            // the nearest enclosing <a href>, absolute; empty when none
    // The colour choice (a swatch) that holds it: its number in page order, -1 when none, and
    // the name the swatch gives (UTF-16, empty when it gives none).
    int choice = -1;
    QString choiceName;
    // The loaded image's own size, for an img's current source; 0 when not loaded.
    int naturalWidth = 0;
    int naturalHeight = 0;
    // Never the item's whatever its region: a QR code, or inside a bar fixed to the screen.
    bool notItems = false;
};

// What a frame of another origin sent back: its own findings, read inside it.
struct FrameFindings {
    QString address;
    std::vector<Found> found;
};

// A colour choice as the page's data names it; image empty when the choice has no picture.
struct ColourChoice {
    QString name;
    QString image;
};

// What the page says about its own item: its data (JSON in its scripts) and its head.
// Addresses as the data writes them, resolved against the top frame.
struct PageItem {
    QString id;            // the data's item id (digits)
    QString title;         // the data's title
    QString price;         // the data's price of the item, as it gives it; empty: none
    QString ogTitle;       // <meta property="og:title">
    QString heading;       // the first h1 outside the shop's header and other items' regions
    QString documentTitle; // document.title
    QStringList gallery;   // the data's gallery pictures, in its order
    std::vector<ColourChoice> colours; // the data's colour choices, in its order
    QString description;               // the data's description address
    QString video;                     // the data's main video (an .mp4 address)
    QString poster;                    // the data's poster of that video
    QStringList shop;                  // the shop's own pictures as the data names them
};

struct PageFindings {
    QString address; // of the top frame, after redirects
    bool passwordField = false;
    bool verificationShown = false; // a slider or captcha box on show (verification.js)
    bool full = false;              // the top frame had more to find than the gather keeps
    std::vector<Found> found;
    std::vector<FrameFindings> frames;
    PageItem item;
};

// Reads the gather script's JSON; an unreadable text gives no findings.
PageFindings parseFindings(const QString& json);

// The page's item: its id when the top frame's address names none (the data's), its title, and
// its pictures in page order. What a frame of another origin sent back stands at the frame's
// place, in the frame's group where it names none of its own; that frame's image requests stand
// there only when it sent nothing back. A request that nothing on the page shows (a beacon, a
// preload) is no picture of the page. The address is left to the caller.
engine::RenderedItem renderedItemOf(const PageFindings& findings,
                                    const std::vector<ImageRequest>& requests);

// The item id that an address names, by the program's one rule (engine/item_id.h); empty when it
// names none.
QString itemIdOfAddress(const QString& address);

// The item's title: the data's, else og:title, else the heading, else the document's title
// without the shop's name after its last separator ("标题 - 小店", "标题-tmall.com天猫").
QString itemTitleOf(const PageItem& item);

// Shown below this on both sides under an address that named no variant: page furniture.
inline constexpr int FurnitureBelow = 100;
// A picture whose own size is at most this on both sides is a spacer or a dot however large it
// is drawn: furniture.
inline constexpr int SpacerAtMost = 10;

// A page that asks for a password, or an address that went to one with "login" in its path.
// shown: where the page is; requested: where it was asked for. The item pages and the shop
// walk's list pages are told by this one rule.
bool looksLikeLogin(bool passwordField, const QString& shown, const QString& requested);
bool looksLikeLogin(const PageFindings& findings, const QString& requested);

// The site asked for verification instead of the page: a slider or captcha box on show, or the
// page went to the site's verification address (VerificationAddresses). A page that asks for a
// password is a login page, whatever else it shows.
// shown: where the page is; requested: where it was asked for. The item pages and the shop walk's
// list pages are told by this one rule.
bool looksLikeVerification(bool passwordField, bool verificationShown, const QString& shown,
                           const QString& requested);
bool looksLikeVerification(const PageFindings& findings, const QString& requested);

// The addresses that sites send a client to when they want it verified, as data: a word that a
// segment of the path holds, or a host's first label.
struct VerificationAddresses {
    std::vector<const char*> pathWords;  // "punish", "captcha", ...
    std::vector<const char*> hostLabels; // "sec" (sec.example.com), ...
};
const VerificationAddresses& verificationAddresses();

} // namespace shibei::render
