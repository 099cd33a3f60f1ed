#pragma once

namespace turnova {

// The caption of the program's message boxes: the application's title.
inline constexpr char kApplicationTitle[] = "Sorvelo Turnova 3.0";

// Gives the application object the program's name, icon and look, before any window exists.
// Windows keep exactly the titles they set: no display name is appended to them.
void set_up_application();

}  // namespace turnova
