#pragma once

namespace ui {

// The style's standard icons that the programs show (the message boxes' warning, error,
// information and question, reload, OK and cancel) come from the program's own resources from
// now on: drawn the same on every desktop, and no icon theme's files are looked up and parsed
// for them. Other icons and all drawing stay the style's. Call once, after the application is
// made and before the first window.
void useEmbeddedIcons();

} // namespace ui
