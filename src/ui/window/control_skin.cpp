/*
 * Paints the program's flat look by sitting in front of the Fusion style: each draw method picks
 * out the elements it restyles, paints them with the helpers in the anonymous namespace and
 * returns, and passes every other element on to the base style. The helpers share one vocabulary:
 * drawOuterLine gives the single SkinFrameColor line, drawFlatFrame adds the window-coloured inner
 * line, and buttonFace shades a face by its pressed, checked or hover state. pixelMetric reserves
 * FlatFrameWidth around edit, combo and spin boxes so that their content stays clear of the two
 * lines those frames draw.
 */
#include "window/control_skin.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace shibei::ui {

namespace {

// Two one-pixel lines: the skin's frame, then the system's window colour. Edit and combo boxes
// reserve two pixels for it; everything else gets the outer line only.
constexpr int FlatFrameWidth = 2;
// A focused button's mark stands clear of the default button's two lines.
constexpr int FocusMarkInset = 3;

QColor windowColor() {
    // The system's window colour, not the widget's own background: the grey lists keep a white
    // inner line, as on the platform this program comes from.
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

// A null widget gives false, as qobject_cast of a null pointer is null.
bool isEditBox(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

bool isDropDownList(const QWidget* widget) {
    // The list's container class is private to Qt and cannot be cast to, so it is matched by class
    // name; the null check comes first because inherits is called on the widget.
    return widget != nullptr && widget->inherits("QComboBoxPrivateContainer");
}

void drawOuterLine(QPainter* painter, const QRect& rect) {
    // Pen and brush are saved and restored so that the base style's drawing afterwards keeps its
    // own.
    painter->save();
    painter->setPen(SkinFrameColor);
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen's drawRect reaches one pixel past the right and bottom edges, so the
    // rectangle is shrunk by one: a 20-pixel-wide rect is outlined from x 0 to 19.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void drawFlatFrame(QPainter* painter, const QRect& rect) {
    drawOuterLine(painter, rect);
    painter->save();
    painter->setPen(windowColor());
    painter->setBrush(Qt::NoBrush);
    // One pixel inside the outer line on every side: for x 0 to 19 the inner line runs from 1 to
    // 18.
    painter->drawRect(rect.adjusted(1, 1, -2, -2));
    painter->restore();
}

QColor buttonFace(const QStyleOption* option) {
    const QColor face = option->palette.color(QPalette::Button);
    // A disabled control keeps the plain face whatever its pressed or hover state.
    if (!(option->state & QStyle::State_Enabled)) {
        return face;
    }
    // Pressed or checked wins over hover; darker(112) divides the brightness by 1.12, and
    // lighter(104) below multiplies it by 1.04.
    if (option->state & (QStyle::State_Sunken | QStyle::State_On)) {
        return face.darker(112);
    }
    if (option->state & QStyle::State_MouseOver) {
        return face.lighter(104);
    }
    return face;
}

// The dotted one-pixel rectangle inside a focused button's frame, in its text colour, so that
// the keyboard's place shows on the flat face as on the platform this program comes from.
void drawFocusMark(QPainter* painter, const QStyleOption* option) {
    painter->save();
    // Width 0 is Qt's cosmetic one-pixel pen, and the dash pattern of one on, one off makes it
    // dotted.
    QPen dots(option->palette.color(QPalette::ButtonText), 0);
    dots.setDashPattern({1, 1});
    painter->setPen(dots);
    painter->setBrush(Qt::NoBrush);
    // Without antialiasing each dot lands on a whole pixel.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The extra -1 on the right and bottom offsets drawRect's overreach: on an 80×24 button the
    // dots run from (3,3) to (76,20), leaving three clear pixels on each side.
    painter->drawRect(option->rect.adjusted(FocusMarkInset, FocusMarkInset, -FocusMarkInset - 1,
                                            -FocusMarkInset - 1));
    painter->restore();
}

void drawFlatButton(QPainter* painter, const QStyleOption* option, bool isDefault) {
    // The face is filled first, so that it does not cover the lines drawn over it.
    painter->fillRect(option->rect, buttonFace(option));
    drawOuterLine(painter, option->rect);
    if (isDefault) {
        // The default button's heavier frame: a second line just inside the first.
        drawOuterLine(painter, option->rect.adjusted(1, 1, -1, -1));
    }
    // The focus mark is drawn last, on top of the face and both frame lines.
    if (option->state & QStyle::State_HasFocus) {
        drawFocusMark(painter, option);
    }
}

void drawFlatCheckBox(QPainter* painter, const QStyleOption* option) {
    const QRect box = option->rect;
    painter->fillRect(box, option->palette.color(QPalette::Base));
    drawOuterLine(painter, box);
    painter->save();
    // Antialiasing is on for the slanted strokes of the tick and is undone by restore.
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor mark = option->palette.color(QPalette::Text);
    if (option->state & QStyle::State_On) {
        QPen pen(mark, 2);
        painter->setPen(pen);
        // Fractions of the box: a 13×13 box at the origin ticks through (2.86, 6.5), (5.46, 9.36)
        // and (10.14, 3.64).
        const QPointF points[] = {
            {box.left() + box.width() * 0.22, box.top() + box.height() * 0.5},
            {box.left() + box.width() * 0.42, box.top() + box.height() * 0.72},
            {box.left() + box.width() * 0.78, box.top() + box.height() * 0.28}};
        painter->drawPolyline(points, 3);
    } else if (option->state & QStyle::State_NoChange) {
        // The partly checked state fills a square three pixels in from each side: 7×7 in a 13×13
        // box.
        painter->fillRect(box.adjusted(3, 3, -3, -3), mark);
    }
    painter->restore();
}

void drawFlatRadioButton(QPainter* painter, const QStyleOption* option) {
    // Half a pixel in on each side puts the one-pixel antialiased outline on pixel centres inside
    // the option's rect.
    const QRectF circle = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(SkinFrameColor);
    painter->setBrush(option->palette.color(QPalette::Base));
    painter->drawEllipse(circle);
    if (option->state & QStyle::State_On) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(option->palette.color(QPalette::Text));
        // Each side comes in by 30% of the width, so the dot is 40% of the circle: 4.8 pixels
        // across in a 12-pixel circle.
        const qreal inset = circle.width() * 0.3;
        painter->drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
}

// The frame of an edit box (flat, two lines) or of a drop-down list (the outer line); false for
// every other widget, whose frame the base style draws. Qt asks for these frames both as a
// primitive and as a control element, depending on the widget class.
bool drawBoxFrame(QPainter* painter, const QRect& rect, const QWidget* widget) {
    // A true result tells the caller that the frame is drawn and the base style must not draw it
    // as well.
    if (isEditBox(widget)) {
        drawFlatFrame(painter, rect);
        return true;
    }
    if (isDropDownList(widget)) {
        drawOuterLine(painter, rect);
        return true;
    }
    return false;
}

} // namespace

ControlSkin::ControlSkin() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ControlSkin::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_PanelLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
            // A line width of zero, as a frameless line edit reports, gets the fill but no lines.
            if (frame->lineWidth > 0) {
                drawFlatFrame(painter, option->rect);
            }
        }
        return;
    case PE_FrameLineEdit:
        drawFlatFrame(painter, option->rect);
        return;
    case PE_Frame:
        if (drawBoxFrame(painter, option->rect, widget)) {
            return;
        }
        break;
    case PE_PanelButtonCommand:
        drawFlatButton(painter, option, false);
        return;
    // Drawn by nothing: drawFlatButton already gives the default button its second line, so the
    // base style's frame would add a third.
    case PE_FrameDefaultButton:
        return;
    case PE_FrameFocusRect:
        // A push button's focus is the dotted mark of its bevel, not the base style's.
        if (qobject_cast<const QPushButton*>(widget) != nullptr) {
            return;
        }
        // Other widgets, the combo box among them, get the base style's focus rectangle.
        break;
    case PE_IndicatorCheckBox:
        drawFlatCheckBox(painter, option);
        return;
    case PE_IndicatorRadioButton:
        drawFlatRadioButton(painter, option);
        return;
    case PE_FrameGroupBox:
        drawOuterLine(painter, option->rect);
        return;
    default:
        break;
    }
    // Every element not returned from above is drawn by Fusion.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlSkin::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    switch (element) {
    case CE_ShapedFrame:
        if (drawBoxFrame(painter, option->rect, widget)) {
            return;
        }
        break;
    case CE_PushButtonBevel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // The bevel's option says whether the button is the default, so it can draw the
            // heavier frame; the bare command panel above, drawn without that flag, gets the
            // single line.
            drawFlatButton(painter, option, button->features & QStyleOptionButton::DefaultButton);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ControlSkin::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
    switch (control) {
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            // Order matters: base fill, arrow face, divider, arrow, then the two-line frame over
            // all of them, then the focus mark.
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
            // Kept inside the two frame lines: on a 100×22 box the arrow area is clipped to x 2 to
            // 97 and y 2 to 19.
            const QRect arrowArea =
                subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget)
                    .intersected(option->rect.adjusted(FlatFrameWidth, FlatFrameWidth,
                                                       -FlatFrameWidth, -FlatFrameWidth));
            painter->fillRect(arrowArea, buttonFace(option));
            painter->save();
            painter->setPen(SkinFrameColor);
            painter->drawLine(arrowArea.topLeft(), arrowArea.bottomLeft());
            painter->restore();
            QStyleOption arrow = *option;
            arrow.rect = arrowArea.adjusted(3, 3, -3, -3);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
            drawFlatFrame(painter, option->rect);
            // An editable box shows its caret instead, so only a non-editable one gets the focus
            // rectangle.
            if ((option->state & State_HasFocus) && !combo->editable) {
                QStyleOptionFocusRect focus;
                // Only the base QStyleOption part (state, palette, rect, direction) is copied into
                // the focus option.
                focus.QStyleOption::operator=(*option);
                focus.rect = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
                // Goes through this style's drawPrimitive, which hands the focus rectangle of a
                // non-button to the base style.
                drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
            }
            return;
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
            drawFlatFrame(painter, option->rect);
            // Without buttons only the field and its frame are drawn.
            if (spin->buttonSymbols == QAbstractSpinBox::NoButtons) {
                return;
            }
            const auto drawSpinButton = [&](SubControl part, PrimitiveElement symbol) {
                const QRect area = subControlRect(CC_SpinBox, spin, part, widget);
                QStyleOption button = *option;
                button.rect = area;
                // The copied state carries the whole box's press and hover; it is cleared and
                // given back only to the active part, so pressing the up button leaves the down
                // button unshaded.
                button.state &= ~(State_Sunken | State_MouseOver);
                if (spin->activeSubControls == part) {
                    button.state |= spin->state & (State_Sunken | State_MouseOver);
                }
                painter->fillRect(area, buttonFace(&button));
                drawOuterLine(painter, area);
                // The arrow sits two pixels in from the sides and one from the top and bottom.
                button.rect = area.adjusted(2, 1, -2, -1);
                QProxyStyle::drawPrimitive(symbol, &button, painter, widget);
            };
            drawSpinButton(SC_SpinBoxUp, PE_IndicatorArrowUp);
            drawSpinButton(SC_SpinBoxDown, PE_IndicatorArrowDown);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int ControlSkin::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
    switch (metric) {
    case PM_DefaultFrameWidth:
        // Only edit boxes reserve the two-line width; other framed widgets keep the base style's
        // width.
        if (isEditBox(widget)) {
            return FlatFrameWidth;
        }
        break;
    case PM_ComboBoxFrameWidth:
    case PM_SpinBoxFrameWidth:
        return FlatFrameWidth;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ControlSkin::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    // The format box drops its list below itself instead of opening a menu over the box.
    if (hint == SH_ComboBox_Popup) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void switchControlSkinOn() {
    // Function-local, so the check covers every caller for the life of the program.
    static bool switchedOn = false;
    if (switchedOn) {
        return;
    }
    switchedOn = true;
    // The application takes ownership of the style.
    QApplication::setStyle(new ControlSkin);
}

} // namespace shibei::ui
