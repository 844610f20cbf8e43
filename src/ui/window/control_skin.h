#pragma once

// ControlSkin: the program's one application-wide style. Switched on once by the created handler
// and never off; every widget made afterwards (the folder dialog included) is drawn by it too.
//
// It draws edit boxes and combo boxes with a flat two-line frame and gives push buttons, check
// boxes, radio buttons, group boxes, drop-down lists and spin buttons a flat look; a push button
// with the focus shows a dotted rectangle inside its frame. Labels, progress bars, scroll bars and
// the browser panes are left to the base style.
//
// Thread: the window's thread, like every style.

#include <QColor>
#include <QProxyStyle>

namespace shibei::ui {

// The outer line of every flat frame.
inline const QColor SkinFrameColor{123, 158, 189};

class ControlSkin : public QProxyStyle {
    Q_OBJECT

public:
    ControlSkin();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Installs a ControlSkin as the application's style. Later calls do nothing.
void switchControlSkinOn();

} // namespace shibei::ui
