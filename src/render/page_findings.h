#pragma once

// What the gather script found on a shown page, and how it becomes the page's list of images:
// addresses made absolute against their frame, brought to full size, joined by the image
// requests of the frames that scripts cannot enter, furniture marked, each image once.

#include <QString>

#include <vector>

#include "engine/rendered_job.h"
#include "image_requests.h"

namespace shibei::render {

struct Found {
    enum class Kind { Address, Srcset, Css, Frame };
    Kind kind = Kind::Address;
    QString frameAddress; // the base address of the frame that holds it
    QString value;
    int width = 0;
    int height = 0;
    engine::ImageGroup group = engine::ImageGroup::Other;
};

// What a frame of another origin sent back: its own findings, read inside it.
struct FrameFindings {
    QString address;
    std::vector<Found> found;
};

struct PageFindings {
    QString address; // of the top frame, after redirects
    bool passwordField = false;
    std::vector<Found> found;
    std::vector<FrameFindings> frames;
};

// Reads the gather script's JSON; an unreadable text gives no findings.
PageFindings parseFindings(const QString& json);

// The page's images in page order. What a frame of another origin sent back, and then its image
// requests, stand at the frame's place, in the frame's group where they name none of their own;
// requests that nothing on the page names follow at the end.
std::vector<engine::RenderedLink> imagesOf(const std::vector<Found>& found,
                                           const std::vector<FrameFindings>& frames,
                                           const std::vector<ImageRequest>& requests);

// Shown below this on both sides under an address that named no variant: page furniture.
inline constexpr int FurnitureBelow = 100;

// A page that asks for a password, or an address that went to one with "login" in its path.
bool looksLikeLogin(const PageFindings& findings, const QString& requested);

} // namespace shibei::render
