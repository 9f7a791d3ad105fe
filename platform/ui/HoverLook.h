#pragma once

#include "platform/data/DataSetModel.h"

class QPalette;
class QWidget;

namespace ui {

// The one look of every disabled button, whatever colours it has while enabled: a light flat
// face with grey text, the same under the mouse. Enabled buttons are solid and dark or bright,
// so a disabled one is told apart at a glance.
constexpr data::TColor kDisabledButtonFace = data::tcolorFromRgb(232, 232, 232);
constexpr data::TColor kDisabledButtonText = data::tcolorFromRgb(150, 150, 150);

// Puts that look into the palette's Disabled group.
void setDisabledButtonLook(QPalette &palette);

// Colours of a control that acts as a button and lights up under the mouse.
struct HoverColors
{
    data::TColor background;
    data::TColor text;
    data::TColor hoverBackground;
    data::TColor hoverText;
};

// Gives `widget` (a button, or a panel that acts as one) its resting colours now and its hover
// colours while the mouse is over it; with `withFocus`, also while it has the keyboard focus.
// While it is disabled it has the disabled look instead, under the mouse too. Calling it again
// replaces the colours.
void setHoverLook(QWidget *widget, const HoverColors &colors, bool withFocus = false);

} // namespace ui
