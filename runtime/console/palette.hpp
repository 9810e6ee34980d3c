// Colours by role. Every screen takes its colours from here; the numbers are
// the PC text-mode colour numbers the terminal layer maps (0..7 dark, 8..15
// bright).
#pragma once

namespace orb {

namespace pc {
constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6, LightGray = 7;
constexpr int DarkGray = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11, LightRed = 12, LightMagenta = 13,
              Yellow = 14, White = 15;
}  // namespace pc

// The bare screen: main screens, status lines, the colours a window falls back to.
constexpr int kPlainFg = pc::LightGray, kPlainBg = pc::Black;
// Menus, dialogs and the text a report or help page shows.
constexpr int kPanelFg = pc::White, kPanelBg = pc::Blue;
// Warnings, refusals and the messages that stop the user.
constexpr int kAlertFg = pc::White, kAlertBg = pc::Red;
// Key names on a legend ("[ENTER]", "ESC") stand out from the text beside them.
constexpr int kKeyFg = pc::Yellow;

}  // namespace orb
