#pragma once

// JobView: the only way a job reaches the window. The engine knows no widget.
//
// Threads: every method is called by a job on its worker thread (and, for addressText, by the
// download click on the window's thread). Each call takes effect before it returns: a read gives
// the control's state at that moment, a write is on screen when the call returns. An
// implementation whose controls live on another thread must carry the call over and wait for it.
//
// Ownership: the front end owns the view and keeps it alive (through shared_ptr) for as long as
// any job holds it. A view whose window is gone does nothing and reads empty values.

#include <cstdint>

#include "text/text.h"

namespace shibei::engine {

class JobView {
public:
    virtual ~JobView() = default;

    // Address box: its current text.
    virtual text::Text addressText() = 0;
    // Folder box: its current text.
    virtual text::Text folderText() = 0;
    // Format box: the text of the selected item (".jpg", ".gif" or ".png").
    virtual text::Text formatText() = 0;
    // Harvest check box: true when checked.
    virtual bool harvestChecked() = 0;
    // Progress bar: the value last stored by setProgressPosition (0 before any), not clamped to
    // the bar's range.
    virtual std::int32_t progressPosition() = 0;
    // Stores value clamped into 0..32767; the bar shows the stored value clamped into 0..100.
    virtual void setProgressPosition(std::int32_t value) = 0;
    // Download button caption.
    virtual void setButtonCaption(const text::Text& caption) = 0;
    // Download button: true greys it and makes it take no clicks.
    virtual void setButtonDisabled(bool disabled) = 0;
    // Counter label text.
    virtual void setCounterText(const text::Text& text) = 0;
    // Adds text exactly as given to the end of the image list and scrolls to it.
    virtual void appendImageList(const text::Text& text) = 0;
    // As appendImageList, on the stylesheet list.
    virtual void appendStylesheetList(const text::Text& text) = 0;
};

} // namespace shibei::engine
