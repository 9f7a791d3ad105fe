#pragma once

#include "platform/data/DataSetModel.h"

class QWidget;

namespace ui {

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
// Calling it again replaces the colours.
void setHoverLook(QWidget *widget, const HoverColors &colors, bool withFocus = false);

} // namespace ui
